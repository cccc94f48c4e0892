"""build/web on a free port of this machine, as a static host serves it (with the headers of its _headers
file), and the same folder with the tests' hooks (hooks.js) run first in the page and in its workers:

    /                     the page as it ships
    /test/none/           the page with the hooks, every feature in place
    /test/storage,simd/   the page with the hooks, navigator.storage and WebAssembly SIMD taken away

Under /test/NAMES/ each of the page's entry points gets the hooks before its own code, in the one way its
realm allows: the page a classic <script> first in its <head> (its policy's script-src 'self' allows it),
the module worker a first import, the service worker importScripts. The page's paths are relative, so a
page opened under /test/NAMES/ asks for its worker and its service worker there too, and its service
worker's scope is that folder: two sets of features never share one. NAMES are features the page may
meet missing (FEATURES) or faults it may meet (FAULTS).
"""

import contextlib
import functools
import http.server
import json
import os
import pathlib
import re
import socket
import socketserver
import threading
import urllib.parse

ROOT = pathlib.Path(__file__).resolve().parents[2]
# LOOPGRAPH_PAGE may name another build of the page, an earlier one say, to hold it to these tests.
PAGE = pathlib.Path(os.environ.get("LOOPGRAPH_PAGE", ROOT / "build" / "web"))
HOOKS = pathlib.Path(__file__).with_name("hooks.js")
FEATURES = ("storage", "opfs", "syncAccessHandle", "OffscreenCanvas", "DecompressionStream", "serviceWorker",
            "simd", "moduleWorker", "locks", "saveFilePicker")
# Not features a browser lacks, but what may go wrong in one: a module that fails to instantiate in the
# worker, a storage that refuses every write, a cache that keeps nothing, a worker that reaches for
# another origin, a canvas that gives no context, a PNG that cannot be decoded, pictures made or decoded
# slowly, a lock refused, a report's file whose last flush fails or whose writes are slow, a session that
# answers late, a picked file that cannot be read, the worked example out of reach, a small quota of
# storage, a save-file picker that answers at once with a file of the private file system, a report written
# again slowly for its download. Two are the server's: the program typed as application/octet-stream, and
# no example.txt (a 404 with its page).
FAULTS = ("instantiate", "quota", "cachePut", "foreignFetch", "getContext", "decode", "slowPictures", "locksRequest",
          "reportFlush", "slowReportFile", "slowAnswers", "fileRead", "exampleUnreachable", "smallQuota", "savePicker",
          "slowReport", "slowPictureBytes", "wasmType", "exampleMissing")
# How each entry point of the page takes the hooks, by its file name, in whichever folder of build/web.
HOOKED = {
    "index.html": lambda text: re.sub(r"<head>", '<head>\n<script src="test-hooks.js"></script>', text, count=1),
    "worker.js": lambda text: 'import "./test-hooks.js";\n' + text,
    "sw.js": lambda text: 'importScripts("test-hooks.js");\n' + text,
}


def hooked_path(without=()):
    """The folder under which the page opens with the hooks and without the features named."""
    unknown = set(without) - set(FEATURES) - set(FAULTS)
    if unknown:
        raise ValueError(f"no such feature to take away: {sorted(unknown)}")
    return f"/test/{','.join(sorted(without)) or 'none'}/"


def rules_of(folder):
    """The rules of build/web/_headers, as a static host that reads the file has them: [(path pattern,
    [(name, value)])], a pattern that ends in * matching every path that starts with what comes before."""
    rules = []
    for line in (folder / "_headers").read_text().splitlines():
        if not line.startswith(" "):
            rules.append((line.strip(), []))
        elif rules and ":" in line:
            name, value = line.strip().split(":", 1)
            rules[-1][1].append((name, value.strip()))
    everything = dict(rules).get("/*", [])
    if not any(name == "Content-Security-Policy" for name, _ in everything):
        raise AssertionError(f"{folder}/_headers sends no Content-Security-Policy")
    return rules


