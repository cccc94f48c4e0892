"""The page in real browsers: every test in three engines, headless, against build/web served on this machine
(engines.py drives them): Debian's Chromium, Firefox ESR and WebKitGTK. Every run's report and picture are
held against the native program's, run on the same Data.txt with the same faces, and read back as a user
gets them: the browser saves the download, and the test reads the saved file.

    python3 -m unittest tests/web/page_test.py     (scripts/web-test.sh runs it after building)
    LOOPGRAPH_ENGINES=firefox python3 -m unittest tests/web/page_test.py     one engine only

A test is one method of PageTests, run once in each engine's TestCase (ChromiumPage, FirefoxPage,
WebKitPage). Where an engine cannot do what a test needs, @skip_in names the engine and why; where the page
fails one bound of a test in an engine (its memory, say), @fails_in names that bound and the cause: the test
runs there, every other assertion of it holds, and it counts as skipped with what it measured, until the
page is fixed and the bound's holding fails the run.

Each test runs under a watchdog (watchdog.py): past its limit (@time_limit, DEFAULT_LIMIT otherwise, both
scaled by LOOPGRAPH_TIME_SCALE), the stack of every thread is printed, the browser is killed, and the test
fails with its name and engine, while the run goes on with the next test in a browser of its own. Each
test's time is printed as it ends. Pictures are decoded by libspng (png_read.py).

LOOPGRAPH_NATIVE names the native program (build/test-plain/loopgraph by default); LOOPGRAPH_WEB_ARTEFACTS
the folder for each engine's screenshot after the worked example (build/web-test by default).
"""

import base64
import contextlib
import functools
import http.server
import os
import pathlib
import shutil
import socketserver
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import engines  # noqa: E402
import watchdog  # noqa: E402
from axe import axe_violations  # noqa: E402
from png_read import Png, first_difference  # noqa: E402
from page_server import FEATURES, PAGE, Server  # noqa: E402,F401  (Server: the bench scripts take it from here)

ROOT = pathlib.Path(__file__).resolve().parents[2]
NATIVE = pathlib.Path(os.environ.get("LOOPGRAPH_NATIVE", ROOT / "build" / "test-plain" / "loopgraph"))
ARTEFACTS = pathlib.Path(os.environ.get("LOOPGRAPH_WEB_ARTEFACTS", ROOT / "build" / "web-test"))
ENGINES = os.environ.get("LOOPGRAPH_ENGINES", ",".join(engines.ENGINES)).split(",")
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


def brief(value, chars=200):
    """A value's repr, cut short."""
    text = repr(value)
    return text if len(text) <= chars else text[:chars] + f"... ({len(text):,} characters)"


def png_size(png):
    return struct.unpack(">II", png[16:24])


def chromium(profile, flags=(), capabilities=None):
    """Debian's headless Chromium on a profile folder of its own, driven through chromedriver: the
    Selenium driver itself, for the bench scripts that time the page in Chromium."""
    from selenium import webdriver
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in LAUNCH_FLAGS + [f"--user-data-dir={profile}", *flags]:
        options.add_argument(flag)
    for name, value in (capabilities or {}).items():
        options.set_capability(name, value)
    return webdriver.Chrome(service=engines.LocalService(), options=options)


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


# --- marks for what an engine cannot do, or where the page fails in one

def skip_in(engine, why):
    """The test cannot run in engine, for a reason of the engine or its driver, not of the page."""
    def mark(test):
        test.skips = {**getattr(test, "skips", {}), engine: why}
        return test
    return mark


def fails_in(engine, bound, why, always=True):
    """The page fails one bound of this test in engine (bound names it: "memory", say), for the reason
    given. Only that bound may fail there, checked with assert_within: every other assertion of the test
    still holds it, so a wrong status, download or pixel fails as anywhere else. The test then counts as
    skipped, with its cause and what was measured. A failure that is not always (a measure near its bound)
    may also pass, with a note; one that is always fails the run when the bound holds after all, so that a
    mark outlives no fix."""
    def mark(test):
        test.known_failures = {**getattr(test, "known_failures", {}), engine: (bound, why, always)}
        return test
    return mark


def time_limit(seconds):
    """The watchdog's limit for this test, where it needs more than DEFAULT_LIMIT."""
    def mark(test):
        test.time_limit = seconds
        return test
    return mark


# A test's time, its browser's start and end included, past which the watchdog ends it: ten times and more
# what the slowest test but those marked takes in the slowest engine on 15 cores (7 s), which leaves room
# for two cores and three engines side by side; LOOPGRAPH_TIME_SCALE scales every limit, for a slower
# machine. A test that runs the 392 MB report waits up to 300 s for it, and has a limit beyond that.
DEFAULT_LIMIT = 150
TIME_SCALE = float(os.environ.get("LOOPGRAPH_TIME_SCALE", "1"))


