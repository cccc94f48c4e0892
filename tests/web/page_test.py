"""The page in a real browser: Debian's chromium, headless, driven by chromium-driver through Debian's
python3-selenium, against build/web served on this machine. Every run's report and picture are held
against the native program's, run on the same Data.txt with the same faces.

    python3 -m unittest tests/web/page_test.py     (scripts/web-test.sh runs it after building)

LOOPGRAPH_NATIVE names the native program (build/test-plain/loopgraph by default); LOOPGRAPH_WEB_ARTEFACTS
the folder for the screenshot after the worked example (build/web-test by default).
"""

import base64
import contextlib
import functools
import http.server
import json
import os
import pathlib
import shutil
import socketserver
import struct
import subprocess
import tempfile
import threading
import time
import unittest
import zlib

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common import utils as selenium_utils
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.common.action_chains import ActionChains

ROOT = pathlib.Path(__file__).resolve().parents[2]
PAGE = ROOT / "build" / "web"
NATIVE = pathlib.Path(os.environ.get("LOOPGRAPH_NATIVE", ROOT / "build" / "test-plain" / "loopgraph"))
ARTEFACTS = pathlib.Path(os.environ.get("LOOPGRAPH_WEB_ARTEFACTS", ROOT / "build" / "web-test"))
FACES = pathlib.Path("/usr/share/fonts/truetype/dejavu")
EXAMPLE = (ROOT / "examples" / "Data.txt").read_bytes()
EXAMPLE_OUTPUT = (ROOT / "examples" / "expected-output.txt").read_bytes()
MALFORMED = b"1:2\n2:3x\n1,2,1\n"
LAUNCH_FLAGS = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync"]


@functools.cache
def bench_data(name):
    """A workload of the bench matrix, made by the same shell function that the bench uses."""
    function = {"report1000": "report_data 1000", "loops5005": "loops_data 102 46",
                "complete200": "loops_data 200 1", "nodes20k": "nodes_data"}[name]
    return subprocess.run(["bash", "-c", f"source bench/common.sh && {function}"], cwd=ROOT, check=True,
                          capture_output=True).stdout


class Native:
    """The native program on a Data.txt, its faces pinned to DejaVu Sans as the page's are."""

    def __init__(self, data):
        self.dir = tempfile.TemporaryDirectory()
        folder = pathlib.Path(self.dir.name)
        (folder / "fonts.conf").write_text(
            '<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">\n<fontconfig>\n'
            f"<dir>{FACES}</dir><cachedir>{folder / 'cache'}</cachedir>\n"
            '<alias binding="same"><family>sans-serif</family><prefer><family>DejaVu Sans</family></prefer>'
            "</alias>\n</fontconfig>\n")
        (folder / "Data.txt").write_bytes(data)
        with open(folder / "report.txt", "wb") as out:
            run = subprocess.run([str(NATIVE)], cwd=folder, stdout=out, stderr=subprocess.PIPE,
                                 env=dict(os.environ, FONTCONFIG_FILE=str(folder / "fonts.conf")))
        self.status, self.err = run.returncode, run.stderr.decode()
        self.report = folder / "report.txt"
        self.png = folder / "graph.png"