def headers_for(rules, path):
    """The headers that the rules give path: those of every rule that matches it, one that two rules name
    joined with a comma, as Netlify and Cloudflare Pages join them."""
    headers = {}
    for pattern, given in rules:
        if pattern == path or (pattern.endswith("*") and path.startswith(pattern[:-1])):
            for name, value in given:
                headers[name] = f"{headers[name]}, {value}" if name in headers else value
    return headers


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".js": "text/javascript",
                      ".wasm": "application/wasm", ".webmanifest": "application/manifest+json"}

    def __init__(self, *args, site, **kwargs):
        self.site = site
        self.ruled = {}  # the headers that the host's rules give the file asked for
        super().__init__(*args, directory=str(site.folder), **kwargs)

    def log_message(self, *args):
        pass

    def send_header(self, keyword, value):
        # A type or caching that the rules give goes out in place of the handler's own.
        ruled = {name.lower() for name in self.ruled}
        if keyword.lower() in ruled and keyword.lower() in ("content-type", "cache-control"):
            return
        super().send_header(keyword, value)

    def end_headers(self):
        for name, value in self.ruled.items():
            super().send_header(name, value)
        super().end_headers()

    def do_GET(self):
        path = urllib.parse.urlsplit(self.path).path
        hooked = re.fullmatch(r"/test/([A-Za-z,]+)/(.*)", path)
        # Under /test/NAMES/ the page is served as from the top, and the rules apply as they would there.
        self.ruled = headers_for(self.site.rules, "/" + hooked.group(2) if hooked else path)
        if path.rsplit("/", 1)[-1] in self.site.broken:
            return self.answer("\0asm, broken\n" * 64, path)
        if not hooked:
            return super().do_GET()
        names, file = hooked.group(1), hooked.group(2) or "index.html"
        without = [] if names == "none" else names.split(",")
        name = file.rsplit("/", 1)[-1]
        if name == "test-hooks.js":
            return self.answer(HOOKS.read_text().replace("/*WITHOUT*/[]", json.dumps(without), 1), file)
        if name == "example.txt" and "exampleMissing" in without:
            return self.send_error(404)
        if name in HOOKED:
            if not (self.site.folder / file).is_file():
                return self.send_error(404)
            return self.answer(HOOKED[name]((self.site.folder / file).read_text()), file)
        self.path = "/" + file
        if name.endswith(".wasm") and "wasmType" in without:
            self.ruled["Content-Type"] = "application/octet-stream"
        return super().do_GET()

    def send_error(self, *args, **kwargs):
        self.ruled.pop("Cache-Control", None)  # an error is no copy of the file to keep
        super().send_error(*args, **kwargs)

    def answer(self, text, file):
        """What the test server makes up rather than serves: asked for again every time, whatever the rules
        say of caching, since it is not the file at that address."""
        self.ruled.pop("Cache-Control", None)
        body = text.encode()
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(file))
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-cache")
        self.end_headers()
        self.wfile.write(body)


class Connections(socketserver.ThreadingTCPServer):
    """Keeps its open connections, which a browser holds open between requests, to end them at stop."""
    daemon_threads = True

    def __init__(self, *args):
        self.open = set()
        super().__init__(*args)

    def process_request(self, request, client_address):
        self.open.add(request)
        super().process_request(request, client_address)

    def shutdown_request(self, request):
        self.open.discard(request)
        super().shutdown_request(request)

    def server_close(self):
        super().server_close()
        for request in list(self.open):
            with contextlib.suppress(OSError):
                request.shutdown(socket.SHUT_RDWR)


class Server:
    """build/web (or another build's folder), with the hooks under /test/, on a free port of 127.0.0.1 (a
    bare Debian root has no /etc/hosts to name localhost). broken names files whose bytes come back as
    garbage, wherever they lie; it may change while the server runs."""

    def __init__(self, folder=PAGE, broken=()):
        self.folder = pathlib.Path(folder)
        self.rules = rules_of(self.folder)
        self.broken = set(broken)
        handler = functools.partial(QuietHandler, site=self)
        self.httpd = Connections(("127.0.0.1", 0), handler)
        self.origin = f"http://127.0.0.1:{self.httpd.server_address[1]}"
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def url(self, without=None):
        """The page's address: as it ships when without is None, else with the hooks and without those."""
        return self.origin + ("/" if without is None else hooked_path(without))

    def asset(self, file, without=None):
        """The address of one of the build's own files, in its hashed folder."""
        if (self.folder / "loopgraph-web.js").exists():  # a build from before the hashed folder
            return f"{self.url(without)}{file}"
        version = next(p.name for p in self.folder.iterdir() if (p / "loopgraph-web.js").exists())
        return f"{self.url(without)}{version}/{file}"

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()