def for_engine(test, engine):
    """test as it runs in engine: skipped, with a known failure of one bound, or as it is."""
    if engine in getattr(test, "skips", {}):
        return unittest.skip(f"{engine}: {test.skips[engine]}")(test)
    known = getattr(test, "known_failures", {}).get(engine)
    if known is None:
        return test
    bound, why, always = known

    @functools.wraps(test)
    def checked(self):
        self.known_bound = bound
        test(self)
        if self.known_exceeded:
            self.skipTest(f"{engine}: the {bound} bound fails as expected, for the page: {why} "
                          f"({self.known_exceeded})")
        if always:
            self.fail(f"{engine}: the {bound} bound held, though it is marked as a failure that always "
                      f"happens ({why}): the mark should go")
        print(f"\n{engine}: {test.__name__} held its {bound} bound this time, though it is known to fail: {why}",
              file=sys.stderr, flush=True)
    return checked


class PageTests:
    """The tests, written once; each engine's TestCase below runs them in that engine."""
    engine = None
    known_bound = None     # the one bound that this test may fail in this engine (fails_in)
    known_exceeded = None  # what it measured, where it did

    def run(self, result=None):
        # The whole test, its browser's start and end included, runs under the watchdog's limit. Past it the
        # browser and its driver are killed, so that the test ends at once, and the next test starts its own.
        method = getattr(self, self._testMethodName)
        seconds = getattr(method, "time_limit", DEFAULT_LIMIT) * TIME_SCALE
        name = f"{self.engine}: {self._testMethodName}"
        started = time.monotonic()
        try:
            with watchdog.limit(seconds, name, on_expiry=lambda: watchdog.kill_descendants(keep=engines.Xvfb.pids())):
                return super().run(result)
        finally:
            print(f"\n{name} took {time.monotonic() - started:.1f} s", file=sys.stderr, flush=True)

    def setUp(self):
        # A mismatch of two long lists (rows of pixels, say) is reported in a few words: unittest's own
        # report would diff their whole text, which takes hours for a picture.
        self.addTypeEqualityFunc(list, self.assert_sequence_equal_briefly)
        self.addTypeEqualityFunc(tuple, self.assert_sequence_equal_briefly)
        self.server = Server()
        self.addCleanup(self.server.stop)
        self.browser = engines.start(self.engine)
        self.addCleanup(self.browser.quit)

    # --- assertions

    def assert_sequence_equal_briefly(self, first, second, msg=None):
        if first == second:
            return
        if len(first) != len(second):
            where = f"{len(first)} items against {len(second)}"
        else:
            at = next(i for i, (a, b) in enumerate(zip(first, second)) if a != b)
            where = f"item {at} differs: {brief(first[at])} against {brief(second[at])}"
        self.fail(self._formatMessage(msg, f"the sequences differ: {where}"))

    def assert_same_pixels(self, page, native, what="the pixels differ"):
        """Two pictures (a Png, or a list of RGB rows) hold the same rows, byte for byte."""
        rows = [picture.all_rows() if isinstance(picture, Png) else picture for picture in (page, native)]
        where = first_difference(*rows)
        if where:
            self.fail(f"{self.engine}: {what}: {where}")

    def assert_within(self, bound, measured, limit, what, unit=("MiB", 2**20)):
        """measured <= limit: the bound named bound. Where this test is marked to fail that bound in this
        engine (fails_in), going over it is noted, and the test goes on to its other assertions."""
        if measured <= limit:
            return
        name, size = unit
        over = f"{what}: {measured / size:.0f} {name}, over its bound of {limit / size:.0f}"
        if bound != self.known_bound:
            self.fail(f"{self.engine}: {over}")
        self.known_exceeded = over

    # --- driving the page

    def open(self, fragment="", without=None, ready=True):
        """Opens the page: as it ships, or with the tests' hooks and without the features named (a list of
        page_server.FEATURES), and waits until it says it is ready, unless told not to."""
        self.browser.get(self.server.url(without) + fragment)
        if ready:
            self.wait_for(lambda: self.browser.script("return document.body.dataset.ready") == "true", 30)

    def wait_for(self, condition, seconds):
        deadline = time.monotonic() + seconds
        while not (result := condition()):
            if time.monotonic() > deadline:
                self.fail(f"{self.engine}: waited {seconds} s in vain; the page says: {self.text('status')!r}")
            time.sleep(0.05)
        return result

    def script(self, body, *args):
        return self.browser.script(body, *args)

    def text(self, id):
        return self.script("return document.getElementById(arguments[0]).textContent", id)

    def value(self, id):
        return self.script("return document.getElementById(arguments[0]).value", id)

    def attribute(self, id, name):
        return self.script("return document.getElementById(arguments[0]).getAttribute(arguments[1])", id, name)

    def shown(self, id):
        return self.script("const e = document.getElementById(arguments[0]); return e.getClientRects().length > 0", id)

    def enabled(self, id):
        return self.script("return !document.getElementById(arguments[0]).disabled", id)

    def click(self, id):
        self.browser.click(f"#{id}")

    def set_data(self, data):
        self.script("const box = document.getElementById('data'); box.value = arguments[0];"
                    "box.dispatchEvent(new Event('input'));", data.decode())

    def open_file(self, data):
        """Picks a Data.txt of these bytes in the page's file input."""
        # The note names the file once the page has read it: cleared first, it tells this file from the last.
        self.script("document.getElementById('data-note').textContent = ''")
        with tempfile.TemporaryDirectory() as folder:
            path = pathlib.Path(folder) / "Data.txt"
            path.write_bytes(data)
            self.browser.send_file("#file", path)
            self.wait_for(lambda: "Opened Data.txt" in self.text("data-note"), 10)

    def run_to_end(self, seconds=120):
        self.click("run")
        self.wait_for(lambda: "exit status" in self.text("status") or "failed" in self.text("status"), seconds)

    def native(self, data):
        """The native program's run on data, whose folder goes when the test ends."""
        native = Native(data)
        self.addCleanup(native.dir.cleanup)
        return native

    def download(self, id):
        """The file that a click on the link saves: its path in the browser's download folder."""
        return self.browser.download(f"#{id}")

    def hook_events(self, kind, realm=None):
        """What the hooks were told of this kind (page_server.py), in every realm or in one."""
        return [event for event in self.script("return testHooks.events") or []
                if event["kind"] == kind and realm in (None, event["realm"])]

    def progress(self):
        return self.script("const p = document.getElementById('progress'); return [p.value, p.max]")

    # --- the tests

    def test_worked_example_prints_and_draws_as_the_native_program(self):
        self.open()
        self.assertEqual(self.value("data").encode(), EXAMPLE)
        self.run_to_end()
        self.assertEqual(self.text("status"), "Finished: exit status 0.")
        self.assertEqual(self.download("report-download").read_bytes(), EXAMPLE_OUTPUT)
        self.assertEqual(self.text("report-head").encode(), EXAMPLE_OUTPUT)
        native = self.native(EXAMPLE)
        page_png = self.download("picture-download").read_bytes()
        self.assert_same_pixels(Png(page_png), Png(native.png))
        self.assertIn("800 x 1,060 pixels", self.text("picture-size"))
        # The whole page, the picture at its end included.
        self.browser.set_viewport(1200, self.script("return document.documentElement.scrollHeight"))
        self.wait_for(lambda: self.script("return document.getElementById('picture').complete"), 10)
        ARTEFACTS.mkdir(parents=True, exist_ok=True)
        self.browser.screenshot(ARTEFACTS / f"worked-example-{self.engine}.png")

    def test_malformed_number_stops_with_status_101_and_the_diagnostic(self):
        self.open()
        self.set_data(MALFORMED)
        self.run_to_end()
        native = self.native(MALFORMED)
        self.assertEqual(native.status, 101)
        self.assertEqual(self.text("status"), "Stopped: exit status 101.")
        self.assertEqual(self.text("diagnostic"), native.err)
        self.assertTrue(self.shown("diagnostic"))
        self.assertEqual(self.download("report-download").read_bytes(), native.report.read_bytes())
        self.assertEqual(self.text("picture-size"), "No picture was drawn.")

    @time_limit(400)
    def test_report1000_streams_to_its_end_in_bounded_memory(self):
        self.open()
        self.set_data(bench_data("report1000"))
        # Every label the progress bar gets, as the page shows it, however busy the machine.
        self.script("window.labels = []; const label = document.getElementById('progress-label');"
                    "new MutationObserver(() => labels.push(label.textContent))"
                    ".observe(label, { childList: true, characterData: true, subtree: true });")
        with self.browser.peak_memory() as memory:
            self.run_to_end(seconds=300)
        self.assertEqual(self.text("status"), "Finished: exit status 0.")
        native = self.native(bench_data("report1000"))
        report_bytes = native.report.stat().st_size
        self.assertGreater(report_bytes, 390_000_000)
        self.assertIn(f"{report_bytes:,} bytes printed", self.text("report-size"))
        with open(native.report, "rb") as report:
            report.seek(report_bytes - (80 << 10))
            tail = report.read().decode()
        shown_tail = self.text("report-tail")
        self.assertGreater(len(shown_tail), 60 << 10, "the tail on screen is not the report's last 64 KiB")
        self.assertTrue(tail.endswith(shown_tail), "the tail on screen is not the report's end")
        labels = self.script("return labels")
        testing = [label for label in labels if label.startswith("Candidate loops tested: ")]
        self.assertTrue(testing and testing[0] != testing[-1], f"no progress was shown while testing: {labels}")
        self.assertTrue(any(label.startswith("Rows of the picture written: ") for label in labels), labels)
        value, maximum = self.progress()
        self.assertEqual(value, maximum)
        self.assertIn(f"{maximum:,} of {maximum:,}", self.text("progress-label"))
        if self.script("return !!navigator.storage?.getDirectory"):
            saved = self.download("report-download")
            self.assertEqual(saved.stat().st_size, report_bytes)
            with open(saved, "rb") as page_report, open(native.report, "rb") as native_report:
                while chunk := native_report.read(1 << 24):
                    self.assertEqual(page_report.read(1 << 24), chunk, "the saved report differs")
        else:
            # No private file system (WebKitGTK): the report is not kept whole past its limit, and the
            # page says so.
            self.assertIn("The whole report is not kept: this browser gives the page no private file system",
                          self.text("report-size"))
            self.assertFalse(self.shown("report-download"))
        print(f"\n{self.engine}, report1000: {report_bytes:,} bytes of report; the browser's peak memory "
              f"{memory.above / 2**20:.0f} MiB above the {memory.before / 2**20:.0f} MiB before the run",
              file=sys.stderr, flush=True)
        self.assert_within("memory", memory.above, 300 * 2**20, "the browser's peak above the start: it holds the report")

    @fails_in("webkit", "memory", "WebKitGTK's optimising WebAssembly compiler (JSC's OMG tier) takes about 200 MiB "
                        "while it compiles the program's hot functions: with JSC_useOMGJIT=false the run "
                        "peaks 35 MiB above its start; 2.50 peaks at 340 to 400 MiB, 2.54 just under 300 "
                        "(bench/README.md)", always=False)
    def test_loops5005_is_offered_whole_and_shows_its_top(self):
        self.open()
        self.open_file(bench_data("loops5005"))
        with self.browser.peak_memory() as memory:
            self.run_to_end()
        self.assertEqual(self.text("status"), "Finished: exit status 0.")
        png = self.download("picture-download").read_bytes()
        self.assertEqual(png_size(png), (800, 201140))
        self.assertIn("800 x 201,140 pixels", self.text("picture-size"))
        self.assertEqual(self.attribute("picture-download", "download"), "graph.png")
        self.assertEqual(self.attribute("report-download", "download"), "report.txt")
        self.wait_for(lambda: self.script("return document.getElementById('picture').complete"), 30)
        shown = self.script("const img = document.getElementById('picture'); return [img.naturalWidth, img.naturalHeight]")
        self.assertEqual(shown, [800, 4096])
        native = self.native(bench_data("loops5005"))
        native_top = Png(native.png).top(4096)
        self.assert_same_pixels(Png(png).top(4096), native_top, "the top differs")
        self.assert_same_pixels(self.shown_pixels()[2], native_top, "the top on screen differs")
        print(f"\n{self.engine}, loops5005: the browser's peak memory {memory.above / 2**20:.0f} MiB above the "
              f"{memory.before / 2**20:.0f} MiB before the run", file=sys.stderr, flush=True)
        self.assert_within("memory", memory.above, 300 * 2**20, "the browser's peak above the start")

    def test_a_file_too_large_for_the_text_box_runs_as_it_is(self):
        self.open()
        data = bench_data("nodes20k")  # 436 kB
        self.open_file(data)
        self.assertIn(f"({len(data):,} bytes): it runs as it is, too large to show here", self.text("data-note"))
        self.assertEqual(self.value("data"), "")
        self.run_to_end()
        self.assertEqual(self.text("status"), "Finished: exit status 0.")
        native = self.native(data)
        self.assertEqual(self.download("report-download").read_bytes(), native.report.read_bytes())
        self.assert_same_pixels(Png(self.download("picture-download")), Png(native.png))

    def test_cancel_ends_a_run_at_once_and_the_next_run_works(self):
        self.open()
        self.set_data(bench_data("complete200"))  # 788,980 rows of picture: seconds of work
        self.click("run")
        self.wait_for(lambda: self.text("progress-label").startswith("Rows"), 60)
        self.click("cancel")
        self.assertEqual(self.text("status"), "Cancelled.")
        size = self.text("report-size")
        time.sleep(1)
        self.assertEqual(self.text("status"), "Cancelled.")
        self.assertEqual(self.text("report-size"), size, "the cancelled run goes on printing")
        self.assertTrue(self.enabled("run"))
        self.assertFalse(self.enabled("cancel"))
        self.set_data(EXAMPLE)
        self.run_to_end()
        self.assertEqual(self.download("report-download").read_bytes(), EXAMPLE_OUTPUT)

    @fails_in("chromium", "memory", "the page's renderer keeps about 3.5 MiB more shared memory (RssShmem) after every "
                          "run, of either size, while its RssAnon, which this test measured before, stays flat")
    @fails_in("webkit", "memory", "the browser keeps 5 to 7 MiB more after every run of the worked example, which "
                        "comes out only just above the bound (11 % and 13 % over ten runs)", always=False)
    @time_limit(900)
    def test_twenty_runs_in_one_tab_give_their_memory_back(self):
        self.open()
        memory = []
        for run in range(20):
            data = bench_data("report1000") if run % 2 == 0 else EXAMPLE
            self.set_data(data)
            self.run_to_end(seconds=300)
            self.assertEqual(self.text("status"), "Finished: exit status 0.", f"run {run + 1}")
            if "gc" in self.browser.abilities:
                self.script("gc()")
            time.sleep(0.5)  # the worker's memory goes once it has been ended
            memory.append(self.browser.memory())
        self.assertEqual(self.download("report-download").read_bytes(), EXAMPLE_OUTPUT)
        print(f"\n{self.engine}, twenty runs: the browser's memory after each, MiB: "
              f"{' '.join(f'{m / 2**20:.0f}' for m in memory)}", file=sys.stderr, flush=True)
        # Each size against its own first run: a report of 400 MB may stay in memory where the browser has
        # no private file system, and after it a small run would look like memory given back.
        self.assert_within("memory", memory[-2], memory[0] * 1.10, "after the runs of report1000, against the first")
        self.assert_within("memory", memory[-1], memory[1] * 1.10, "after the runs of the worked example, against the first")

    def test_under_its_policy_no_request_leaves_the_page_s_own_files(self):
        # The hooks see every resource that the page, its worker and its service worker fetch, and every
        # request that the policy refuses.
        self.open(without=[])
        self.run_to_end()
        self.assertEqual(self.text("status"), "Finished: exit status 0.")
        self.assertEqual(self.text("report-head").encode(), EXAMPLE_OUTPUT)
        self.assertEqual(self.script("return document.getElementById('picture').naturalWidth"), 800)
        self.assertEqual(self.hook_events("violation"), [])
        self.assertTrue(self.hook_events("loaded", "worker"), "the hooks did not run in the worker")
        # Chromium counts the worker's modules among the page's resources, Firefox and WebKit among the
        # worker's own.
        urls = {event["url"] for event in self.hook_events("resource")}
        for file in ("loopgraph-web.wasm", "worker.js", "loopgraph-web.js"):
            self.assertIn(self.server.asset(file, []), urls)
        foreign = {url for url in urls if not url.startswith((self.server.origin + "/", "blob:" + self.server.origin))}
        self.assertEqual(foreign, set())

    def test_works_offline_once_loaded(self):
        self.open()
        self.wait_for(lambda: self.script("return !!navigator.serviceWorker.controller"), 10)
        self.server.stop()
        self.run_to_end()
        self.assertEqual(self.text("status"), "Finished: exit status 0.", self.text("diagnostic"))
        self.assertEqual(self.download("report-download").read_bytes(), EXAMPLE_OUTPUT)
        # A new load with no network at all: the page, its build and a run, all from the copy.
        self.open()
        self.run_to_end()
        self.assertEqual(self.text("report-head").encode(), EXAMPLE_OUTPUT)

    def test_a_link_carries_the_data_and_a_drop_replaces_it(self):
        self.open()
        self.set_data(MALFORMED)
        self.click("share")
        link = self.value("share-link")
        self.assertIn("#data=", link)
        self.browser.get("about:blank")
        self.browser.get(link)
        self.wait_for(lambda: self.script("return document.body.dataset.ready") == "true", 30)
        self.assertEqual(self.value("data").encode(), MALFORMED)
        self.script(
            "const transfer = new DataTransfer();"
            "transfer.items.add(new File([arguments[0]], 'Data.txt', { type: 'text/plain' }));"
            "document.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true }));",
            EXAMPLE.decode())
        self.wait_for(lambda: self.value("data").encode() == EXAMPLE, 10)

    def test_keyboard_alone_runs_it_and_every_control_is_labelled(self):
        self.open()
        unlabelled = self.script(
            "return [...document.querySelectorAll('input, textarea, button, progress, select')]"
            ".filter(e => !(e.labels && e.labels.length) && !e.textContent.trim()).map(e => e.id)")
        self.assertEqual(unlabelled, [])
        visited = []
        for _ in range(12):
            self.browser.keys("Tab")
            visited.append(self.script("return document.activeElement.id"))
            if visited[-1] == "run":
                break
        self.assertEqual(visited[-1], "run", f"Tab went through {visited}")
        self.assertIn("file", visited)
        self.assertIn("data", visited)
        self.browser.keys("Enter")
        self.wait_for(lambda: "exit status" in self.text("status"), 60)
        self.assertEqual(self.text("status"), "Finished: exit status 0.")
        self.assertEqual(self.script("return document.activeElement.id"), "run", "focus is not back on Run")
        # At 200 % zoom a 1200-pixel window is 600 CSS pixels wide: nothing may stick out sideways.
        self.browser.set_viewport(600, 800)
        overflow = self.script("return document.documentElement.scrollWidth - document.documentElement.clientWidth")
        self.assertLessEqual(overflow, 0)

    # --- every path: failures, fallbacks, tabs, bytes

    def assert_run_given_back(self):
        self.assertTrue(self.enabled("run"), "Run is not given back")
        self.assertFalse(self.enabled("cancel"))

    def shown_pixels(self):
        """The picture on screen, drawn onto a canvas once it is decoded: its width, height and RGB rows. An
        image not yet decoded would draw nothing at all."""
        shown = self.browser.async_script(
            "const done = arguments[0], img = document.getElementById('picture');"
            "if (!img.getAttribute('src')) return done(['no picture on the page']);"
            "img.decode().then(() => {"
            "  const c = document.createElement('canvas');"
            "  c.width = img.naturalWidth; c.height = img.naturalHeight; const g = c.getContext('2d');"
            "  g.drawImage(img, 0, 0); const d = g.getImageData(0, 0, c.width, c.height).data;"
            "  let s = ''; for (let i = 0; i < d.length; i += 0x8000) s += String.fromCharCode(...d.subarray(i, i + 0x8000));"
            "  done([c.width, c.height, btoa(s)]);"
            "}, (error) => done([`the picture cannot be decoded: ${error.name}`]));")
        if len(shown) == 1:
            self.fail(f"{self.engine}: {shown[0]}")
        width, height, rgba = shown
        rgba = bytearray(base64.b64decode(rgba))
        del rgba[3::4]
        rgb = bytes(rgba)
        return width, height, [rgb[y * width * 3:(y + 1) * width * 3] for y in range(height)]

    def test_a_module_that_fails_to_instantiate_ends_the_run_with_a_message(self):
        self.open(without=["instantiate"])
        self.run_to_end(seconds=30)
        self.assertIn("The run failed", self.text("status"))
        self.assertIn("import object field", self.text("status"))
        self.assert_run_given_back()

    def test_a_worker_that_fails_to_load_ends_the_run_with_a_message(self):
        self.server.broken = {"worker.js"}
        self.open()
        self.run_to_end(seconds=30)
        self.assertIn("The run failed: the program's worker", self.text("status"))
        self.assert_run_given_back()
        self.server.broken.clear()
        self.run_to_end()
        self.assertEqual(self.text("report-head").encode(), EXAMPLE_OUTPUT)

    def test_a_program_that_fails_to_compile_says_so_and_is_tried_again_at_run(self):
        self.server.broken = {"loopgraph-web.wasm"}
        self.open()
        self.assertIn("the program could not be loaded", self.text("status"))
        self.assert_run_given_back()
        self.run_to_end(seconds=30)
        self.assertIn("The run failed: the program could not be loaded", self.text("status"))
        self.server.broken.clear()
        self.run_to_end()
        self.assertEqual(self.text("status"), "Finished: exit status 0.")
        self.assertEqual(self.text("report-head").encode(), EXAMPLE_OUTPUT)

    def test_without_simd_the_page_names_the_browsers_that_serve_before_any_run(self):
        self.open(without=["simd"])
        self.assertIn("lacks WebAssembly's vector instructions (SIMD)", self.text("status"))
        self.assertIn("Firefox from 89 and Safari from 16.4", self.text("status"))
        self.assertFalse(self.enabled("run"))

    def test_without_offscreen_canvas_the_page_draws_the_top_and_keeps_everything(self):
        self.open(without=["OffscreenCanvas"])
        self.open_file(bench_data("loops5005"))
        self.run_to_end()
        self.assertEqual(self.text("status"), "Finished: exit status 0.")
        self.assertIn("here are its top 4,096 rows", self.text("picture-size"))
        native = self.native(bench_data("loops5005"))
        self.assert_same_pixels(self.shown_pixels()[2], Png(native.png).top(4096), "the top on screen differs")
        self.assertEqual(png_size(self.download("picture-download").read_bytes()), (800, 201140))
        self.assertEqual(self.download("report-download").read_bytes(), native.report.read_bytes())

    def test_without_decompression_the_tall_picture_and_report_are_kept_and_the_page_says_why(self):
        self.open(without=["DecompressionStream"])
        self.open_file(bench_data("loops5005"))
        self.run_to_end()
        self.assertEqual(self.text("status"), "Finished: exit status 0.")
        self.assertIn("taller than a browser can show, and this browser could not show its top here",
                      self.text("picture-size"))
        self.assertFalse(self.shown("picture"))
        native = self.native(bench_data("loops5005"))
        png = self.download("picture-download").read_bytes()
        self.assertEqual(png_size(png), (800, 201140))
        self.assert_same_pixels(Png(png).top(4096), Png(native.png).top(4096), "the top differs")
        self.assertEqual(self.download("report-download").read_bytes(), native.report.read_bytes())

    @time_limit(400)
    def test_without_a_private_file_system_a_report_runs_from_memory_up_to_its_limit(self):
        for without in (["storage"], ["opfs"], ["syncAccessHandle"]):
            with self.subTest(without=without):
                self.open(without=without)
                self.run_to_end()
                self.assertEqual(self.download("report-download").read_bytes(), EXAMPLE_OUTPUT)
        self.set_data(bench_data("report1000"))
        with self.browser.peak_memory() as memory:
            self.run_to_end(seconds=300)
        self.assertEqual(self.text("status"), "Finished: exit status 0.")
        self.assertIn("The whole report is not kept:", self.text("report-size"))
        self.assertIn("and a report of more than 32 MiB is not kept in memory", self.text("report-size"))
        self.assertFalse(self.shown("report-download"))
        self.assertTrue(self.text("report-tail").endswith("Job done...\n"))
        self.assert_within("memory", memory.above, 300 * 2**20, "the browser's peak above the start")

    def test_a_full_storage_keeps_the_run_going_and_says_the_report_is_not_whole(self):
        self.open(without=["quota"])
        if not self.script("return !!navigator.storage?.getDirectory"):
            self.skipTest(f"{self.engine} has no private file system to fill")
        self.run_to_end()
        self.assertEqual(self.text("status"), "Finished: exit status 0.")
        self.assertIn("The whole report is not kept: the browser's storage for this page is full", self.text("report-size"))
        self.assertEqual(self.text("report-head").encode(), EXAMPLE_OUTPUT)
        self.assertFalse(self.shown("report-download"))
        native = self.native(EXAMPLE)
        self.assert_same_pixels(Png(self.download("picture-download")), Png(native.png))

    def test_without_service_workers_the_page_runs_as_ever(self):
        self.open(without=["serviceWorker"])
        self.run_to_end()
        self.assertEqual(self.download("report-download").read_bytes(), EXAMPLE_OUTPUT)

    @time_limit(600)
    def test_two_tabs_running_at_once_each_get_their_whole_report(self):
        self.open()
        if not self.script("return !!navigator.storage?.getDirectory"):
            self.skipTest(f"{self.engine} has no private file system: a report as long as this is not kept whole")
        self.set_data(bench_data("report1000"))
        first = self.browser.tab
        self.click("run")
        second = self.browser.new_tab()
        self.open()
        self.run_to_end()
        self.assertEqual(self.download("report-download").read_bytes(), EXAMPLE_OUTPUT)
        self.browser.switch_to(first)
        self.wait_for(lambda: "exit status" in self.text("status"), 300)
        report_bytes = self.native(bench_data("report1000")).report.stat().st_size
        self.assertEqual(self.download("report-download").stat().st_size, report_bytes)
        # A new run in the second tab removes its own earlier file, not the first tab's.
        self.browser.switch_to(second)
        self.run_to_end()
        self.browser.switch_to(first)
        self.assertEqual(self.download("report-download").stat().st_size, report_bytes)

    def test_a_file_that_is_not_utf8_runs_as_the_console_program_reads_it(self):
        self.open()
        cases = {"a cut four-byte character": b"1:2\n2:3\n3:1\n1,2,3,\xf0\x9f\x98\n",
                 "a carriage return": b"1:2\r\n2:3\r\n3:1\r\n1,2,3\r\n",
                 "a surrogate": b"1:2\n2:3\n3:1\n# \xed\xa0\x80\n1,2,3\n",
                 "a byte-order mark": b"\xef\xbb\xbf1:2\n2:3\n3:1\n1,2,3\n"}
        for name, data in cases.items():
            with self.subTest(name):
                self.open_file(data)
                self.run_to_end()
                native = self.native(data)
                self.assertEqual(self.text("status"),
                                 f"{'Finished' if native.status == 0 else 'Stopped'}: exit status {native.status}.")
                self.assertEqual(self.download("report-download").read_bytes(), native.report.read_bytes())
                if native.png.exists():
                    self.assert_same_pixels(Png(self.download("picture-download")), Png(native.png))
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
        self.assertFalse(self.shown("report-gap"))
        self.assertFalse(self.shown("report-tail"))

    def test_a_link_is_refused_once_its_encoded_address_passes_the_limit(self):
        self.open()
        self.set_data("é".encode() * 2000)  # 2,000 characters, 12,000 in the link
        self.click("share")
        self.assertEqual(self.value("share-link"), "")
        self.assertIn("fits in 8,000 characters", self.attribute("share-link", "placeholder"))

    def test_the_policy_reaches_the_worker(self):
        # The hooks have the worker fetch from another origin, the server's port on 127.0.0.2, where this
        # test listens: the policy that the server sends with worker.js must refuse it, where the page's
        # meta tag does not reach.
        port = int(self.server.origin.rsplit(":", 1)[1])
        asked = []

        class Foreign(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                asked.append(self.path)
                self.send_response(204)
                self.end_headers()

            def log_message(self, *args):
                pass

        foreign = socketserver.ThreadingTCPServer(("127.0.0.2", port), Foreign)
        foreign.daemon_threads = True
        threading.Thread(target=foreign.serve_forever, daemon=True).start()
        self.addCleanup(foreign.server_close)
        self.addCleanup(foreign.shutdown)
        self.open(without=["foreignFetch"])
        self.run_to_end()
        self.assertEqual(self.text("status"), "Finished: exit status 0.")
        time.sleep(1)
        self.assertEqual(asked, [], f"{self.engine}: the worker reached another origin")

    def test_an_open_tab_after_an_update_never_mixes_two_builds(self):
        def versions():
            """Every build folder that the page, its worker and its service worker have loaded from."""
            return {url.split("/v-", 1)[1].split("/", 1)[0] for url in (e["url"] for e in self.hook_events("resource"))
                    if "/v-" in url}

        with tempfile.TemporaryDirectory() as folder:
            site = pathlib.Path(folder) / "web"
            shutil.copytree(PAGE, site)
            self.server.stop()
            self.server = Server(folder=site)
            self.open(without=[])
            self.wait_for(lambda: self.script("return !!navigator.serviceWorker.controller"), 10)
            # The next build: its files in a folder of another name, the old one gone.
            old = next(p.name for p in site.iterdir() if p.name.startswith("v-"))
            (site / old).rename(site / "v-next")
            for name in ("index.html", "sw.js"):
                (site / name).write_text((site / name).read_text().replace(old, "v-next"))
            # The open tab's next run is the old build's whole, from what the browser keeps of it, or it
            # fails and says so; it never loads the new build's files.
            self.run_to_end(seconds=30)
            status = self.text("status")
            if status == "Finished: exit status 0.":
                self.assertEqual(self.text("report-head").encode(), EXAMPLE_OUTPUT)
            else:
                self.assertIn("The run failed", status)
            self.assert_run_given_back()
            self.assertEqual(versions(), {old[2:]}, status)
            self.open(without=[])
            self.run_to_end()
            self.assertEqual(self.text("report-head").encode(), EXAMPLE_OUTPUT)
            self.assertEqual(versions(), {"next"})

    def test_a_cache_that_cannot_keep_a_copy_never_serves_a_stale_one(self):
        self.open(without=["cachePut"])
        self.wait_for(lambda: self.script("return !!navigator.serviceWorker.controller"), 10)
        self.open(without=["cachePut"])
        self.run_to_end()
        self.assertEqual(self.text("report-head").encode(), EXAMPLE_OUTPUT)

    def test_axe_finds_no_violation_before_or_after_a_run(self):
        self.open()
        for moment in ("before a run", "after a run"):
            violations, incomplete = axe_violations(self.browser)
            self.assertEqual(violations, [], f"{self.engine}, {moment}")
            # What axe leaves to a person is printed for review. Only a contrast it cannot measure (text
            # that scrolls in a box) may stand there: axe files a name that a role forbids, say, as
            # incomplete too.
            self.assertEqual([rule for rule in incomplete if rule["id"] != "color-contrast"], [],
                             f"{self.engine}, {moment}")
            if incomplete:
                print(f"\n{self.engine}, {moment}, for review: "
                      + "; ".join(f"{rule['id']} ({len(rule['nodes'])})" for rule in incomplete), file=sys.stderr, flush=True)
            if moment == "before a run":
                self.run_to_end()
                self.assertEqual(self.text("status"), "Finished: exit status 0.")

    def test_only_a_drag_of_files_is_taken_and_the_outline_holds_over_children(self):
        self.open()
        taken = self.script(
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

    # --- the machinery: features taken away before the page's scripts run

    def test_the_hooks_take_features_away_in_the_page_and_in_its_workers(self):
        # Without SIMD the page never gets ready; its worker is started here, as the page would.
        self.open(without=FEATURES, ready=False)
        self.script("new Worker(arguments[0], { type: 'module' })", self.server.asset("worker.js", FEATURES))
        loaded = self.wait_for(lambda: {e["realm"]: e["features"] for e in self.hook_events("loaded")}
                               if len(self.hook_events("loaded")) == 2 else None, 30)
        for realm in ("page", "worker"):
            self.assertEqual({name for name, has in loaded[realm].items() if has}, set(), realm)
        refused = self.browser.async_script(
            "const done = arguments[1], wasm = fetch(arguments[0]);"
            "WebAssembly.compileStreaming(wasm).then(() => done('compiled'), (e) => done(e.constructor.name));",
            self.server.asset("loopgraph-web.wasm", FEATURES))
        self.assertEqual(refused, "CompileError")
        self.assertEqual(self.script("return [typeof OffscreenCanvas, typeof DecompressionStream, typeof navigator.storage]"),
                         ["undefined"] * 3)

        # The service worker: the page registers it once it is ready, which it is without these.
        kept = ["storage", "OffscreenCanvas", "DecompressionStream"]
        self.open(without=kept)
        self.wait_for(lambda: self.hook_events("loaded", "service worker"), 30)
        features = self.hook_events("loaded", "service worker")[0]["features"]
        self.assertEqual({name for name in kept if features[name]}, set())
        self.assertTrue(features["simd"], "SIMD went where it was not taken away")

    def test_the_hooks_leave_every_feature_the_engine_has(self):
        kinds = ("return [typeof OffscreenCanvas, typeof DecompressionStream, typeof navigator.storage, "
                 "typeof navigator.serviceWorker]")
        self.open()
        plain = self.script(kinds)
        self.open(without=[])
        self.script("new Worker(arguments[0], { type: 'module' })", self.server.asset("worker.js", []))
        self.wait_for(lambda: self.hook_events("loaded", "worker"), 30)
        self.assertEqual(self.script(kinds), plain)
        page, worker = (self.hook_events("loaded", realm)[0]["features"] for realm in ("page", "worker"))
        self.assertTrue(page["simd"] and worker["simd"])
        print(f"\n{self.engine} {self.browser.version}: "
              f"the page has {sorted(name for name, has in page.items() if has)}, "
              f"the worker {sorted(name for name, has in worker.items() if has)}", file=sys.stderr, flush=True)


# One TestCase per engine, each running every test of PageTests in that engine.
for _engine in ENGINES:
    _tests = {name: for_engine(test, _engine) for name, test in vars(PageTests).items() if name.startswith("test_")}
    _name = {"chromium": "ChromiumPage", "firefox": "FirefoxPage", "webkit": "WebKitPage"}[_engine]
    globals()[_name] = type(_name, (PageTests, unittest.TestCase), {"engine": _engine, **_tests})
del _engine, _tests, _name

if __name__ == "__main__":
    unittest.main()
