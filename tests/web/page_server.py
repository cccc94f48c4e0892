"""build/web on a free port of this machine, as `python3 -m http.server -d build/web` serves it, and the same
folder with the tests' hooks (hooks.js) run first in the page and in its workers:

    /                     the page as it ships
    /test/none/           the page with the hooks, every feature in place
    /test/storage,simd/   the page with the hooks, navigator.storage and WebAssembly SIMD taken away

Under /test/NAMES/ each of the page's entry points gets the hooks before its own code, in the one way its
realm allows: the page a classic <script> first in its <head> (its policy's script-src 'self' allows it),
the module worker a first import, the service worker importScripts. The page's paths are relative, so a
page opened under /test/NAMES/ asks for its worker and its service worker there too, and its service
worker's scope is that folder: two sets of features never share one.
"""

import contextlib
import functools
import http.server
import json
import pathlib
import re
import socket
import socketserver
import threading
import urllib.parse

ROOT = pathlib.Path(__file__).resolve().parents[2]
PAGE = ROOT / "build" / "web"
HOOKS = pathlib.Path(__file__).with_name("hooks.js")
FEATURES = ("storage", "opfs", "syncAccessHandle", "OffscreenCanvas", "DecompressionStream", "serviceWorker",
            "simd")

# How each entry point of the page takes the hooks, by its name in build/web.
HOOKED = {
    "index.html": lambda text: re.sub(r"<head>", '<head>\n<script src="test-hooks.js"></script>', text, count=1),
    "worker.js": lambda text: 'import "./test-hooks.js";\n' + text,
    "sw.js": lambda text: 'importScripts("test-hooks.js");\n' + text,
}


def hooked_path(without=()):
    """The folder under which the page opens with the hooks and without the features named."""
    unknown = set(without) - set(FEATURES)
    if unknown:
        raise ValueError(f"no such feature to take away: {sorted(unknown)}")
    return f"/test/{','.join(sorted(without)) or 'none'}/"


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".js": "text/javascript",
                      ".wasm": "application/wasm"}

    def log_message(self, *args):
        pass

    def do_GET(self):
        path = urllib.parse.urlsplit(self.path).path
        hooked = re.fullmatch(r"/test/([A-Za-z,]+)/(.*)", path)
        if not hooked:
            return super().do_GET()
        names, file = hooked.group(1), hooked.group(2) or "index.html"
        without = [] if names == "none" else names.split(",")
        if file == "test-hooks.js":
            return self.answer(HOOKS.read_text().replace("/*WITHOUT*/[]", json.dumps(without), 1), file)
        if file in HOOKED:
            return self.answer(HOOKED[file]((PAGE / file).read_text()), file)
        self.path = "/" + file
        return super().do_GET()

    def answer(self, text, file):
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
    """build/web, with the hooks under /test/, on a free port of 127.0.0.1 (a bare Debian root has no
    /etc/hosts to name localhost)."""

    def __init__(self):
        handler = functools.partial(QuietHandler, directory=str(PAGE))
        self.httpd = Connections(("127.0.0.1", 0), handler)
        self.origin = f"http://127.0.0.1:{self.httpd.server_address[1]}"
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def url(self, without=None):
        """The page's address: as it ships when without is None, else with the hooks and without those."""
        return self.origin + ("/" if without is None else hooked_path(without))

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()