def png_rows(png, first_rows=None):
    """Width, height and the unfiltered rows of an 8-bit RGB PNG, decoded here with zlib alone: all of them,
    or the first first_rows, since a tall picture takes minutes of this loop to undo whole."""
    assert png[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    at, idat, width, height = 8, [], 0, 0
    while at < len(png):
        (length,), kind = struct.unpack(">I", png[at:at + 4]), png[at + 4:at + 8]
        data = png[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", data[:10])
            assert (depth, colour) == (8, 2), "not 8-bit RGB"
        elif kind == b"IDAT":
            idat.append(data)
        at += 12 + length
    stride = 1 + width * 3
    if first_rows is None:
        raw = zlib.decompress(b"".join(idat))
        assert len(raw) == stride * height, "the image data does not fill the picture"
        first_rows = height
    else:
        first_rows = min(first_rows, height)
        raw = zlib.decompressobj().decompress(b"".join(idat), stride * first_rows)
        assert len(raw) == stride * first_rows, "the image data ends early"
    rows, above = [], bytearray(width * 3)
    for y in range(first_rows):
        kind, row = raw[y * stride], bytearray(raw[y * stride + 1:(y + 1) * stride])
        for i in range(len(row)):
            a = row[i - 3] if i >= 3 else 0
            b, c = above[i], above[i - 3] if i >= 3 else 0
            p = a + b - c
            paeth = a if abs(p - a) <= abs(p - b) and abs(p - a) <= abs(p - c) else b if abs(p - b) <= abs(p - c) else c
            row[i] = (row[i] + (0, a, b, (a + b) // 2, paeth)[kind]) & 0xFF
        rows.append(bytes(row))
        above = row
    return width, height, rows


def png_size(png):
    return struct.unpack(">II", png[16:24])


class LocalService(Service):
    """chromedriver, reached at 127.0.0.1 rather than by the name localhost, which a bare system (a
    debootstrap root) may have no /etc/hosts to resolve."""

    def __init__(self):
        super().__init__("/usr/bin/chromedriver")

    @property
    def service_url(self):
        return f"http://127.0.0.1:{self.port}"

    def is_connectable(self):
        return selenium_utils.is_connectable(self.port, host="127.0.0.1")


# What the page's scripts lose when a test takes a feature away: run first in the page, its worker and
# its service worker, as a browser without that feature would be. Each is valid as a classic script and
# as a module.
STRIPS = {
    "opfs": "for (const p of [self.Navigator?.prototype, self.WorkerNavigator?.prototype]) "
            "if (p) Object.defineProperty(p, 'storage', { get() { return undefined; }, configurable: true });",
    "OffscreenCanvas": "delete globalThis.OffscreenCanvas;",
    "DecompressionStream": "delete globalThis.DecompressionStream;",
    "serviceWorker": "if (self.Navigator) Object.defineProperty(Navigator.prototype, 'serviceWorker', "
                     "{ get() { return undefined; }, configurable: true });",
    "simd": "WebAssembly.validate = () => false; for (const name of ['compile', 'compileStreaming', 'instantiate', "
            "'instantiateStreaming']) WebAssembly[name] = () => Promise.reject(new WebAssembly.CompileError("
            "'this browser has no SIMD'));",
    # Not a feature a browser lacks, but a module that fails to instantiate in the worker.
    "instantiate": "if (!self.document) WebAssembly.instantiate = () => Promise.reject(new WebAssembly.LinkError("
                   "'import object field missing'));",
    # A full disk: every write to the origin's private file system refused.
    "quota": "if (self.FileSystemSyncAccessHandle) FileSystemSyncAccessHandle.prototype.write = function () { "
             "throw new DOMException('The quota is exceeded.', 'QuotaExceededError'); };",
    # A cache that cannot keep anything, in the service worker.
    "cache-put": "if (self.Cache) Cache.prototype.put = () => Promise.reject(new DOMException('full', 'QuotaExceededError'));",
}


def page_policy():
    """The Content-Security-Policy that scripts/web-build.sh writes into _headers, as a static host sends it."""
    for line in (PAGE / "_headers").read_text().splitlines():
        if line.strip().startswith("Content-Security-Policy:"):
            return line.split(":", 1)[1].strip()
    raise AssertionError("build/web/_headers holds no Content-Security-Policy")


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    """Serves build/web as a static host does, with its _headers policy; a test may take features away
    (strip), break files (broken: names whose bytes come back as garbage) or have the worker try a
    foreign address (probe)."""
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".js": "text/javascript",
                      ".wasm": "application/wasm", ".webmanifest": "application/manifest+json"}

    def __init__(self, *args, server_state, **kwargs):
        self.state = server_state
        super().__init__(*args, **kwargs)

    def end_headers(self):
        self.send_header("Content-Security-Policy", self.state.policy)
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def do_GET(self):
        path = self.path.split("?")[0]
        name = path.rsplit("/", 1)[-1]
        if path == "/test-strip.js":
            return self.answer(b"\n".join(STRIPS[f].encode() for f in sorted(self.state.strip)), "text/javascript")
        if name in self.state.broken:
            return self.answer(b"\0asm garbage" * 64, self.guess_type(path))
        extra = b""
        if self.state.strip and (path in ("/", "/index.html") or name in ("worker.js", "sw.js")):
            extra = b"strip"
        if self.state.probe and name == "worker.js":
            extra = b"probe"
        if not extra:
            return super().do_GET()
        body = (pathlib.Path(self.directory) / ("index.html" if path == "/" else path.lstrip("/"))).read_bytes()
        if name == "worker.js":
            first = b'import "/test-strip.js";\n' if self.state.strip else b""
            if self.state.probe:
                first += f'fetch("{self.state.probe}").catch(() => {{}});\n'.encode()
            body = first + body
        elif name == "sw.js":
            body = b'importScripts("/test-strip.js");\n' + body
        else:
            body = body.replace(b"<head>", b'<head>\n<script src="/test-strip.js"></script>', 1)
        self.answer(body, self.guess_type(path if name else "/index.html"))

    def answer(self, body, kind):
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


class Server:
    """build/web on a free port of this machine, as a static host serves it: the page's policy as a
    header too. strip, broken and probe may be changed while it serves (see QuietHandler)."""

    def __init__(self, strip=(), broken=(), probe=None, folder=None):
        self.policy = page_policy()
        self.strip, self.broken, self.probe = set(strip), set(broken), probe
        self.requests = []
        handler = functools.partial(QuietHandler, directory=str(folder or PAGE), server_state=self)
        self.httpd = socketserver.ThreadingTCPServer(("127.0.0.1", 0), handler)
        self.httpd.daemon_threads = True
        self.origin = f"http://127.0.0.1:{self.httpd.server_address[1]}"
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def chromium(profile, flags=(), capabilities=None):
    """Debian's headless Chromium on a profile folder of its own, driven through chromedriver."""
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in LAUNCH_FLAGS + [f"--user-data-dir={profile}", *flags]:
        options.add_argument(flag)
    for name, value in (capabilities or {}).items():
        options.set_capability(name, value)
    return webdriver.Chrome(service=LocalService(), options=options)


@contextlib.contextmanager
def page_in_chromium(script_timeout):
    """The page, served from this machine, open in a headless Chromium with a new profile: the driver."""
    server = Server()
    try:
        with tempfile.TemporaryDirectory(ignore_cleanup_errors=True) as profile:
            driver = chromium(profile)
            try:
                driver.set_script_timeout(script_timeout)
                driver.get(server.origin + "/")
                yield driver
            finally:
                driver.quit()
    finally:
        server.stop()


def renderer_memory_bytes(browser_pid):
    """The anonymous resident memory of the browser's renderer processes, where the page, its workers and
    their WebAssembly memories live; the code and files that every process maps count in none of them."""
    children = {}
    for stat in pathlib.Path("/proc").glob("[0-9]*/stat"):
        try:
            fields = stat.read_text().rsplit(")", 1)[1].split()
            children.setdefault(int(fields[1]), []).append(int(stat.parent.name))
        except (OSError, IndexError, ValueError):
            pass
    total, todo = 0, [browser_pid]
    while todo:
        pid = todo.pop()
        todo += children.get(pid, [])
        try:
            if b"--type=renderer" in pathlib.Path(f"/proc/{pid}/cmdline").read_bytes():
                status = pathlib.Path(f"/proc/{pid}/status").read_text()
                total += int(status.split("RssAnon:")[1].split()[0]) * 1024
        except (OSError, IndexError):
            pass
    return total


class PageTest(unittest.TestCase):
    def setUp(self):
        self.server = Server()
        self.addCleanup(self.server.stop)
        self.profile = tempfile.TemporaryDirectory(ignore_cleanup_errors=True)
        self.addCleanup(self.profile.cleanup)
        # gc() lets a measure of memory leave out what is garbage already.
        self.driver = chromium(self.profile.name, ["--window-size=1200,1600", "--js-flags=--expose-gc"],
                               {"goog:loggingPrefs": {"performance": "ALL", "browser": "ALL"}})
        self.addCleanup(self.driver.quit)
        self.driver.set_script_timeout(180)  # a download of megabytes read back on a busy machine

    # --- driving the page

    def open(self, fragment="", strict=False):
        # The page's policy lets it fetch its own files only, not the blobs it offers for download, which
        # the tests read back; so they lift it, but for the test of the policy itself.
        self.driver.execute_cdp_cmd("Page.setBypassCSP", {"enabled": not strict})
        self.driver.get_log("performance")  # the browser's own start page is not the page's doing
        self.driver.get(self.server.origin + "/" + fragment)
        self.wait_for(lambda: self.driver.execute_script("return document.body.dataset.ready") == "true", 30)

    def wait_for(self, condition, seconds):
        deadline = time.monotonic() + seconds
        while not condition():
            if time.monotonic() > deadline:
                self.fail(f"waited {seconds} s in vain; the page says: {self.text('status')!r}")
            time.sleep(0.05)

    def element(self, id):
        return self.driver.find_element(By.ID, id)

    def text(self, id):
        return self.driver.execute_script("return document.getElementById(arguments[0]).textContent", id)

    def set_data(self, data):
        self.driver.execute_script(
            "const box = document.getElementById('data'); box.value = arguments[0];"
            "box.dispatchEvent(new Event('input'));", data.decode())

    def run_to_end(self, seconds=120, during=None):
        self.element("run").click()
        self.wait_for(lambda: (during() if during else None) or "exit status" in self.text("status")
                      or "failed" in self.text("status"), seconds)

    def native(self, data):
        """The native program's run on data, whose folder goes when the test ends."""
        native = Native(data)
        self.addCleanup(native.dir.cleanup)
        return native

    def download(self, id):
        """The bytes behind a download link, as the browser holds them."""
        href = self.element(id).get_attribute("href")
        encoded = self.driver.execute_async_script(
            "const done = arguments[1];"
            "fetch(arguments[0]).then(r => r.blob()).then(b => { const reader = new FileReader();"
            "reader.onload = () => done(reader.result.split(',')[1]); reader.readAsDataURL(b); })"
            ".catch(e => done('!' + e));", href)
        self.assertFalse(encoded.startswith("!"), f"the download of {id} failed: {encoded[1:]}")
        return base64.b64decode(encoded)

    def download_size(self, id):
        href = self.element(id).get_attribute("href")
        return self.driver.execute_async_script(
            "const done = arguments[1]; fetch(arguments[0]).then(r => r.blob()).then(b => done(b.size));", href)

    def progress(self):
        return self.driver.execute_script(
            "const p = document.getElementById('progress'); return [p.value, p.max]")

    # --- the tests

    def test_worked_example_prints_and_draws_as_the_native_program(self):
        self.open()
        self.assertEqual(self.element("data").get_attribute("value").encode(), EXAMPLE)
        self.run_to_end()
        self.assertEqual(self.text("status"), "Finished: exit status 0.")
        self.assertEqual(self.download("report-download"), EXAMPLE_OUTPUT)
        self.assertEqual(self.text("report-head").encode(), EXAMPLE_OUTPUT)
        native = self.native(EXAMPLE)
        page_png = self.download("picture-download")
        self.assertEqual(png_rows(page_png), png_rows(native.png.read_bytes()), "the pixels differ")
        self.assertIn("800 x 1,060 pixels", self.text("picture-size"))
        # The whole page, the picture at its end included.
        self.driver.set_window_size(1200, self.driver.execute_script("return document.documentElement.scrollHeight") + 140)
        self.wait_for(lambda: self.driver.execute_script("return document.getElementById('picture').complete"), 10)
        ARTEFACTS.mkdir(parents=True, exist_ok=True)
        self.driver.save_screenshot(str(ARTEFACTS / "worked-example.png"))

    def test_malformed_number_stops_with_status_101_and_the_diagnostic(self):
        self.open()
        self.set_data(MALFORMED)
        self.run_to_end()
        native = self.native(MALFORMED)
        self.assertEqual(native.status, 101)
        self.assertEqual(self.text("status"), "Stopped: exit status 101.")
        self.assertEqual(self.text("diagnostic"), native.err)
        self.assertTrue(self.element("diagnostic").is_displayed())
        self.assertEqual(self.download("report-download"), native.report.read_bytes())
        self.assertEqual(self.text("picture-size"), "No picture was drawn.")

    def test_report1000_streams_to_its_end_in_bounded_memory(self):
        self.open()
        self.set_data(bench_data("report1000"))
        browser = self.driver.service.process.pid
        peak = [0]
        # Every label the progress bar gets, as the page shows it, however busy the machine.
        self.driver.execute_script(
            "window.labels = []; const label = document.getElementById('progress-label');"
            "new MutationObserver(() => labels.push(label.textContent))"
            ".observe(label, { childList: true, characterData: true, subtree: true });")

        def watch():
            peak[0] = max(peak[0], renderer_memory_bytes(browser))

        self.run_to_end(seconds=300, during=watch)
        self.assertEqual(self.text("status"), "Finished: exit status 0.")
        native = self.native(bench_data("report1000"))
        report_bytes = native.report.stat().st_size
        self.assertGreater(report_bytes, 390_000_000)
        self.assertEqual(self.download_size("report-download"), report_bytes)
        self.assertIn(f"{report_bytes:,} bytes printed", self.text("report-size"))
        with open(native.report, "rb") as report:
            report.seek(report_bytes - (80 << 10))
            tail = report.read().decode()
        shown_tail = self.text("report-tail")
        self.assertGreater(len(shown_tail), 60 << 10, "the tail on screen is not the report's last 64 KiB")
        self.assertTrue(tail.endswith(shown_tail), "the tail on screen is not the report's end")
        labels = self.driver.execute_script("return labels")
        testing = [label for label in labels if label.startswith("Candidate loops tested: ")]
        self.assertTrue(testing and testing[0] != testing[-1], f"no progress was shown while testing: {labels}")
        self.assertTrue(any(label.startswith("Rows of the picture written: ") for label in labels), labels)
        value, maximum = self.progress()
        self.assertEqual(value, maximum)
        self.assertIn(f"{maximum:,} of {maximum:,}", self.text("progress-label"))
        print(f"\nreport1000: {report_bytes:,} bytes of report; the renderers' peak memory {peak[0] / 2**20:.0f} MiB",
              flush=True)
        self.assertLess(peak[0], 256 * 2**20, "the tab holds the report in memory")

    def test_loops5005_is_offered_whole_and_shows_its_top(self):
        self.open()
        with tempfile.TemporaryDirectory() as folder:
            data = pathlib.Path(folder) / "Data.txt"
            data.write_bytes(bench_data("loops5005"))
            self.element("file").send_keys(str(data))
            self.wait_for(lambda: "Opened Data.txt" in self.text("data-note"), 10)
        self.run_to_end()
        self.assertEqual(self.text("status"), "Finished: exit status 0.")
        png = self.download("picture-download")
        self.assertEqual(png_size(png), (800, 201140))
        self.assertIn("800 x 201,140 pixels", self.text("picture-size"))
        self.assertEqual(self.element("picture-download").get_attribute("download"), "graph.png")
        self.assertEqual(self.element("report-download").get_attribute("download"), "report.txt")
        shown = self.driver.execute_script(
            "const img = document.getElementById('picture'); return [img.complete, img.naturalWidth, img.naturalHeight]")
        self.assertEqual(shown, [True, 800, 4096])
        native = self.native(bench_data("loops5005"))
        native_top = png_rows(native.png.read_bytes(), 4096)
        self.assertEqual(png_rows(png, 4096)[2], native_top[2], "the top differs")
        self.assertEqual(self.shown_pixels()[2], native_top[2], "the top on screen differs")

    def test_a_file_too_large_for_the_text_box_runs_as_it_is(self):
        self.open()
        data = bench_data("nodes20k")  # 436 kB
        with tempfile.TemporaryDirectory() as folder:
            path = pathlib.Path(folder) / "Data.txt"
            path.write_bytes(data)
            self.element("file").send_keys(str(path))
            self.wait_for(lambda: "Opened Data.txt" in self.text("data-note"), 10)
        self.assertIn(f"({len(data):,} bytes): it runs as it is, too large to show here", self.text("data-note"))
        self.assertEqual(self.element("data").get_attribute("value"), "")
        self.run_to_end()
        self.assertEqual(self.text("status"), "Finished: exit status 0.")
        native = self.native(data)
        self.assertEqual(self.download("report-download"), native.report.read_bytes())
        self.assertEqual(png_rows(self.download("picture-download")), png_rows(native.png.read_bytes()))

    def test_cancel_ends_a_run_at_once_and_the_next_run_works(self):
        self.open()
        self.set_data(bench_data("complete200"))  # 788,980 rows of picture: seconds of work
        self.element("run").click()
        self.wait_for(lambda: self.text("progress-label").startswith("Rows"), 60)
        self.element("cancel").click()
        self.assertEqual(self.text("status"), "Cancelled.")
        size = self.text("report-size")
        time.sleep(1)
        self.assertEqual(self.text("status"), "Cancelled.")
        self.assertEqual(self.text("report-size"), size, "the cancelled run goes on printing")
        self.assertTrue(self.element("run").is_enabled())
        self.assertFalse(self.element("cancel").is_enabled())
        self.set_data(EXAMPLE)
        self.run_to_end()
        self.assertEqual(self.download("report-download"), EXAMPLE_OUTPUT)

    def test_twenty_runs_in_one_tab_give_their_memory_back(self):
        self.open()
        browser = self.driver.service.process.pid
        memory = []
        for run in range(20):
            data = bench_data("report1000") if run % 2 == 0 else EXAMPLE
            self.set_data(data)
            self.run_to_end(seconds=300)
            self.assertEqual(self.text("status"), "Finished: exit status 0.", f"run {run + 1}")
            self.driver.execute_script("gc()")
            time.sleep(0.5)  # the worker's memory goes once it has been ended
            memory.append(renderer_memory_bytes(browser))
        self.assertEqual(self.download("report-download"), EXAMPLE_OUTPUT)
        print(f"\ntwenty runs: the renderers' memory after each, MiB: "
              f"{' '.join(f'{m / 2**20:.0f}' for m in memory)}", flush=True)
        self.assertLessEqual(memory[-1], memory[0] * 1.10)

    def test_under_its_policy_no_request_leaves_the_page_s_own_files(self):
        self.open(strict=True)
        self.run_to_end()
        self.assertEqual(self.text("status"), "Finished: exit status 0.")
        self.assertEqual(self.text("report-head").encode(), EXAMPLE_OUTPUT)
        shown = self.driver.execute_script("const img = document.getElementById('picture'); return img.naturalWidth")
        self.assertEqual(shown, 800)
        refused = [entry["message"] for entry in self.driver.get_log("browser") if "Content Security Policy" in entry["message"]]
        self.assertEqual(refused, [])
        urls = set()
        for entry in self.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message["method"] == "Network.requestWillBeSent":
                urls.add(message["params"]["request"]["url"])
        self.assertTrue(urls)
        foreign = {url for url in urls if not url.startswith((self.server.origin + "/", "blob:" + self.server.origin))}
        self.assertEqual(foreign, set())

    def test_works_offline_once_loaded(self):
        self.open()
        self.wait_for(lambda: self.driver.execute_script("return !!navigator.serviceWorker.controller"), 10)
        self.server.stop()
        self.run_to_end()
        self.assertEqual(self.text("status"), "Finished: exit status 0.", self.text("diagnostic"))
        self.assertEqual(self.download("report-download"), EXAMPLE_OUTPUT)
        # A new load with no network at all: the page, its build and its first run from the copy.
        self.driver.refresh()
        self.wait_for(lambda: self.driver.execute_script("return document.body.dataset.ready") == "true", 30)
        self.run_to_end()
        self.assertEqual(self.text("report-head").encode(), EXAMPLE_OUTPUT)

    def test_a_link_carries_the_data_and_a_drop_replaces_it(self):
        self.open()
        self.set_data(MALFORMED)
        self.element("share").click()
        link = self.element("share-link").get_attribute("value")
        self.assertIn("#data=", link)
        self.driver.get("about:blank")
        self.driver.get(link)
        self.wait_for(lambda: self.driver.execute_script("return document.body.dataset.ready") == "true", 30)
        self.assertEqual(self.element("data").get_attribute("value").encode(), MALFORMED)
        self.driver.execute_script(
            "const transfer = new DataTransfer();"
            "transfer.items.add(new File([arguments[0]], 'Data.txt', { type: 'text/plain' }));"
            "document.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true }));",
            EXAMPLE.decode())
        self.wait_for(lambda: self.element("data").get_attribute("value").encode() == EXAMPLE, 10)

    def test_keyboard_alone_runs_it_and_every_control_is_labelled(self):
        self.open()
        unlabelled = self.driver.execute_script(
            "return [...document.querySelectorAll('input, textarea, button, progress, select')]"
            ".filter(e => !(e.labels && e.labels.length) && !e.textContent.trim()).map(e => e.id)")
        self.assertEqual(unlabelled, [])
        keys = ActionChains(self.driver)
        visited = []
        for _ in range(12):
            keys.send_keys(Keys.TAB).perform()
            visited.append(self.driver.execute_script("return document.activeElement.id"))
            if visited[-1] == "run":
                break
        self.assertEqual(visited[-1], "run", f"Tab went through {visited}")
        self.assertIn("file", visited)
        self.assertIn("data", visited)
        keys.send_keys(Keys.ENTER).perform()
        self.wait_for(lambda: "exit status" in self.text("status"), 60)
        self.assertEqual(self.text("status"), "Finished: exit status 0.")
        self.assertEqual(self.driver.execute_script("return document.activeElement.id"), "run",
                         "focus is not back on Run after the run")
        # At 200 % zoom a 1200-pixel window is 600 CSS pixels wide: nothing may stick out sideways.
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                    {"width": 600, "height": 800, "deviceScaleFactor": 2, "mobile": False})
        overflow = self.driver.execute_script(
            "return document.documentElement.scrollWidth - document.documentElement.clientWidth")
        self.assertLessEqual(overflow, 0)


    # --- every path: failures, fallbacks, tabs, bytes

    def restart(self, **server):
        """A fresh server with features taken away or files broken, the page opened from it."""
        self.server.stop()
        self.server = Server(**server)
        self.open()

    def assert_run_given_back(self):
        self.assertTrue(self.element("run").is_enabled(), "Run is not given back")
        self.assertFalse(self.element("cancel").is_enabled())

    def shown_pixels(self):
        """The picture on screen, drawn onto a canvas: its width, height and RGB rows."""
        width, height, rgba = self.driver.execute_script(
            "const img = document.getElementById('picture'); const c = document.createElement('canvas');"
            "c.width = img.naturalWidth; c.height = img.naturalHeight; const g = c.getContext('2d');"
            "g.drawImage(img, 0, 0); const d = g.getImageData(0, 0, c.width, c.height).data;"
            "let s = ''; for (let i = 0; i < d.length; i += 0x8000) s += String.fromCharCode(...d.subarray(i, i + 0x8000));"
            "return [c.width, c.height, btoa(s)];")
        rgba = base64.b64decode(rgba)
        rgb = bytes(b for i, b in enumerate(rgba) if i % 4 != 3)
        return width, height, [rgb[y * width * 3:(y + 1) * width * 3] for y in range(height)]

    def test_a_module_that_fails_to_instantiate_ends_the_run_with_a_message(self):
        self.restart(strip={"instantiate"})
        self.run_to_end(seconds=30)
        self.assertIn("The run failed", self.text("status"))
        self.assertIn("import object field missing", self.text("status"))
        self.assert_run_given_back()

    def test_a_worker_that_fails_to_load_ends_the_run_with_a_message(self):
        self.restart(broken={"worker.js"})
        self.run_to_end(seconds=30)
        self.assertIn("The run failed: the program's worker", self.text("status"))
        self.assert_run_given_back()
        self.server.broken.clear()
        self.run_to_end()
        self.assertEqual(self.text("report-head").encode(), EXAMPLE_OUTPUT)

    def test_a_program_that_fails_to_compile_says_so_and_is_tried_again_at_run(self):
        self.restart(broken={"loopgraph-web.wasm"})
        self.assertIn("the program could not be loaded", self.text("status"))
        self.assert_run_given_back()
        self.run_to_end(seconds=30)
        self.assertIn("The run failed: the program could not be loaded", self.text("status"))
        self.server.broken.clear()
        self.run_to_end()
        self.assertEqual(self.text("status"), "Finished: exit status 0.")
        self.assertEqual(self.text("report-head").encode(), EXAMPLE_OUTPUT)

    def test_without_simd_the_page_names_the_browsers_that_serve_before_any_run(self):
        self.restart(strip={"simd"})
        self.assertIn("lacks WebAssembly's vector instructions (SIMD)", self.text("status"))
        self.assertIn("Firefox from 89 and Safari from 16.4", self.text("status"))
        self.assertFalse(self.element("run").is_enabled())

    def test_without_offscreen_canvas_the_page_draws_the_top_and_keeps_everything(self):
        self.restart(strip={"OffscreenCanvas"})
        self.set_data(bench_data("loops5005"))
        self.run_to_end()
        self.assertEqual(self.text("status"), "Finished: exit status 0.")
        self.assertIn("here are its top 4,096 rows", self.text("picture-size"))
        native = self.native(bench_data("loops5005"))
        self.assertEqual(self.shown_pixels()[2], png_rows(native.png.read_bytes(), 4096)[2])
        self.assertEqual(png_size(self.download("picture-download")), (800, 201140))
        self.assertEqual(self.download_size("report-download"), native.report.stat().st_size)

    def test_without_decompression_the_tall_picture_and_report_are_kept_and_the_page_says_why(self):
        self.restart(strip={"DecompressionStream"})
        self.set_data(bench_data("loops5005"))
        self.run_to_end()
        self.assertEqual(self.text("status"), "Finished: exit status 0.")
        self.assertIn("taller than a browser can show, and this browser could not show its top here", self.text("picture-size"))
        self.assertFalse(self.element("picture").is_displayed())
        native = self.native(bench_data("loops5005"))
        png = self.download("picture-download")
        self.assertEqual(png_size(png), (800, 201140))
        self.assertEqual(png_rows(png, 4096)[2], png_rows(native.png.read_bytes(), 4096)[2])
        self.assertEqual(self.download_size("report-download"), native.report.stat().st_size)

    def test_without_a_private_file_system_a_report_runs_from_memory_up_to_its_limit(self):
        self.restart(strip={"opfs"})
        self.run_to_end()
        self.assertEqual(self.download("report-download"), EXAMPLE_OUTPUT)
        self.set_data(bench_data("report1000"))
        self.run_to_end(seconds=300)
        self.assertEqual(self.text("status"), "Finished: exit status 0.")
        self.assertIn("The whole report is not kept: this browser gives the page no private file system, and a "
                      "report of more than 32 MiB is not kept in memory", self.text("report-size"))
        self.assertFalse(self.element("report-download").is_displayed())
        self.assertTrue(self.text("report-tail").endswith("Job done...\n"))

    def test_a_full_storage_keeps_the_run_going_and_says_the_report_is_not_whole(self):
        self.restart(strip={"quota"})
        self.run_to_end()
        self.assertEqual(self.text("status"), "Finished: exit status 0.")
        self.assertIn("The whole report is not kept: the browser's storage for this page is full", self.text("report-size"))
        self.assertEqual(self.text("report-head").encode(), EXAMPLE_OUTPUT)
        self.assertFalse(self.element("report-download").is_displayed())
        self.assertEqual(png_rows(self.download("picture-download")), png_rows(self.native(EXAMPLE).png.read_bytes()))

    def test_without_service_workers_the_page_runs_as_ever(self):
        self.restart(strip={"serviceWorker"})
        self.run_to_end()
        self.assertEqual(self.download("report-download"), EXAMPLE_OUTPUT)

    def test_two_tabs_running_at_once_each_get_their_whole_report(self):
        self.open()
        self.set_data(bench_data("report1000"))
        first = self.driver.current_window_handle
        self.element("run").click()
        self.driver.switch_to.new_window("tab")
        self.open()
        self.run_to_end()
        self.assertEqual(self.download("report-download"), EXAMPLE_OUTPUT)
        second = self.driver.current_window_handle
        self.driver.switch_to.window(first)
        self.wait_for(lambda: "exit status" in self.text("status"), 300)
        report_bytes = self.native(bench_data("report1000")).report.stat().st_size
        self.assertEqual(self.download_size("report-download"), report_bytes)
        # A new run in the second tab removes its own earlier file, not the first tab's.
        self.driver.switch_to.window(second)
        self.run_to_end()
        self.driver.switch_to.window(first)
        self.assertEqual(self.download_size("report-download"), report_bytes)

    def test_a_file_that_is_not_utf8_runs_as_the_console_program_reads_it(self):
        self.open()
        for name, tail in [("a cut four-byte character", b"\xf0\x9f\x98"), ("a carriage return", b"\r"),
                           ("a surrogate", b"\xed\xa0\x80"), ("a byte-order mark", None)]:
            with self.subTest(name):
                data = b"1:2\n2:3\n3:1\n1,2,3," + (tail or b"") + b"\n" if tail else b"\xef\xbb\xbf1:2\n2:3\n3:1\n1,2,3\n"
                with tempfile.TemporaryDirectory() as folder:
                    path = pathlib.Path(folder) / "Data.txt"
                    path.write_bytes(data)
                    self.element("file").send_keys(str(path))
                    self.wait_for(lambda: "Opened Data.txt" in self.text("data-note"), 10)
                self.run_to_end()
                native = self.native(data)
                self.assertEqual(self.text("status"), f"{'Finished' if native.status == 0 else 'Stopped'}: exit status {native.status}.")
                self.assertEqual(self.download("report-download"), native.report.read_bytes())
                if native.png.exists():
                    self.assertEqual(png_rows(self.download("picture-download")), png_rows(native.png.read_bytes()))
                else:
                    self.assertEqual(self.text("picture-size"), "No picture was drawn.")

    def test_a_report_between_one_and_two_ends_shows_whole_with_no_note_of_a_middle(self):
        self.open()
        data = subprocess.run(["bash", "-c", "source bench/common.sh && report_data 45"], cwd=ROOT, check=True,
                              capture_output=True).stdout
        self.set_data(data)
        self.run_to_end()
        report = self.native(data).report.read_bytes()
        self.assertTrue(64 << 10 < len(report) < 128 << 10, len(report))
        self.assertEqual(self.text("report-head").encode(), report)
        self.assertFalse(self.element("report-gap").is_displayed())
        self.assertFalse(self.element("report-tail").is_displayed())

    def test_a_link_is_refused_once_its_encoded_address_passes_the_limit(self):
        self.open()
        self.set_data("é".encode() * 2000)  # 2,000 characters, 12,000 in the link
        self.element("share").click()
        self.assertEqual(self.element("share-link").get_attribute("value"), "")
        self.assertIn("fits in 8,000 characters", self.element("share-link").get_attribute("placeholder"))

    def test_the_policy_reaches_the_worker(self):
        foreign = Server()
        self.addCleanup(foreign.stop)
        hits = []
        foreign.httpd.RequestHandlerClass = lambda *args, **kwargs: hits.append(1)
        self.restart(probe=foreign.origin + "/from-the-worker")
        self.run_to_end()
        self.assertEqual(self.text("status"), "Finished: exit status 0.")
        time.sleep(0.5)
        self.assertEqual(hits, [], "the worker reached another origin")

    def test_an_open_tab_after_an_update_fails_cleanly_and_a_reload_runs_the_new_build(self):
        with tempfile.TemporaryDirectory() as folder:
            site = pathlib.Path(folder) / "web"
            shutil.copytree(PAGE, site)
            self.server.stop()
            self.server = Server(folder=site)
            self.open()
            self.wait_for(lambda: self.driver.execute_script("return !!navigator.serviceWorker.controller"), 10)
            # The next build: its files in a folder of another name, the old one gone.
            old = next(p.name for p in site.iterdir() if p.name.startswith("v-"))
            (site / old).rename(site / "v-next")
            for name in ("index.html", "sw.js"):
                (site / name).write_text((site / name).read_text().replace(old, "v-next"))
            self.run_to_end(seconds=30)
            self.assertIn("The run failed", self.text("status"))
            self.assert_run_given_back()
            self.driver.refresh()
            self.wait_for(lambda: self.driver.execute_script("return document.body.dataset.ready") == "true", 30)
            self.run_to_end()
            self.assertEqual(self.text("report-head").encode(), EXAMPLE_OUTPUT)

    def test_a_cache_that_cannot_keep_a_copy_never_serves_a_stale_one(self):
        self.restart(strip={"cache-put"})
        self.wait_for(lambda: self.driver.execute_script("return !!navigator.serviceWorker.controller"), 10)
        self.driver.refresh()
        self.wait_for(lambda: self.driver.execute_script("return document.body.dataset.ready") == "true", 30)
        self.run_to_end()
        self.assertEqual(self.text("report-head").encode(), EXAMPLE_OUTPUT)

    def test_only_a_drag_of_files_is_taken_and_the_outline_holds_over_children(self):
        self.open()
        taken = self.driver.execute_script(
            "const text = new DataTransfer(); text.setData('text/plain', 'typed');"
            "const box = document.getElementById('data');"
            "const over = new DragEvent('dragover', { dataTransfer: text, bubbles: true, cancelable: true });"
            "box.dispatchEvent(over);"
            "const files = new DataTransfer(); files.items.add(new File(['1:2'], 'Data.txt'));"
            "const fire = (type, target) => target.dispatchEvent(new DragEvent(type, { dataTransfer: files, bubbles: true }));"
            "fire('dragenter', document.body); fire('dragenter', box); fire('dragleave', document.body);"
            "const held = document.body.classList.contains('dragging');"
            "fire('dragleave', box);"
            "return [over.defaultPrevented, held, document.body.classList.contains('dragging')];")
        self.assertEqual(taken, [False, True, False])


if __name__ == "__main__":
    unittest.main()
