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

import atexit
import base64
import contextlib
import functools
import hashlib
import http.server
import math
import os
import pathlib
import re
import shutil
import socketserver
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.parse
import zlib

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
    function = {"report1000": "report_data 1000", "report500": "report_data 500", "loops5005": "loops_data 102 46",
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


WASM_PROGRAM = ROOT / "build" / "node" / "loopgraph.js"


@functools.cache
def wasm_program_png(name):
    """graph.png as the WebAssembly console program (build/node) writes it on a workload of the bench matrix:
    the page's encoder, in the page's batches of rows, so the page's own bytes, where the native program's
    batches give other bytes of the same pixels. Its folder goes at exit."""
    folder = pathlib.Path(tempfile.mkdtemp(prefix="loopgraph-wasm-"))
    atexit.register(shutil.rmtree, folder, ignore_errors=True)
    (folder / "Data.txt").write_bytes(bench_data(name))
    subprocess.run(["node", str(WASM_PROGRAM)], cwd=folder, check=True, stdout=subprocess.DEVNULL)
    return folder / "graph.png"


@functools.cache
def native_of(name):
    """The native program's run on a workload of the bench matrix, made once for all the tests of this process
    that read it: complete-200's graph.png is 125 MB, report1000's report 392 MB. Its folder goes at exit."""
    return Native(bench_data(name))


class ReportLines:
    """A report file's lines by their number, counted from 1, read without holding the file: one pass notes
    where every EVERY-th line begins, and a read seeks to the mark before its first line."""
    EVERY = 4096

    def __init__(self, path):
        self.path, self.marks, self.count = path, [0], 0
        with open(path, "rb") as report:
            offset = 0
            while chunk := report.read(1 << 24):
                at = 0
                while (at := chunk.find(b"\n", at) + 1) > 0:
                    self.count += 1
                    if self.count % self.EVERY == 0:
                        self.marks.append(offset + at)
                offset += len(chunk)

    def lines(self, first, count):
        """Lines [first, first + count), each with its line feed, as text; fewer at the report's end."""
        mark = (first - 1) // self.EVERY
        with open(self.path, "rb") as report:
            report.seek(self.marks[mark])
            for _ in range(first - 1 - mark * self.EVERY):
                report.readline()
            return [line.decode() for line in (report.readline() for _ in range(count)) if line]


# A table of seven nodes whose path makes five good loops, two pairs of them over the same nodes; id 2 comes
# three times in the path, node 7 stands in the table alone, and its link to node 1 is in no loop.
LOOPS = b"1:2\n2:3,5\n3:1,4\n4:2\n5:6\n6:2\n7:1\n1,2,3,4,2,5,6,2\n"


def candidates_of(report):
    """The candidates of a report's text, in order: (their ids, closing id included, and whether it is a
    good loop)."""
    lines = report.split("\n")
    return [(lines[i].removeprefix("Testing Path: ").split(), lines[i + 1] == "Is A Good Loop ")
            for i in range(1, len(lines) - 1, 3) if lines[i].startswith("Testing Path: ")]


def chart_pixels(ids):
    """Where the chart draws the node of each id (a node table's ids, in its order): the pixel (column, row)
    of its disc's centre. The records go counter-clockwise round a circle of radius 300 from its right, in
    chart points from 0 to 800 with y upward, mapped to columns 10 to 789 and rows 789 up to 10."""
    placed = {}
    for k, id in enumerate(ids):
        angle = k * 6.283185307179586 / len(ids)
        x, y = math.cos(angle) * 300.0 + 400.0, math.sin(angle) * 300.0 + 400.0
        placed[id] = (10 + math.floor(x / 800 * 779 + 0.001), 789 + math.ceil(y / 800 * -779 - 0.001))
    return placed


def disc_probe(pixel):
    """A pixel well inside a node's disc (radius 30) and clear of its label, which the disc's centre less 10
    begins at: up and to the left."""
    return pixel[0] - 18, pixel[1] - 18


def line_probe(a, b, pixels, lines):
    """A pixel on the middle of the straight line from pixel a to pixel b, away from every disc (a disc and a
    little more from every pixel of pixels) and from every other line of lines (pairs of pixels)."""
    def distance(point, p, q):
        (x, y), (x1, y1), (x2, y2) = point, p, q
        length = (x2 - x1) ** 2 + (y2 - y1) ** 2
        t = max(0.0, min(1.0, ((x - x1) * (x2 - x1) + (y - y1) * (y2 - y1)) / length))
        return math.hypot(x - x1 - t * (x2 - x1), y - y1 - t * (y2 - y1))
    for t in (0.5, 0.4, 0.6, 0.3, 0.7, 0.45, 0.55, 0.35, 0.65):
        point = (round(a[0] + t * (b[0] - a[0])), round(a[1] + t * (b[1] - a[1])))
        if (all(math.dist(point, p) > 40 for p in pixels)
                and all(distance(point, p, q) > 8 for p, q in lines if {p, q} != {a, b})):
            return point
    raise AssertionError(f"no pixel of the line from {a} to {b} stands clear of the others")


def percentile(values, share):
    """The value that share (0.95, say) of values are at or below."""
    ordered = sorted(values)
    return ordered[max(0, math.ceil(share * len(ordered)) - 1)]


# In the page: a jump of a view to each of places, each timed from the form's submit to the frame that draws
# the last of the rows or lines in view there (data-shown names the view's new top row, or line from 0).
# The picture's jumps go through the Go form (a row), the report's through the search form (a line, which
# shows from the line above it on). Arguments: "picture" or "report", the places, the callback; the
# answer: the milliseconds of each jump.
TIMED_JUMPS = """
const [view, places, done] = arguments;
const shown = document.getElementById(view === 'picture' ? 'picture' : 'report-lines');
const count = (id) => Number(document.getElementById(id).textContent.split(' of ')[1].split(' ')[0].replace(/,/g, ''));
(async () => {
  const times = [];
  for (const place of places) {
    const top = view === 'picture' ? Math.min(place, count('picture-place') - shown.height)
      : Math.max(0, Math.min(place - 2, count('report-place') - shown.childElementCount));
    const drawn = new Promise((resolve) => {
      const observer = new MutationObserver(() => {
        if (shown.dataset.shown === String(top)) { observer.disconnect(); resolve(performance.now()); }
      });
      observer.observe(shown, { attributes: true, attributeFilter: ['data-shown'] });
    });
    const start = performance.now();
    if (view === 'picture') {
      document.getElementById('go-loop').value = '';
      document.getElementById('go-row').value = String(place);
      document.getElementById('go').requestSubmit();
    } else {
      document.getElementById('search-kind').value = 'line';
      document.getElementById('search-text').value = String(place);
      document.getElementById('search').requestSubmit();
    }
    times.push(await drawn - start);
  }
  return times;
})().then(done, (error) => done(String(error)));
"""

# In the page: a scroll of a view by the wheel, one step a frame, each step of so many rows of the picture
# (pixels) or lines of the report. Arguments: "picture" or "report", the steps, the step, the callback; the
# answer: { frames: the milliseconds between the frames, from requestAnimationFrame's timestamps; whole: the
# frames after which every row or line in view was drawn; top: the view's top once the last step is drawn }.
TIMED_SCROLL = """
const [view, steps, step, done] = arguments;
const shown = document.getElementById(view === 'picture' ? 'picture' : 'report-lines');
const frame = () => new Promise(requestAnimationFrame);
(async () => {
  const stamps = [await frame()];
  let whole = 0;
  for (let i = 0; i < steps; i++) {
    shown.dispatchEvent(new WheelEvent('wheel', { deltaY: step, deltaMode: view === 'picture' ? 0 : 1,
                                                  bubbles: true, cancelable: true }));
    // The view draws in the next frame, before this callback, which asked for that frame after it did.
    stamps.push(await frame());
    if (shown.dataset.shown !== undefined) whole++;
  }
  while (shown.dataset.shown === undefined) await frame();
  return { frames: stamps.slice(1).map((stamp, i) => stamp - stamps[i]), whole, top: Number(shown.dataset.shown) };
})().then(done, (error) => done(String(error)));
"""

# In the page: the picture's view moved from its top to its bottom a view at a time by Page Down, each view
# drawn whole before the next key. The answer: the views drawn, and the last one's top row.
WHOLE_PICTURE = """
const done = arguments[0];
const canvas = document.getElementById('picture');
const height = Number(document.getElementById('picture-place').textContent.split(' of ')[1].split(' ')[0].replace(/,/g, ''));
const until = (top) => new Promise((resolve) => {
  const check = () => canvas.dataset.shown === String(top) ? resolve() : requestAnimationFrame(check);
  check();
});
(async () => {
  let top = Number(canvas.dataset.shown), views = 1;
  while (top + canvas.height < height) {
    // Page Down moves a view less one step of 40 rows, which stays in sight.
    top = Math.min(height - canvas.height, top + canvas.height - 40);
    canvas.dispatchEvent(new KeyboardEvent('keydown', { key: 'PageDown', bubbles: true, cancelable: true }));
    await until(top);
    views++;
  }
  return [views, top];
})().then(done, (error) => done(String(error)));
"""


def brief(value, chars=200):
    """A value's repr, cut short."""
    text = repr(value)
    return text if len(text) <= chars else text[:chars] + f"... ({len(text):,} characters)"


def first_difference_of_files(page, native, chunk=1 << 24):
    """Where two files first differ, compared chunk bytes at a time, or None where they hold the same bytes."""
    with open(page, "rb") as first, open(native, "rb") as second:
        at = 0
        while True:
            a, b = first.read(chunk), second.read(chunk)
            if a != b:
                n = next((i for i, (x, y) in enumerate(zip(a, b)) if x != y), min(len(a), len(b)))
                if n == min(len(a), len(b)):
                    return f"one ends at byte {at + n:,}, the other goes on"
                return f"byte {at + n:,} differs: {brief(a[n:n + 40])} against {brief(b[n:n + 40])}"
            if not a:
                return None
            at += len(a)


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

# The units of assert_within's bounds: a name, and what one of it is in the measure's own unit.
MEBIBYTES = ("MiB", 2**20)
MILLISECONDS = ("ms", 1)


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
            where = f"{len(first)} items against {len(second)}: {brief(first, 600)} against {brief(second, 600)}"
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

    def assert_within(self, bound, measured, limit, what, unit=MEBIBYTES):
        """measured <= limit: the bound named bound, both in bytes (MEBIBYTES) or in milliseconds
        (MILLISECONDS). Where this test is marked to fail that bound in this engine (fails_in), going over it
        is noted, and the test goes on to its other assertions."""
        if measured <= limit:
            return
        name, size = unit
        over = f"{what}: {measured / size:.{1 if unit == MILLISECONDS else 0}f} {name}, over its bound of {limit / size:.0f}"
        if bound != self.known_bound:
            self.fail(f"{self.engine}: {over}")
        self.known_exceeded = over

    # --- driving the page

    def open(self, fragment="", without=None, ready=True):
        """Opens the page: as it ships, or with the tests' hooks and without the features named (a list of
        page_server.FEATURES), and waits until it says it is ready, unless told not to."""
        # The page being left says it is not ready, so that only the new one's word counts.
        with contextlib.suppress(engines.ScriptError):
            self.browser.script("if (document.body) delete document.body.dataset.ready")
        self.browser.get(self.server.url(without) + fragment)
        if ready:
            self.wait_for(self.page_ready, 30)

    def page_ready(self):
        # Firefox's navigation may say it is complete while the new document is not yet there, and a
        # script then finds no body: that is a page not ready yet.
        try:
            return self.browser.script("return document.body?.dataset.ready") == "true"
        except engines.ScriptError:
            return False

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

    def open_file(self, data, name="Data.txt", wait=True):
        """Picks a file of these bytes and this name in the page's file input, and waits until the page says
        it has opened it, unless told not to: the file's path, which stays until the test ends, since the
        page reads the file again at every Run."""
        # The note names the file once the page has read it: cleared first, it tells this file from the last.
        self.script("document.getElementById('data-note').textContent = ''")
        folder = pathlib.Path(tempfile.mkdtemp(prefix="loopgraph-pick-"))
        self.addCleanup(shutil.rmtree, folder, True)
        path = folder / name
        path.write_bytes(data)
        self.browser.send_file("#file", path)
        if wait:
            self.wait_for(lambda: f"Opened {name}" in self.text("data-note"), 10)
        return path

    def serve(self, folder):
        """Serves another folder in place of build/web from now on (the server's address changes)."""
        self.server.stop()
        self.server = Server(folder=folder)
        self.addCleanup(self.server.stop)

    def copy_of_the_page(self):
        """A copy of build/web that the test may change, which goes when the test ends."""
        folder = pathlib.Path(tempfile.mkdtemp(prefix="loopgraph-site-"))
        self.addCleanup(shutil.rmtree, folder, True)
        shutil.copytree(PAGE, folder / "web")
        return folder / "web"

    def update(self, site):
        """The next build on site: its files in a folder of another name, the old one gone, and the pages
        that name it naming the new one. The old folder's name."""
        old = next(p.name for p in site.iterdir() if p.name.startswith("v-"))
        (site / old).rename(site / "v-next")
        for name in ("index.html", "sw.js"):
            (site / name).write_text((site / name).read_text().replace(old, "v-next"))
        return old

    def snapshot(self, name, at=None):
        """A screenshot of the page as it stands, for a person to look at: ARTEFACTS/NAME-ENGINE.png, scrolled
        to the element of id `at` first where one is named."""
        if at:
            self.script("document.getElementById(arguments[0]).scrollIntoView()", at)
        ARTEFACTS.mkdir(parents=True, exist_ok=True)
        self.browser.screenshot(ARTEFACTS / f"{name}-{self.engine}.png")

    def run_to_end(self, seconds=120):
        # Cleared first, the status tells this run's end from the last one's, however late the click lands.
        self.script("document.getElementById('status').textContent = ''")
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

    def cut_off_download(self, cut, whole, what):
        """Cuts off the download under way of a file written again, as cut says (its session closed by
        Clear, or its page closed), and checks that it fails as a download. A browser that keeps a failed
        download under its name all the same (WebKitGTK) has a file that says it is cut off, after the
        start of whole, the file the download would have been (what names it in those words)."""
        if cut.startswith("the run's"):
            self.click("clear")
        else:
            self.browser.get("about:blank")
        outcome, detail = self.browser.download_outcome(60)
        print(f"\n{self.engine}: a download of the {what} cut off as {cut}: {outcome}, {detail}", file=sys.stderr, flush=True)
        if outcome != "saved":
            return
        saved = detail.read_bytes()
        ending = (rb"\n\nloopgraph: this download was cut off after ([\d,]+) of its "
                  + re.escape(f"{len(whole):,} bytes ({cut}): it is not the whole {what}.\n").encode() + rb"$")
        found = re.search(ending, saved)
        self.assertIsNotNone(found, f"a short file passes for the whole {what}: it ends {brief(saved[-200:])}")
        written = int(found.group(1).replace(b",", b""))
        self.assertLess(written, len(whole))
        self.assertTrue(saved[:written] == whole[:written], f"what was written differs from the {what}")

    def wait_for_service_worker(self):
        """Until the page's service worker controls it, as it does a moment after its first load."""
        self.wait_for(lambda: self.script("return !!navigator.serviceWorker.controller"), 10)

    def assert_same_file(self, page, native, what):
        where = first_difference_of_files(page, native)
        if where:
            self.fail(f"{self.engine}: {what}: {where}")

    def download_whole_report(self, native, bound_mib, what):
        """The whole report's download, written again by the session as the browser saves it: held to the
        native report byte for byte, and the browser's peak memory while it downloads to bound_mib above
        where it stood before the click."""
        self.assertIn("report-stream/", self.attribute("report-download", "href"), "the link is no stream of the session's")
        self.assertIn("keep the page open until the download ends", self.text("report-download-note"))
        started = time.monotonic()
        with self.browser.peak_memory() as memory:
            saved = self.download("report-download")
        seconds = time.monotonic() - started
        self.assert_same_file(saved, native, "the saved report differs")
        print(f"\n{self.engine}, {what}: {native.stat().st_size:,} bytes of report downloaded in {seconds:.1f} s; the "
              f"browser's peak memory {memory.above / 2**20:.0f} MiB above the {memory.before / 2**20:.0f} MiB before",
              file=sys.stderr, flush=True)
        self.assert_within("memory", memory.above, bound_mib * 2**20, f"{what}: the browser's peak above the start")

    def assert_picture_link_as_kept(self):
        """graph.png's link: the file the browser kept, saved as graph.png; or, where the browser kept none
        (WebKitGTK), the service worker's stream of the session's copy, which has no download attribute, as
        Chromium fetches a link with one past the service worker."""
        if "report-stream/" in self.attribute("picture-download", "href"):
            self.assertTrue(self.attribute("picture-download", "href").endswith("/graph.png"))
            self.assertIsNone(self.attribute("picture-download", "download"))
        else:
            self.assertEqual(self.attribute("picture-download", "download"), "graph.png")

    def stream_bound_mib(self):
        """What a download written again by the session may take of the browser's memory: 150 MiB, and 300 in
        WebKitGTK, whose processes hold more of their own as they move bytes (bench/README.md)."""
        return 300 if self.engine == "webkit" else 150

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
        self.assertEqual(self.report_shown(), EXAMPLE_OUTPUT)
        native = self.native(EXAMPLE)
        page_png = self.download("picture-download").read_bytes()
        self.assert_same_pixels(Png(page_png), Png(native.png))
        self.assertIn("800 x 1,060 pixels", self.text("picture-size"))
        self.assert_same_pixels(self.picture_shown(), Png(native.png), "the picture on screen differs")
        self.assertEqual(self.text("summary"), "Tested 6 candidate loops: 3 are good loops; its report has 26 lines, "
                                               "489 bytes.")
        # The whole page, the picture at its end included.
        self.browser.set_viewport(1200, self.script("return document.documentElement.scrollHeight"))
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
        # It stopped before any progress: the progress says so, not "Starting".
        self.assertEqual(self.text("progress-label"), "Stopped")
        self.assertFalse(self.shown("diagnostic-note"), "a plain malformed number needs no word of the page's")
        self.assertEqual(self.text("summary"), "The run stopped before it tested any candidate loop; its report has 1 line, "
                                               "12 bytes.")
        self.assertEqual(self.download("report-download").read_bytes(), native.report.read_bytes())
        self.assertEqual(self.text("picture-size"), "No picture was drawn.")
        self.snapshot("stopped")

    @time_limit(400)
    def test_report1000_streams_to_its_end_in_bounded_memory(self):
        self.open()
        self.wait_for_service_worker()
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
        # Stored whole in the private file system, or, where there is none (WebKitGTK), written again by the
        # session for its download: the page says which.
        if not self.script("return !!navigator.storage?.getDirectory"):
            self.assertIn("The whole report is not kept: this browser gives the page no private file system",
                          self.text("report-size"))
            self.assertIn("writes the report again as it downloads", self.text("report-download-note"))
        self.assert_same_file(self.download("report-download"), native.report, "the saved report differs")
        print(f"\n{self.engine}, report1000: {report_bytes:,} bytes of report; the browser's peak memory "
              f"{memory.above / 2**20:.0f} MiB above the {memory.before / 2**20:.0f} MiB before the run",
              file=sys.stderr, flush=True)
        self.assert_within("memory", memory.above, 300 * 2**20, "the browser's peak above the start: it holds the report")

    @fails_in("webkit", "memory", "WebKitGTK's optimising WebAssembly compiler (JSC's OMG tier) takes about 200 MiB "
                        "while it compiles the program's hot functions: with JSC_useOMGJIT=false the run "
                        "peaks 35 MiB above its start; 2.50 peaks at 340 to 400 MiB, 2.54 just under 300 "
                        "(bench/README.md)", always=False)
    def test_loops5005_is_offered_whole_and_every_row_shows(self):
        self.open()
        self.open_file(bench_data("loops5005"))
        with self.browser.peak_memory() as memory:
            self.run_to_end()
        self.assertEqual(self.text("status"), "Finished: exit status 0.")
        png = self.download("picture-download").read_bytes()
        self.assertEqual(png_size(png), (800, 201140))
        self.assertIn("800 x 201,140 pixels, every row of it shown here at full scale", self.text("picture-size"))
        self.assert_picture_link_as_kept()
        self.assertEqual(self.attribute("report-download", "download"), "report.txt")
        native = Png(self.native(bench_data("loops5005")).png)
        self.assert_same_pixels(Png(png).top(4096), native.top(4096), "the top differs")
        for first in (0, 100_000, 201_140 - 512):
            rows = native.rows(range(first, first + 512))
            self.assert_same_pixels(self.picture_rows_shown(first, 512), [rows[y] for y in sorted(rows)],
                                    f"rows {first} to {first + 511} on screen differ")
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

    @fails_in("webkit", "memory", "WebKitGTK 2.50 holds much of a File that a worker reads, however it is read: "
                        "its network process rises by 160 MiB, and its web process holds the pieces read; a file of "
                        "256 MiB read as slices took it 552 to 572 MiB above its start, read as a byte stream into "
                        "one buffer 813 to 844 (Chromium 315, Firefox 304); 2.54 took 427", always=False)
    @time_limit(300)
    def test_a_large_file_is_held_once_and_one_past_the_program_s_limit_is_refused_before_it_runs(self):
        # 256 MiB of Data.txt that the program reads to its last byte: a record whose links, each written
        # with 59 leading zeros, run on to a malformed number at the file's end, so that the run stops there
        # with status 101, having kept 8 bytes of every 61. The page hands the file over, to be read
        # straight into the program's memory, and holds no copy of its own, so the browser's peak stays
        # within 1.5 times the file and 150 MiB: a page that held the file four times took four times it.
        link = b"0" * 59 + b"2,"
        count = (256 << 20) // len(link)
        folder = pathlib.Path(tempfile.mkdtemp(prefix="loopgraph-large-"))
        self.addCleanup(shutil.rmtree, folder, True)
        large = folder / "Data.txt"
        with open(large, "wb") as file:
            file.write(b"1:2\n2:1\n3:")
            for _ in range(count // 4096):
                file.write(link * 4096)
            file.write(b"2x\n1,2\n")
        size = large.stat().st_size
        self.open()
        self.browser.send_file("#file", large)
        self.wait_for(lambda: f"({size:,} bytes)" in self.text("data-note"), 30)
        time.sleep(0.5)  # the memory before Run settled
        with self.browser.peak_memory() as memory:
            self.run_to_end(seconds=120)
        self.assertEqual(self.text("status"), "Stopped: exit status 101.")
        self.assertIn("link id", self.text("diagnostic"))
        self.assertEqual(self.download("report-download").read_bytes(), b"Starting...\n")
        print(f"\n{self.engine}, a Data.txt of {size / 2**20:.0f} MiB read whole: the browser's peak memory "
              f"{memory.above / 2**20:.0f} MiB above the {memory.before / 2**20:.0f} MiB before the run",
              file=sys.stderr, flush=True)
        self.assert_within("memory", memory.above, 1.5 * size + 150 * 2**20,
                           "the browser's peak above the start, against 1.5 times the file and 150 MiB")
        # A file past what the program can hold is refused at Run, before any of it is read, with the
        # limit named; a sparse file of that size costs nothing on disk.
        huge = folder / "huge.txt"
        with open(huge, "wb") as file:
            file.truncate(int(1.75 * 2**30) + 1)
        self.browser.send_file("#file", huge)
        self.wait_for(lambda: "huge.txt" in self.text("data-note"), 30)
        self.click("run")
        self.wait_for(lambda: self.text("status").startswith("The run failed"), 30)
        self.assertEqual(self.text("status"),
                         "The run failed: huge.txt holds 1,879,048,193 bytes, and the page's program holds at most "
                         "1,879,048,192 (1.75 GiB) of data: its memory, as WebAssembly's, ends at 2 GiB. The console "
                         "program reads a file of any size.")
        self.assertTrue(self.enabled("run"))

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

    @fails_in("webkit", "memory", "what WebKitGTK holds rises by 40 to 55 MiB over the first three runs of each size "
                        "and then stays within a few per cent (297 to 345 MiB for the worked example), so that the "
                        "last run ends 10 % to 17 % above the first, about the bound", always=False)
    @time_limit(900)
    def test_twenty_runs_in_one_tab_give_their_memory_back(self):
        # What the browser holds of its own (held_memory), without the pages of the files it maps: their share
        # moves by 100 MiB and more whenever another browser on the machine starts or ends.
        self.open()
        memory, whole = [], []
        for run in range(20):
            data = bench_data("report1000") if run % 2 == 0 else EXAMPLE
            self.set_data(data)
            self.run_to_end(seconds=300)
            self.assertEqual(self.text("status"), "Finished: exit status 0.", f"run {run + 1}")
            if "gc" in self.browser.abilities:
                self.script("gc()")
            time.sleep(0.5)  # the worker's memory goes once it has been ended
            memory.append(self.browser.held_memory())
            whole.append(self.browser.memory())
        self.assertEqual(self.download("report-download").read_bytes(), EXAMPLE_OUTPUT)
        print(f"\n{self.engine}, twenty runs: what the browser holds after each, MiB: "
              f"{' '.join(f'{m / 2**20:.0f}' for m in memory)}; with the files it maps: "
              f"{' '.join(f'{m / 2**20:.0f}' for m in whole)}", file=sys.stderr, flush=True)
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
        self.assertEqual(self.report_shown(), EXAMPLE_OUTPUT)
        self.assertEqual(self.script("return document.getElementById('picture').width"), 800)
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
        self.assertEqual(self.report_shown(), EXAMPLE_OUTPUT)

    def test_a_link_carries_the_data_and_a_drop_replaces_it(self):
        self.open()
        self.set_data(MALFORMED)
        self.click("share")
        link = self.value("share-link")
        self.assertIn("#data=", link)
        self.browser.get("about:blank")
        self.browser.get(link)
        self.wait_for(self.page_ready, 30)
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

    # --- what the views show, read as a user moves them

    def picture_height(self):
        """The height of the picture in the viewer, as its place says it once drawn: "Rows a to b of N"."""
        self.wait_for(lambda: " of " in self.text("picture-place"), 30)
        return int(self.text("picture-place").rsplit(" of ", 1)[1].split(" ")[0].replace(",", ""))

    def view_rows(self, rows):
        """Makes the picture's view rows tall (CSS pixels, one a row), so that a read takes many rows."""
        self.script("document.getElementById('picture').style.height = arguments[0] + 'px'", rows)
        self.wait_for(lambda: self.script("return document.getElementById('picture').height") ==
                      min(rows, self.picture_height()), 10)

    def go_to_row(self, row):
        """The Go form of the picture, as a user fills it in: the view's top row, once every row of it is drawn."""
        self.script("document.getElementById('go-loop').value = ''; const box = document.getElementById('go-row');"
                    "box.value = String(arguments[0]); document.getElementById('go').requestSubmit();", row)
        top = min(row, self.picture_height() - self.script("return document.getElementById('picture').height"))
        self.wait_for(lambda: self.script("return document.getElementById('picture').dataset.shown") == str(top), 30)
        return top

    def canvas_rows(self, id="picture"):
        """A canvas of the page, read back: its width, height and RGB rows."""
        shown = self.script(
            "const c = document.getElementById(arguments[0]);"
            "if (!c.width || !c.height) return ['no picture on the page'];"
            "const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;"
            "let s = ''; for (let i = 0; i < d.length; i += 0x8000) s += String.fromCharCode(...d.subarray(i, i + 0x8000));"
            "return [c.width, c.height, btoa(s)];", id)
        if len(shown) == 1:
            self.fail(f"{self.engine}: {shown[0]}")
        width, height, rgba = shown
        rgba = bytearray(base64.b64decode(rgba))
        del rgba[3::4]
        rgb = bytes(rgba)
        return width, height, [rgb[y * width * 3:(y + 1) * width * 3] for y in range(height)]

    def picture_rows_shown(self, first, count, view=1024):
        """Rows [first, first + count) of the picture as its viewer shows them, the view moved there by the
        Go form, view rows at a time."""
        self.view_rows(view)
        rows = []
        while len(rows) < count:
            want = first + len(rows)
            top = self.go_to_row(want)
            shown = self.canvas_rows()[2]
            rows += shown[want - top:want - top + count - len(rows)]
        return rows

    def picture_shown(self):
        """Every row of a picture of a few thousand rows, as the viewer shows it."""
        return self.picture_rows_shown(0, self.picture_height())

    def report_place(self):
        """The report view's place, once it is drawn: (first, last, of all), the lines counted from 1."""
        self.wait_for(lambda: self.script("return document.getElementById('report-lines').dataset.shown") is not None, 30)
        words = self.text("report-place").replace(",", "").split()
        return int(words[1]), int(words[3]), int(words[5])

    def report_lines_shown(self, first, count, lines=400):
        """The report's lines [first, first + count), counted from 1, as its view shows them (each with its
        line feed), the view moved there as a user goes to a line: lines at a time."""
        self.script("document.getElementById('report-lines').style.height = arguments[0] * 1.4 + 'em'", lines)
        text = []
        while len(text) < count:
            want = first + len(text)
            # Going to line n shows the line above it first: line want + 1 shows from line want on.
            self.script("document.getElementById('search-kind').value = 'line';"
                        "document.getElementById('search-text').value = String(arguments[0]);"
                        "document.getElementById('search').requestSubmit();", min(want + 1, self.report_place()[2]))
            self.wait_for(lambda: self.script("return document.getElementById('report-lines').dataset.shown") is not None, 30)
            top = self.report_place()[0]
            shown = self.script("return [...document.getElementById('report-lines').children].map(e => e.textContent)")
            text += shown[want - top:want - top + count - len(text)]
            if want - top >= len(shown):
                self.fail(f"{self.engine}: line {want} is not in the report's view")
        return text

    def report_shown(self):
        """The whole report, as its view shows it, line after line: its bytes."""
        if not self.shown("report-viewer"):
            self.fail(f"{self.engine}: the report's view is not shown; the page says {self.text('status')!r}")
        return "".join(self.report_lines_shown(1, self.report_place()[2])).encode()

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
        self.assertEqual(self.report_shown(), EXAMPLE_OUTPUT)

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
        self.assertEqual(self.report_shown(), EXAMPLE_OUTPUT)

    def test_without_simd_the_page_names_the_browsers_that_serve_before_any_run(self):
        self.open(without=["simd"])
        self.assertIn("lacks WebAssembly's vector instructions (SIMD)", self.text("status"))
        self.assertIn("Firefox from 89 and Safari from 16.4", self.text("status"))
        self.assertFalse(self.enabled("run"))

    def test_without_offscreen_canvas_or_decompression_every_row_shows_as_ever(self):
        # The viewer draws rows that the worker computes: it needs neither.
        self.open(without=["OffscreenCanvas", "DecompressionStream"])
        self.open_file(bench_data("loops5005"))
        self.run_to_end()
        self.assertEqual(self.text("status"), "Finished: exit status 0.")
        native = self.native(bench_data("loops5005"))
        rows = Png(native.png).rows(range(4096))
        self.assert_same_pixels(self.picture_rows_shown(0, 4096), [rows[y] for y in range(4096)], "the top on screen differs")
        self.assertEqual(png_size(self.download("picture-download").read_bytes()), (800, 201140))
        self.assertEqual(self.download("report-download").read_bytes(), native.report.read_bytes())

    @time_limit(400)
    def test_without_a_private_file_system_the_whole_report_downloads_as_the_session_writes_it_again(self):
        # A small report is kept in memory and offered as it is; a larger one, not kept, is written again
        # by the session as the service worker serves its download.
        for without in (["opfs"], ["syncAccessHandle"], ["storage"]):
            with self.subTest(without=without):
                self.open(without=without)
                self.run_to_end()
                self.assertEqual(self.download("report-download").read_bytes(), EXAMPLE_OUTPUT)
        self.wait_for_service_worker()
        self.set_data(bench_data("report1000"))
        with self.browser.peak_memory() as memory:
            self.run_to_end(seconds=300)
        self.assertEqual(self.text("status"), "Finished: exit status 0.")
        self.assertIn("The whole report is not kept:", self.text("report-size"))
        self.assertIn("and a report of more than 32 MiB is not kept in memory", self.text("report-size"))
        self.assert_within("memory", memory.above, 300 * 2**20, "the run: the browser's peak above the start")
        native = self.native(bench_data("report1000")).report
        self.download_whole_report(native, self.stream_bound_mib(), "report1000 without a private file system")

    @time_limit(400)
    def test_a_report_too_large_to_store_downloads_as_the_session_writes_it_again(self):
        # The browser lets the page store 1 MiB (the hooks): the 392 MB report is never begun in its storage.
        self.open(without=["smallQuota"])
        self.wait_for_service_worker()
        self.set_data(bench_data("report1000"))
        self.run_to_end(seconds=300)
        self.assertEqual(self.text("status"), "Finished: exit status 0.")
        native = self.native(bench_data("report1000")).report
        if self.script("return !!navigator.storage?.getDirectory"):
            self.assertIn(f"The whole report is not kept: at {native.stat().st_size:,} bytes it is more than the "
                          "1,048,576 that the browser lets this page store.", self.text("report-size"))
        self.download_whole_report(native, self.stream_bound_mib(), "report1000 too large to store")

    @time_limit(400)
    def test_a_report_download_longer_than_a_service_worker_s_idle_time_comes_whole(self):
        # 374 chunks, each 100 ms late (the hooks): 40 s and more, past the 30 s after which a browser ends a
        # service worker that hears nothing (Firefox, which then saves what it got as if it were whole).
        self.open(without=["storage", "slowReport"])
        self.wait_for_service_worker()
        self.set_data(bench_data("report1000"))
        self.run_to_end(seconds=300)
        self.assertEqual(self.text("status"), "Finished: exit status 0.")
        native = self.native(bench_data("report1000")).report
        self.download_whole_report(native, self.stream_bound_mib(), "report1000 written 100 ms a chunk late")

    @time_limit(400)
    def test_without_a_private_file_system_graph_png_downloads_as_the_session_writes_it_again(self):
        # complete-200: 788,980 rows, 127 MB of graph.png that the page keeps nothing of but its size.
        self.open(without=["storage"])
        self.wait_for_service_worker()
        self.open_file(bench_data("complete200"))
        self.run_to_end(seconds=300)
        self.assertEqual(self.text("status"), "Finished: exit status 0.")
        href = self.attribute("picture-download", "href")
        self.assertRegex(href, r"/report-stream/[0-9a-f-]+/graph\.png$", "the link is no stream of the session's")
        self.assertIsNone(self.attribute("picture-download", "download"))
        want = wasm_program_png("complete200")
        self.assertIn(f"Download graph.png ({want.stat().st_size:,} bytes)", self.text("picture-download"))
        started = time.monotonic()
        with self.browser.peak_memory() as memory:
            saved = self.download("picture-download")
        seconds = time.monotonic() - started
        with open(saved, "rb") as file:
            self.assertEqual(png_size(file.read(24)), (800, 788980))
        self.assert_same_file(saved, want, "the saved graph.png differs from the WebAssembly program's")
        print(f"\n{self.engine}, complete200: {want.stat().st_size:,} bytes of graph.png downloaded in {seconds:.1f} s; "
              f"the browser's peak memory {memory.above / 2**20:.0f} MiB above the {memory.before / 2**20:.0f} MiB before",
              file=sys.stderr, flush=True)
        self.assert_within("memory", memory.above, self.stream_bound_mib() * 2**20,
                           "complete200's graph.png: the browser's peak above the start")
        # Its pixels are the native program's, whose batches of rows make other bytes.
        self.assert_same_pixels(Png(saved).top(4096), Png(native_of("complete200").png).top(4096), "the top differs")

    @time_limit(300)
    def test_a_graph_png_download_cut_off_fails_and_never_passes_for_the_whole_file(self):
        # loops5005's 33 MB, 100 ms a chunk late (the hooks): seconds of download, cut off on its way by
        # Clear or by the page's end.
        want = wasm_program_png("loops5005").read_bytes()
        for cut in ("the run's session was closed", "the page that wrote it was closed"):
            with self.subTest(cut):
                self.open(without=["storage", "slowPictureBytes"])
                self.wait_for_service_worker()
                self.open_file(bench_data("loops5005"))
                self.run_to_end()
                self.assertEqual(self.text("status"), "Finished: exit status 0.")
                self.assertIn("report-stream/", self.attribute("picture-download", "href"))
                self.browser.start_download("#picture-download")
                self.browser.wait_download_begun()
                time.sleep(1)
                self.cut_off_download(cut, want, "graph.png")

    @time_limit(300)
    def test_a_report_download_cut_off_fails_and_never_passes_for_the_whole_report(self):
        # 53 MB, more than is kept in memory; written again 100 ms a chunk late (the hooks), so that the
        # download lasts seconds, and is cut off on its way: its session closed by Clear, or its page closed.
        data = bench_data("report500")
        native = self.native(data).report.read_bytes()
        for cut in ("the run's session was closed", "the page that wrote it was closed"):
            with self.subTest(cut):
                self.open(without=["storage", "slowReport"])
                self.wait_for_service_worker()
                self.set_data(data)
                self.run_to_end()
                self.assertEqual(self.text("status"), "Finished: exit status 0.")
                self.browser.start_download("#report-download")
                self.wait_for(lambda: self.text("report-download-note").startswith("Writing report.txt for its download: "), 30)
                self.browser.wait_download_begun()
                self.cut_off_download(cut, native, "report")

    def test_a_full_storage_keeps_the_run_going_and_says_the_report_is_not_stored(self):
        self.open(without=["quota"])
        if not self.script("return !!navigator.storage?.getDirectory"):
            self.skipTest(f"{self.engine} has no private file system to fill")
        self.wait_for_service_worker()
        self.run_to_end()
        self.assertEqual(self.text("status"), "Finished: exit status 0.")
        self.assertIn("The whole report is not kept: the browser's storage for this page is full", self.text("report-size"))
        self.assertEqual(self.report_shown(), EXAMPLE_OUTPUT)
        self.assertEqual(self.download("report-download").read_bytes(), EXAMPLE_OUTPUT)
        native = self.native(EXAMPLE)
        self.assert_same_pixels(Png(self.download("picture-download")), Png(native.png))

    def test_without_service_workers_the_page_runs_as_ever(self):
        self.open(without=["serviceWorker"])
        self.run_to_end()
        self.assertEqual(self.download("report-download").read_bytes(), EXAMPLE_OUTPUT)

    def test_without_service_workers_or_a_picker_the_page_says_what_it_keeps_of_a_report(self):
        # 53 MB, more than is kept in memory, with no private file system: nothing can write it whole.
        self.open(without=["serviceWorker", "storage", "saveFilePicker"])
        self.set_data(bench_data("report500"))
        self.run_to_end()
        self.assertEqual(self.text("status"), "Finished: exit status 0.")
        self.assertIn("The whole report is not kept: this browser gives the page no private file system",
                      self.text("report-size"))
        self.assertIn("This browser gives the page neither a service worker to serve the report as a file nor a "
                      "save-file picker to write it to, so it cannot be downloaded whole here: the page keeps only its "
                      "first and last 64 KiB, and a report of up to 32 MiB whole in memory.", self.text("report-download-note"))
        self.assertFalse(self.shown("report-download"))
        self.assertFalse(self.shown("report-save"))
        self.snapshot("report-not-downloadable", at="report-heading")

    def picked_file_digests(self):
        """The SHA-256 of each 4 MiB of the file that the hooks' picker gave, as the page reads it back."""
        return self.browser.async_script(
            "const done = arguments[0]; (async () => {"
            "const file = await (await (await navigator.storage.getDirectory()).getFileHandle('saved-report.txt')).getFile();"
            "const digests = [];"
            "for (let at = 0; at < file.size; at += 4 << 20) {"
            "  const digest = await crypto.subtle.digest('SHA-256', await file.slice(at, at + (4 << 20)).arrayBuffer());"
            "  digests.push([...new Uint8Array(digest)].map((b) => b.toString(16).padStart(2, '0')).join(''));"
            "}"
            "return [file.size, digests]; })().then(done, (e) => done(String(e)));")

    def test_without_service_workers_the_whole_report_is_saved_through_the_picker(self):
        # No service worker and no report's file (no synchronous handles): the page writes the report into
        # the file that the picker gives, here one of the private file system (the hooks), 100 ms a chunk
        # late, so that Cancel can be pressed on the way.
        self.open(without=["serviceWorker", "syncAccessHandle", "savePicker", "slowReport"])
        if not self.script("return typeof showSaveFilePicker === 'function'"):
            self.skipTest(f"{self.engine} has no private file system of its own for the hooks' picker to give a file of")
        data = bench_data("report500")
        native = self.native(data).report.read_bytes()
        self.set_data(data)
        self.run_to_end()
        self.assertEqual(self.text("status"), "Finished: exit status 0.")
        self.assertFalse(self.shown("report-download"))
        self.assertEqual(self.text("report-save"), f"Save the whole report (report.txt, {len(native):,} bytes)…")
        self.click("report-save")
        self.wait_for(lambda: self.text("report-download-note").startswith("Saving report.txt: "), 10)
        self.assertTrue(self.shown("report-save-cancel"))
        self.snapshot("report-saving", at="report-heading")
        self.wait_for(lambda: self.text("report-download-note").startswith("Saved"), 60)
        self.assertEqual(self.text("report-download-note"), f"Saved the whole report: {len(native):,} bytes.")
        want = [hashlib.sha256(native[at:at + (4 << 20)]).hexdigest() for at in range(0, len(native), 4 << 20)]
        self.assertEqual(self.picked_file_digests(), [len(native), want])
        # Cancel on the way leaves the file as it was.
        self.click("report-save")
        self.wait_for(lambda: self.text("report-download-note").startswith("Saving report.txt: "), 10)
        self.click("report-save-cancel")
        self.wait_for(lambda: self.text("report-download-note").startswith("Saving was cancelled"), 10)
        self.assertFalse(self.shown("report-save-cancel"))
        self.assertTrue(self.enabled("report-save"))
        self.assertEqual(self.picked_file_digests(), [len(native), want])

    @time_limit(600)
    def test_two_tabs_running_at_once_each_get_their_whole_report(self):
        # Every write of a report's file takes 20 ms more (the hooks), so the first tab's 392 MB take seconds
        # to store: the second tab's whole run, its sweep of the files no tab holds included, falls inside.
        self.open(without=["slowReportFile"])
        if not self.script("return !!navigator.storage?.getDirectory"):
            self.skipTest(f"{self.engine} has no private file system: a report as long as this is not kept whole")
        self.set_data(bench_data("report1000"))
        first = self.browser.tab
        self.click("run")
        # Its file is open and being written before the second tab starts.
        self.wait_for(lambda: self.text("report-size").endswith(" bytes printed.") and self.text("report-size") != "0 bytes printed.", 60)
        second = self.browser.new_tab()
        self.open(without=["slowReportFile"])
        self.run_to_end()
        self.assertEqual(self.download("report-download").read_bytes(), EXAMPLE_OUTPUT)
        self.browser.switch_to(first)
        self.assertEqual(self.text("status"), "Running…", "the first tab's run ended before the second's: they did not overlap")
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
        # Each with the page's word on its diagnostic, where the text box cannot show what stopped the run.
        cases = {"a cut four-byte character": (b"1:2\n2:3\n3:1\n1,2,3,\xf0\x9f\x98\n", None),
                 "a carriage return": (b"1:2\r\n2:3\r\n3:1\r\n1,2,3\r\n", "a file saved on Windows"),
                 "a surrogate": (b"1:2\n2:3\n3:1\n# \xed\xa0\x80\n1,2,3\n", None),
                 "a byte-order mark": (b"\xef\xbb\xbf1:2\n2:3\n3:1\n1,2,3\n", "The field starts with a byte-order mark")}
        for name, (data, note) in cases.items():
            with self.subTest(name):
                self.open_file(data)
                self.run_to_end()
                native = self.native(data)
                self.assertEqual(self.text("status"),
                                 f"{'Finished' if native.status == 0 else 'Stopped'}: exit status {native.status}.")
                self.assertEqual(self.text("diagnostic"), native.err)
                if note:
                    self.assertIn(note, self.text("diagnostic-note"))
                    self.snapshot(f"diagnostic-note-{name.split()[-1]}")
                self.assertEqual(self.shown("diagnostic-note"), bool(note))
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
        self.assertEqual(self.report_shown(), report)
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

        site = self.copy_of_the_page()
        self.serve(site)
        self.open(without=[])
        self.wait_for(lambda: self.script("return !!navigator.serviceWorker.controller"), 10)
        old = self.update(site)
        # The open tab's next run is the old build's whole, from what the browser keeps of it, or it fails
        # and says to reload; it never loads the new build's files.
        self.run_to_end(seconds=30)
        status = self.text("status")
        if status == "Finished: exit status 0.":
            self.assertEqual(self.report_shown(), EXAMPLE_OUTPUT)
        else:
            self.assertIn("The run failed: loopgraph has been updated since this page was opened. Reload the page", status)
        self.assert_run_given_back()
        self.assertEqual(versions(), {old[2:]}, status)
        self.open(without=[])
        self.run_to_end()
        self.assertEqual(self.report_shown(), EXAMPLE_OUTPUT)
        self.assertEqual(versions(), {"next"})

    def test_a_cache_that_cannot_keep_a_copy_never_serves_a_stale_one(self):
        # The page changes on the server between two loads, so that a stale copy shows: the second load must
        # be the changed page, though its copy cannot be kept.
        site = self.copy_of_the_page()
        self.serve(site)
        self.open(without=["cachePut"])
        self.wait_for(lambda: self.script("return !!navigator.serviceWorker.controller"), 10)
        index = site / "index.html"
        index.write_text(index.read_text().replace("<h1>loopgraph</h1>", "<h1>loopgraph, changed</h1>", 1))
        self.open(without=["cachePut"])
        self.assertEqual(self.script("return document.querySelector('h1').textContent"), "loopgraph, changed")
        self.run_to_end()
        self.assertEqual(self.report_shown(), EXAMPLE_OUTPUT)

    def test_axe_finds_no_violation_before_or_after_a_run(self):
        self.open()
        for moment in ("before a run", "after a run"):
            violations, incomplete = axe_violations(self.browser)
            found = [(rule["id"], [node["target"] for node in rule["nodes"]]) for rule in violations]
            self.assertEqual(found, [], f"{self.engine}, {moment}: {found}")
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

    # --- the page's promises: updates, fallbacks and failures that must each say what happened

    def test_after_an_update_a_reload_loads_the_new_build_online_and_offline(self):
        # Files 100 days old, as a host that keeps their dates serves them: a browser may keep a file that
        # comes with no Cache-Control for a tenth of its age, ten days here, without asking again.
        hosts = {"the build's _headers": True, "a host that sends no Cache-Control": False}
        for host, ruled in hosts.items():
            with self.subTest(host):
                site = self.copy_of_the_page()
                long_ago = time.time() - 100 * 86400
                for path in [site, *site.rglob("*")]:
                    os.utime(path, (long_ago, long_ago))
                self.serve(site)
                if not ruled:
                    self.server.rules = [(pattern, [(name, value) for name, value in given if name != "Cache-Control"])
                                         for pattern, given in self.server.rules]
                self.open()
                self.wait_for(lambda: self.script("return !!navigator.serviceWorker.controller"), 10)
                old = self.update(site)
                # A new load (from elsewhere, not a reload, which asks again anyway) finds the new service
                # worker, whose copy must hold the new build's index.html, not the old one from the HTTP cache.
                self.browser.get("about:blank")
                self.open()
                self.wait_for(lambda: self.browser.async_script(
                    "caches.keys().then((names) => arguments[0](names.join()))") == "loopgraph v-next", 30)
                for page in ("./", "index.html"):
                    copy = self.browser.async_script(
                        "caches.open('loopgraph v-next').then((cache) => cache.match(arguments[0]))"
                        ".then((response) => response.text()).then(arguments[1], (e) => arguments[1](String(e)))", page)
                    self.assertIn('src="v-next/app.js"', copy, f"{host}: the new build's copy of {page} is the old page")
                    self.assertNotIn(old, copy)
                build = "return document.querySelector('script[type=module]').getAttribute('src')"
                self.browser.get("about:blank")
                self.open()
                self.assertEqual(self.script(build), "v-next/app.js", f"{host}: online, the page is the old build")
                self.server.stop()
                self.browser.get("about:blank")
                self.open()
                self.assertEqual(self.script(build), "v-next/app.js", f"{host}: offline, the page is the old build")
                self.run_to_end()
                self.assertEqual(self.text("status"), "Finished: exit status 0.", host)
                self.assertEqual(self.report_shown(), EXAMPLE_OUTPUT)

    def test_a_tab_left_open_across_an_update_says_to_reload(self):
        # No service worker: nothing but the tab itself has kept any of the old build.
        site = self.copy_of_the_page()
        self.serve(site)
        self.open(without=["serviceWorker"])
        self.update(site)
        self.run_to_end(seconds=30)
        self.assertEqual(self.text("status"), "The run failed: loopgraph has been updated since this page was "
                                              "opened. Reload the page to run the new version.")
        self.assert_run_given_back()
        self.snapshot("updated")
        self.open(without=["serviceWorker"])
        self.run_to_end()
        self.assertEqual(self.report_shown(), EXAMPLE_OUTPUT)

    def test_a_picture_that_the_page_cannot_draw_leaves_graph_png_offered_and_says_why(self):
        # A canvas that gives no context, as a browser does once its canvases have taken all it allows.
        self.open(without=["getContext"])
        self.open_file(bench_data("loops5005"))
        self.run_to_end()
        self.assertEqual(self.text("status"), "Finished: exit status 0.")
        self.assertIn("graph.png is 800 x 201,140 pixels, and this browser gave the page no canvas to draw it on; "
                      "the download holds it.", self.text("picture-size"))
        self.assertFalse(self.shown("picture-viewer"))
        self.snapshot("not-drawn", at="picture-heading")
        png = Png(self.download("picture-download"))
        self.assertEqual((png.width, png.height), (800, 201140))
        self.assert_same_pixels(png.top(4096), Png(self.native(bench_data("loops5005")).png).top(4096), "the top differs")

    def test_a_run_pressed_as_soon_as_the_page_allows_shows_only_its_own_picture(self):
        # The first run's rows are still being asked for when the second run starts: its session is closed,
        # and nothing of it reaches the page again.
        native = Png(self.native(EXAMPLE).png)
        self.open()
        self.open_file(bench_data("loops5005"))
        self.click("run")
        self.wait_for(lambda: self.enabled("run"), 120)
        self.set_data(EXAMPLE)
        self.run_to_end()
        time.sleep(1)
        self.assertEqual(self.text("status"), "Finished: exit status 0.")
        self.assertIn("graph.png is 800 x 1,060 pixels", self.text("picture-size"))
        png = Png(self.download("picture-download"))
        self.assertEqual((png.width, png.height), (800, 1060), "the download is another run's graph.png")
        self.assert_same_pixels(png, native, "the download differs")
        self.assertEqual(self.picture_height(), 1060)
        self.assert_same_pixels(self.picture_shown(), native, "the picture on screen differs")

    def test_a_file_that_cannot_be_read_says_so_and_never_runs_the_data_before_it(self):
        self.open(without=["fileRead"])
        self.open_file(MALFORMED)
        self.open_file(EXAMPLE, name="unreadable.txt", wait=False)
        self.wait_for(lambda: "unreadable.txt could not be read (NotReadableError" in self.text("data-note"), 10)
        self.assertEqual(self.value("data"), "")
        self.snapshot("unreadable")
        self.run_to_end(seconds=30)
        self.assertIn("The run failed: unreadable.txt could not be read (NotReadableError", self.text("status"))
        self.assertEqual(self.text("report-head"), "", "the data before the unreadable file ran")
        self.assert_run_given_back()
        # A file that can be read runs, its bytes handed to the worker rather than copied.
        self.open_file(EXAMPLE)
        self.run_to_end()
        self.assertEqual(self.text("status"), "Finished: exit status 0.")
        self.assertEqual(self.download("report-download").read_bytes(), EXAMPLE_OUTPUT)
        self.assertTrue(any(len(EXAMPLE) in event["transferred"] for event in self.hook_events("posted")),
                        "the file's bytes were copied to the worker")

    def test_a_file_changed_after_it_was_picked_runs_as_it_now_is_or_says_why_not(self):
        self.open()
        path = self.open_file(EXAMPLE)
        path.write_bytes(MALFORMED)
        later = time.time() + 10
        os.utime(path, (later, later))
        self.run_to_end(seconds=30)
        status = self.text("status")
        print(f"\n{self.engine}: a file changed after it was picked: {status}", file=sys.stderr, flush=True)
        if status.startswith("The run failed"):
            self.assertIn("Data.txt could not be read", status)
            self.assertEqual(self.text("report-head"), "")
        else:
            self.assertEqual(status, "Stopped: exit status 101.")
            self.assertEqual(self.value("data").encode(), MALFORMED)
            self.assertEqual(self.text("data-note"), "Data.txt has changed since it was opened: this run reads it as it is now.")

    def test_typing_in_the_box_makes_its_text_the_data_and_the_note_says_so(self):
        self.open()
        self.open_file(b"1:2\r\n2:3\r\n3:1\r\n1,2,3\r\n")  # runs as its bytes: stopped by the carriage returns
        self.run_to_end()
        self.assertEqual(self.text("status"), "Stopped: exit status 101.")
        self.script("const box = document.getElementById('data'); box.focus();"
                    "box.setSelectionRange(box.value.length, box.value.length);")
        self.browser.keys("Enter")
        self.wait_for(lambda: self.text("data-note").startswith("The box's text is the data now"), 10)
        self.assertEqual(self.text("data-note"), "The box's text is the data now, in place of the bytes of Data.txt.")
        self.run_to_end()
        self.assertEqual(self.text("status"), "Finished: exit status 0.")

    def test_a_program_served_as_another_type_is_compiled_from_its_bytes(self):
        self.open(without=["wasmType"])
        served = self.browser.async_script(
            "fetch(arguments[0]).then((r) => arguments[1](r.headers.get('Content-Type')))",
            self.server.asset("loopgraph-web.wasm", ["wasmType"]))
        self.assertEqual(served, "application/octet-stream")
        self.assertEqual(self.text("status"), "Press Run to start.")
        self.run_to_end()
        self.assertEqual(self.text("status"), "Finished: exit status 0.")
        self.assertEqual(self.download("report-download").read_bytes(), EXAMPLE_OUTPUT)

    def test_without_the_worked_example_the_page_is_ready_and_says_why(self):
        for fault, cause in {"exampleMissing": "HTTP 404", "exampleUnreachable": "NetworkError"}.items():
            with self.subTest(fault):
                self.open(without=[fault])
                self.assertEqual(self.value("data"), "")
                self.assertIn(f"The worked example could not be loaded ({cause}", self.text("data-note"))
                self.assertTrue(self.enabled("run"))
                self.snapshot(f"no-example-{fault}")
                self.set_data(EXAMPLE)
                self.run_to_end()
                self.assertEqual(self.download("report-download").read_bytes(), EXAMPLE_OUTPUT)

    def test_without_module_workers_the_page_names_the_browsers_that_serve_before_any_run(self):
        self.open(without=["moduleWorker"])
        self.assertFalse(self.hook_events("loaded", "page")[0]["features"]["moduleWorker"])
        self.assertIn("its workers cannot load JavaScript modules", self.text("status"))
        self.assertIn("Firefox from 114 and Safari from 15", self.text("status"))
        self.assertFalse(self.enabled("run"))
        self.snapshot("no-module-workers")

    def test_a_refused_lock_keeps_the_report_in_memory_and_the_run_whole(self):
        self.open(without=["locksRequest"])
        if not self.script("return !!navigator.storage?.getDirectory"):
            self.skipTest(f"{self.engine} has no private file system, and so asks for no lock")
        for run in range(2):
            self.run_to_end(seconds=30)
            self.assertEqual(self.text("status"), "Finished: exit status 0.", f"run {run + 1}")
            self.assertEqual(self.download("report-download").read_bytes(), EXAMPLE_OUTPUT)

    def test_a_report_file_that_cannot_be_closed_loses_only_the_file(self):
        self.open(without=["reportFlush"])
        if not self.script("return !!navigator.storage?.getDirectory"):
            self.skipTest(f"{self.engine} has no private file system whose file could fail")
        self.wait_for_service_worker()
        self.run_to_end(seconds=30)
        self.assertEqual(self.text("status"), "Finished: exit status 0.")
        self.assertIn("The whole report is not kept: storing its end in the browser's storage failed (UnknownError)",
                      self.text("report-size"))
        self.assertEqual(self.report_shown(), EXAMPLE_OUTPUT)
        # The session writes it again for its download.
        self.assertIn("report-stream/", self.attribute("report-download", "href"))
        self.assertEqual(self.download("report-download").read_bytes(), EXAMPLE_OUTPUT)
        self.assert_same_pixels(Png(self.download("picture-download")), Png(self.native(EXAMPLE).png))

    def test_without_web_locks_no_file_of_a_run_is_left_behind(self):
        self.open(without=["locks"])
        if not self.script("return !!navigator.storage?.getDirectory"):
            self.skipTest(f"{self.engine} has no private file system to leave files in")
        for load in range(2):
            self.open(without=["locks"])
            self.run_to_end()
            self.assertEqual(self.download("report-download").read_bytes(), EXAMPLE_OUTPUT)
        left = self.browser.async_script(
            "const done = arguments[0]; (async () => { const names = [];"
            "for await (const name of (await navigator.storage.getDirectory()).keys()) names.push(name);"
            "return names; })().then(done, (e) => done([String(e)]));")
        self.assertEqual([name for name in left if name.startswith(("report-", "graph-"))], [])

    def test_the_licences_open_as_text(self):
        self.open()
        links = self.script("return [...document.querySelectorAll('footer a')].map((a) => a.href)")
        self.assertEqual(len(links), 5)
        served = self.browser.async_script(
            "Promise.all(arguments[0].map((url) => fetch(url).then((r) => [r.status, r.headers.get('Content-Type')])))"
            ".then(arguments[1], (e) => arguments[1](String(e)))", links)
        for link, (status, kind) in zip(links, served):
            self.assertEqual((status, kind), (200, "text/plain; charset=utf-8"), link)
        # Followed as a user does: the browser shows the text, read as UTF-8 (FreeType's names non-ASCII ones).
        for link in (links[0], next(link for link in links if "freetype" in link)):
            self.browser.get(link)
            shown = self.script("return [document.contentType, document.characterSet, document.body.textContent]")
            self.assertEqual(shown[:2], ["text/plain", "UTF-8"], link)
            text = (PAGE / urllib.parse.urlsplit(link).path.lstrip("/")).read_text()
            self.assertTrue(shown[2].strip() == text.strip(), f"{link} shows other text than the file's")

    # --- the machinery: features taken away before the page's scripts run

    def test_the_hooks_take_features_away_in_the_page_and_in_its_workers(self):
        # Without SIMD the page never gets ready; its worker is started here, as the page would. Without
        # module workers it would start as a classic one, where the hooks' import cannot run (the page's own
        # test of it is test_without_module_workers_...).
        everything = [name for name in FEATURES if name != "moduleWorker"]
        self.open(without=everything, ready=False)
        self.script("new Worker(arguments[0], { type: 'module' })", self.server.asset("worker.js", everything))
        loaded = self.wait_for(lambda: {e["realm"]: e["features"] for e in self.hook_events("loaded")}
                               if len(self.hook_events("loaded")) == 2 else None, 30)
        for realm in ("page", "worker"):
            self.assertEqual({name for name, has in loaded[realm].items() if has and name != "moduleWorker"}, set(), realm)
        refused = self.browser.async_script(
            "const done = arguments[1], wasm = fetch(arguments[0]);"
            "WebAssembly.compileStreaming(wasm).then(() => done('compiled'), (e) => done(e.constructor.name));",
            self.server.asset("loopgraph-web.wasm", everything))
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

    # --- the views after a run, as a user moves them, against the native program's files

    def wait_shown(self, id, top, seconds=30):
        """Waits until the view of id (the picture's canvas, or the report's lines) has every row or line in
        view drawn from top on (top counted from 0)."""
        self.wait_for(lambda: self.attribute(id, "data-shown") == str(top), seconds)

    def moved_to(self, id, before, seconds=30):
        """The top of the view of id once it stands drawn elsewhere than before."""
        def top():
            shown = self.attribute(id, "data-shown")
            return shown is not None and shown != str(before) and int(shown) + 1
        return self.wait_for(top, seconds) - 1

    def report_view_lines(self):
        """The lines in the report's view, each with its line feed, and the one marked, if any (from 0)."""
        return self.script("const spans = [...document.getElementById('report-lines').children];"
                           "return [spans.map((e) => e.textContent), spans.findIndex((e) => e.classList.contains('match'))]")

    def search_for(self, kind, text, direction=1):
        """The search form as a user fills it in, Next (1) or Previous (-1) pressed: what it says once the
        search is over."""
        self.script("const kind = document.getElementById('search-kind');"
                    "if (kind.value !== arguments[0]) { kind.value = arguments[0]; kind.dispatchEvent(new Event('change')); }"
                    "const box = document.getElementById('search-text');"
                    "if (box.value !== arguments[1]) { box.value = arguments[1]; box.dispatchEvent(new Event('input')); }"
                    "document.getElementById('search-result').textContent = '';", kind, text)
        self.click("search-next" if direction > 0 else "search-previous")
        return self.wait_for(lambda: (said := self.text("search-result")) not in ("", "Searching…") and said, 30)

    def test_the_picture_shows_graph_png_s_rows_wherever_the_form_the_keys_or_the_overview_take_it(self):
        self.open()
        self.open_file(bench_data("complete200"))
        self.run_to_end()
        self.assertEqual(self.text("status"), "Finished: exit status 0.")
        native = Png(native_of("complete200").png)
        height = self.picture_height()
        self.assertEqual((native.width, native.height, height), (800, 788_980, 788_980))
        # 300 rows a view, so that views straddle the bands of 256 rows that the page asks for.
        self.view_rows(300)
        rows = 300
        shown = []  # (how the view got there, its top row, the rows it shows)

        def keep(how, top):
            width, count, pixels = self.canvas_rows()
            self.assertEqual((width, count), (800, rows), how)
            self.assertEqual(self.text("picture-place"), f"Rows {top:,} to {top + rows - 1:,} of 788,980 (counted from 0 at "
                                                         "the top)", how)
            shown.append((how, top, pixels))

        # The Go form: the first row and the last, the bands' and the chart's edges, and places far apart. A
        # row past the last view's top shows that view.
        places = [0, 1, 255, 256, 257, 511, 799, 800, 829, 830, 1000, 40_000, 123_456, 262_143, 262_144, 394_490,
                  500_001, 654_321, 700_000, 788_000, height - rows, height - 1]
        places += [(7919 * k * k + 104_729 * k) % height for k in range(1, 12)]
        for row in places:
            keep(f"Go to row {row}", self.go_to_row(row))
        # The keyboard, on the canvas: a step of 40 rows, a view less a step, both ends.
        self.script("document.getElementById('picture').focus()")
        top = self.go_to_row(400_000)
        moves = {"PageDown": rows - 40, "ArrowDown": 40, "PageUp": 40 - rows, "ArrowUp": -40}
        for key in ["PageDown"] * 3 + ["ArrowDown"] * 2 + ["PageUp", "ArrowUp", "ArrowUp", "End", "ArrowUp", "PageUp",
                                                         "Home", "ArrowDown", "PageDown", "PageUp", "ArrowUp"]:
            top = {"Home": 0, "End": height - rows}.get(key, min(height - rows, max(0, top + moves.get(key, 0))))
            self.browser.keys(key)
            self.wait_shown("picture", top)
            keep(f"{key} to row {top}", top)
        # The overview: a click at a point goes to the row that the point stands for, in the middle of the view.
        # The point is the one that the page heard, where the overview stood then. The list of the loop lines
        # in view, below the picture, changes its length as the view moves (none beside the chart); room
        # below the page keeps its scroll from being clamped meanwhile, which moved the overview under the
        # pointer by 190 pixels between the driver's finding it and its click.
        self.script("document.body.style.paddingBottom = '200vh';"
                    "window.pressed = []; document.getElementById('picture-overview').addEventListener('pointerdown', (e) => {"
                    "  const box = e.target.getBoundingClientRect(); pressed.push((e.clientY - box.top) / box.height); })")
        box = self.script("return document.getElementById('picture-overview').getBoundingClientRect().height")
        for fraction in (0.5, 0.02, 0.9, 0.25, 0.995, 0.6, 0.005, 0.75, 0.4):
            self.browser.click_at("#picture-overview", 0, (fraction - 0.5) * box)
            top = self.moved_to("picture", top)
            at = self.script("return pressed.pop()")
            self.assertLess(abs(at - fraction), 0.02, "the click missed its place on the overview")
            wanted = min(height - rows, max(0, round(at * height - rows / 2)))
            self.assertLessEqual(abs(top - wanted), 1, f"a click at {at:.1%} of the overview")
            keep(f"a click at {at:.1%} of the overview, to row {top}", top)
        self.assertGreaterEqual(len(shown), 50)
        self.assertTrue(any(top == 0 for _, top, _ in shown) and any(top + rows == height for _, top, _ in shown))
        # One pass of the native picture's decoder over every row that any view showed.
        wanted = native.rows({top + y for _, top, _ in shown for y in range(rows)})
        differences = [f"{how}: {where}" for how, top, pixels in shown
                       if (where := first_difference(pixels, [wanted[top + y] for y in range(rows)]))]
        if differences:
            self.fail(f"{self.engine}: {len(differences)} of {len(shown)} views differ from graph.png; "
                      + "; ".join(differences[:3]))

    @time_limit(400)
    def test_the_report_shows_the_native_report_s_lines_wherever_the_searches_or_the_keys_take_it(self):
        self.open()
        self.set_data(bench_data("report1000"))
        self.run_to_end(seconds=300)
        self.assertEqual(self.text("status"), "Finished: exit status 0.")
        native = ReportLines(native_of("report1000").report)
        first, rows, lines = self.report_place()
        self.assertEqual((first, lines), (1, native.count))
        candidates = (lines - 5 - 5) // 3  # the report's five good loops, and its five lines of its own
        self.assertIn(f"Tested {candidates:,} candidate loops: 5 are good loops", self.text("summary"))
        shown = []  # (how the view got there, its top line from 1, the lines it shows)

        def keep(how, mark=None):
            """The view as it stands once drawn: its top line, from 1. Its height follows the room the page
            gives it, which a horizontal scroll bar, there only beside long lines, takes a line of."""
            top = int(self.wait_for(lambda: self.attribute("report-lines", "data-shown"), 30)) + 1
            view, marked = self.report_view_lines()
            self.assertEqual(self.text("report-place"), f"Lines {top:,} to {top + len(view) - 1:,} of {lines:,}", how)
            if mark is not None:
                self.assertEqual(top + marked, mark, f"{how}: the line marked")
            shown.append((how, top, view))
            return top, len(view)

        # A line shows from the line above it on, itself marked; candidate k from the line above its header on,
        # its header marked; either as near as the report's end allows. Both ends, and places far apart.
        for line in [1, 2, 3, 4, 64, 65, 1000, 123_457, 400_000, 777_777, 1_000_001, 1_495_000, lines - rows,
                     lines - 1, lines] + [(1_299_709 * k) % lines + 1 for k in range(1, 11)]:
            self.assertEqual(self.search_for("line", str(line)), f"Line {line:,}.")
            top, count = keep(f"line {line}", mark=line)
            self.assertTrue(top == max(1, line - 1) or top + count - 1 == lines, f"line {line} shows from line {top} on")
        for k in [1, 2, 22, 4_096, 100_000, 333_333, 498_000, candidates - 1, candidates] + \
                 [(104_729 * j) % candidates + 1 for j in range(1, 8)]:
            self.assertEqual(self.search_for("candidate", str(k)), f"Candidate {k:,}, line {3 * k - 1:,}.")
            top, count = keep(f"candidate {k}", mark=3 * k - 1)
            self.assertTrue(top == 3 * k - 2 or top + count - 1 == lines, f"candidate {k} shows from line {top} on")
            self.assertTrue(shown[-1][2][3 * k - 1 - top].startswith("Testing Path: "), f"candidate {k}'s header")
        # The keyboard, on the report: a line, a view less a line, both ends.
        self.script("document.getElementById('report-lines').focus()")
        for key in ["PageDown", "PageDown", "ArrowDown", "ArrowUp", "ArrowUp", "PageUp", "End", "ArrowUp", "PageUp",
                    "Home", "ArrowDown", "PageDown"]:
            move = {"PageDown": count - 1, "ArrowDown": 1, "PageUp": 1 - count, "ArrowUp": -1}.get(key, 0)
            top = {"Home": 1, "End": lines - count + 1}.get(key, min(lines - count + 1, max(1, top + move)))
            self.browser.keys(key)
            self.wait_shown("report-lines", top - 1)
            top, count = keep(f"{key} to line {top}")
        self.assertGreaterEqual(len(shown), 50)
        differences = []
        for how, top, view in shown:
            want = native.lines(top, len(view))
            if view != want:
                at = next((i for i, (a, b) in enumerate(zip(view, want)) if a != b), min(len(view), len(want)))
                differences.append(f"{how}: line {top + at:,} is {brief(view[at:at + 1], 80)}, not {brief(want[at:at + 1], 80)}")
        if differences:
            self.fail(f"{self.engine}: {len(differences)} of {len(shown)} views differ from the report; "
                      + "; ".join(differences[:3]))

    def test_a_search_counts_and_steps_through_what_holds_an_id_and_says_what_is_out_of_range(self):
        native = self.native(LOOPS)
        report = native.report.read_text()
        candidates = candidates_of(report)
        self.open()
        self.set_data(LOOPS)
        self.run_to_end()
        _, rows, lines = self.report_place()
        last = lines - rows  # the view's last top line, from 0
        count = len(candidates)
        self.assertIn(f"Tested {count} candidate loops: 5 are good loops", self.text("summary"))
        # An id in every loop, recurring in the path; the first; one in some loops; one in no candidate, but in
        # the table; one in neither; the largest id there is.
        for id in ("2", "1", "4", "7", "99", "18446744073709551615", ""):
            for kind in (("loops",) if id == "" else ("id-candidates", "id-loops")):
                with self.subTest(kind=kind, id=id):
                    holds = [k for k, (ids, good) in enumerate(candidates)
                             if (id in ids or kind == "loops") and (good or kind == "id-candidates")]
                    what = {"id-candidates": f"candidate that holds {id}", "id-loops": f"good loop that holds {id}",
                            "loops": "good loop"}[kind]
                    total = ("5 good loops in all" if kind == "loops" else
                             f"{sum(id in ids for ids, _ in candidates)} candidates and "
                             f"{sum(id in ids and good for ids, good in candidates)} good loops hold {id}")
                    # From the report's top, Next to the last match and past it, then Previous back.
                    self.script("document.getElementById('report-lines').focus()")
                    self.browser.keys("Home")
                    self.wait_shown("report-lines", 0)
                    steps = [(1, k) for k in holds] + [(1, None)] + [(-1, k) for k in reversed(holds[:-1])] + [(-1, None)]
                    for direction, k in steps:
                        said = self.search_for(kind, id, direction)
                        way = "next" if direction > 0 else "previous"
                        if k is None:
                            self.assertEqual(said, f"No {'further' if direction > 0 else 'earlier'} {what}: {total}.")
                            continue
                        self.assertEqual(said, f"Candidate {k + 1}, line {3 * k + 2}, is the {way} {what}; {total}.")
                        self.wait_shown("report-lines", min(last, 3 * k))
                        view, marked = self.report_view_lines()
                        self.assertEqual(view[marked], report.split("\n")[3 * k + 1] + "\n", f"candidate {k + 1}")
        # A search afresh goes from the first candidate whose header is in view: Next from it on, Previous
        # from the one before it back. A candidate search shows the line above the candidate's header too.
        for k in (8, 13):
            for direction, found in ((1, k), (-1, k - 1)):
                self.assertEqual(self.search_for("candidate", str(k + 1)), f"Candidate {k + 1}, line {3 * k + 2}.")
                self.wait_shown("report-lines", 3 * k)
                way = "next" if direction > 0 else "previous"
                self.assertEqual(self.search_for("id-candidates", "2", direction),
                                 f"Candidate {found + 1}, line {3 * found + 2}, is the {way} candidate that holds 2; "
                                 f"{count} candidates and 5 good loops hold 2.")
        # What is not an id, or a number out of range, says so, and the view stays.
        for kind, text, said in [
                ("id-candidates", "x2", "Give an id: plain digits, 0 to 18446744073709551615."),
                ("id-loops", "18446744073709551616", "Give an id: plain digits, 0 to 18446744073709551615."),
                ("id-candidates", "", "Give an id: plain digits, 0 to 18446744073709551615."),
                ("candidate", "0", f"There is no candidate 0: the report has candidates 1 to {count}."),
                ("candidate", str(count + 1), f"There is no candidate {count + 1}: the report has candidates 1 to {count}."),
                ("candidate", "", f"There is no candidate of that number: the report has candidates 1 to {count}."),
                ("line", "0", f"There is no line 0: the report has lines 1 to {lines}."),
                ("line", str(lines + 1), f"There is no line {lines + 1}: the report has lines 1 to {lines}."),
                ("line", "-3", f"There is no line -3: the report has lines 1 to {lines}.")]:
            with self.subTest(kind=kind, text=text):
                place = self.report_place()
                self.assertEqual(self.search_for(kind, text), said)
                self.assertEqual(self.report_place(), place)
        # A search whose answer is late (the hooks hold every answer of the session back 2 s) offers Cancel;
        # once cancelled, its answer moves nothing, and the next search goes through.
        self.open(without=["slowAnswers"])
        self.set_data(LOOPS)
        self.run_to_end()
        self.report_place()
        self.script("document.getElementById('search-kind').value = 'id-candidates';"
                    "document.getElementById('search-text').value = '4';")
        self.click("search-next")
        self.wait_for(lambda: self.shown("search-cancel"), 10)
        self.assertEqual(self.text("search-result"), "Searching…")
        self.click("search-cancel")
        self.assertEqual(self.text("search-result"), "The search was cancelled.")
        self.assertFalse(self.shown("search-cancel"))
        place, address = self.text("report-place"), self.script("return location.hash")
        time.sleep(3)
        self.assertEqual((self.text("search-result"), self.text("report-place"), self.script("return location.hash")),
                         ("The search was cancelled.", place, address), "a cancelled search moved the view")
        first = next(k for k, (ids, _) in enumerate(candidates) if "4" in ids)
        self.assertTrue(self.search_for("id-candidates", "4").startswith(f"Candidate {first + 1}, line {3 * first + 2}, is "
                                                                          "the next candidate that holds 4"))
        self.assertEqual(self.hook_events("error") + self.hook_events("unhandledrejection"), [])

    def test_one_loop_shows_alone_in_its_colours_from_its_number_the_loop_list_or_the_report(self):
        native = self.native(LOOPS)
        report = native.report.read_text()
        candidates = candidates_of(report)
        loops = [ids for ids, good in candidates if good]
        listed = re.findall(r"^ • Loop \((.*)\) is a cycle$", report, re.M)
        self.assertEqual([", ".join(ids) for ids in loops], listed)
        graph = Png(native.png)
        chart = graph.top(980)
        colour = lambda rows, pixel: tuple(rows[pixel[1]][3 * pixel[0]:3 * pixel[0] + 3])
        table = [line.split(":")[0] for line in LOOPS.decode().splitlines() if ":" in line]
        pixels = chart_pixels(table)
        links = {frozenset((line.split(":")[0], to)) for line in LOOPS.decode().splitlines() if ":" in line
                 for to in line.split(":")[1].split(",")}
        lines = [tuple(pixels[id] for id in link) for link in links]
        probe = {link: line_probe(*(pixels[id] for id in link), pixels.values(), lines) for link in links}
        edges = lambda ids: [frozenset(pair) for pair in zip(ids, ids[1:])]
        # What graph.png shows of each: a node in no loop and a link in no loop, in the plain marks' colour; the
        # discs of the last loop to hold a node, in that loop's colour; the segments that no later loop covers,
        # in the colour of their place in their loop.
        plain_disc = colour(chart, disc_probe(pixels["7"]))
        plain_link = colour(chart, probe[frozenset(("7", "1"))])
        disc_of, segment_at = {}, {}
        for i, ids in enumerate(loops):
            for id in ids:
                if not any(id in later for later in loops[i + 1:]):
                    disc_of[i] = colour(chart, disc_probe(pixels[id]))
            for j, edge in enumerate(edges(ids)):
                if not any(edge in edges(later) for later in loops[i + 1:]):
                    segment_at[j] = colour(chart, probe[edge])
        self.open()
        self.set_data(LOOPS)
        self.run_to_end()
        self.picture_height()

        def check(i, how):
            self.wait_for(lambda: self.text("loop-ids").startswith(f"Loop {i + 1} of 5"), 30)
            k = [k for k, (_, good) in enumerate(candidates) if good][i]
            self.assertEqual(self.text("loop-ids"), f"Loop {i + 1} of 5, candidate {k + 1}: {', '.join(loops[i])}", how)
            self.assertEqual(self.script("return location.hash"), f"#loop={i + 1}", how)
            width, height, full = self.canvas_rows("loop-full")
            self.assertEqual(width, 800)
            self.assertGreaterEqual(height, 800, "the chart's rows, at least")
            self.assert_same_pixels(full, chart[:height], f"{how}: every loop's chart")
            _, _, alone = self.canvas_rows("loop-alone")
            seen = lambda pixel: colour(alone, pixel)
            for id in table:
                want = disc_of[i] if id in loops[i] else plain_disc
                self.assertEqual(seen(disc_probe(pixels[id])), want, f"{how}: the disc of node {id}")
            for link in links:
                at = [j for j, edge in enumerate(edges(loops[i])) if edge == link]
                want = segment_at[at[-1]] if at else plain_link
                self.assertEqual(seen(probe[link]), want, f"{how}: the line between nodes {' and '.join(sorted(link))}")
            saved = self.download("loop-download")
            self.assertEqual(saved.name, f"loop-{i + 1}.png")
            png = Png(saved)
            self.assertEqual((png.width, png.height), (800, 980))
            self.assert_same_pixels(png.top(height), alone, f"{how}: the download against the canvas")

        # Every loop checked is the last to hold one of its nodes, so graph.png shows its colour there.
        self.assertEqual(set(disc_of), {0, 2, 4})
        # By its number, in the Go form.
        self.script("document.getElementById('go-row').value = ''; document.getElementById('go-loop').value = '5';"
                    "document.getElementById('go').requestSubmit();")
        check(4, "loop 5 by its number")
        # From the loop list beside the picture, once the view stands at the list.
        self.go_to_row(800)
        self.wait_for(lambda: self.script("return document.querySelectorAll('#picture-text button').length") == 5, 10)
        at = self.script("return [...document.querySelectorAll('#picture-text li')].findIndex((li) => li.textContent.includes('(1, 2, 3, 1)'))")
        self.browser.click(f"#picture-text li:nth-child({at + 1}) button")
        check(0, "loop 1 from the loop list")
        # From the report: a click on its verdict's line.
        k = [k for k, (_, good) in enumerate(candidates) if good][2]
        self.search_for("candidate", str(k + 1))
        self.wait_shown("report-lines", 3 * k)
        # The view's first line is the one above candidate k's header, the third its verdict.
        self.browser.click("#report-lines span:nth-child(3)")
        check(2, "loop 3 from its line in the report")

    def test_the_place_is_in_the_address_and_an_address_with_a_place_opens_there(self):
        native = self.native(LOOPS)
        report = native.report.read_text().splitlines(True)
        self.open(without=[])
        self.set_data(LOOPS)
        self.run_to_end()
        self.picture_height()
        _, rows, lines = self.report_place()
        last_line = lines - rows  # the report view's last top line, from 0
        address = lambda: self.script("return location.hash")

        def report_at(candidate):
            """The report's view shows the candidate (from 1) from the line above its header on, or as near as
            its end allows, the header marked."""
            self.wait_shown("report-lines", min(last_line, 3 * candidate - 3))
            view, marked = self.report_view_lines()
            self.assertEqual(self.report_place()[0] + marked, 3 * candidate - 1, f"candidate {candidate}'s header is not marked")
            self.assertEqual(view[marked], report[3 * candidate - 2])

        # The views write their place as they move: the picture its top row, the report its candidate, the
        # Go form's loop its number.
        self.go_to_row(300)
        self.wait_for(lambda: address() == "#row=300", 10)
        # The view's height stands once it is drawn: the last top row is the picture's height less it.
        last_row = self.picture_height() - self.script("return document.getElementById('picture').height")
        self.script("document.getElementById('picture').focus()")
        self.browser.keys("End")
        self.wait_for(lambda: address() == f"#row={last_row}", 10)
        self.search_for("candidate", "7")
        self.wait_for(lambda: address() == "#candidate=7", 10)
        self.script("document.getElementById('report-lines').focus()")
        self.browser.keys("PageDown")
        self.wait_shown("report-lines", min(last_line, 18 + rows - 1))
        self.wait_for(lambda: address() == f"#candidate={(min(last_line, 18 + rows - 1) - 1) // 3 + 1}", 10)
        self.script("document.getElementById('go-row').value = ''; document.getElementById('go-loop').value = '3';"
                    "document.getElementById('go').requestSubmit();")
        self.wait_for(lambda: address() == "#loop=3", 10)
        # An address edited as a user edits it moves the view there; one whose place is not in the run is
        # clamped to the picture, or else changes nothing.
        moves = {"#row=120": lambda: self.wait_shown("picture", 120),
                 "#candidate=5": lambda: report_at(5),
                 "#loop=2": lambda: self.wait_for(lambda: self.text("loop-ids").startswith("Loop 2 of 5,"), 10),
                 "#row=999999": lambda: self.wait_shown("picture", last_row),
                 "#candidate=21": lambda: report_at(21),
                 "#row=0": lambda: self.wait_shown("picture", 0)}
        for hash in [*moves, "#candidate=22", "#loop=6", "#loop=0", "#row=abc", "#row=-5"]:
            with self.subTest(hash):
                before = (self.attribute("picture", "data-shown"), self.report_place(), self.text("loop-ids"))
                self.script("location.hash = arguments[0]", hash)
                if hash in moves:
                    moves[hash]()
                else:
                    time.sleep(0.5)
                    self.assertEqual((self.attribute("picture", "data-shown"), self.report_place(), self.text("loop-ids")),
                                     before, f"{hash} moved a view")
                self.assertEqual(self.text("status"), "Finished: exit status 0.")
        # Searches one after another, more than a browser lets the address change in 10 s (WebKit throws past
        # 100, Chromium leaves the address alone past 200): each goes, and the address catches up with the last.
        said = self.script("const box = document.getElementById('search-text');"
                           "document.getElementById('search-kind').value = 'candidate';"
                           "for (let i = 0; i < 250; i++) { box.value = String(i % 21 + 1); document.getElementById('search').requestSubmit(); }"
                           "return document.getElementById('search-result').textContent")
        self.assertEqual(said, "Candidate 19, line 56.")
        report_at(19)
        self.wait_for(lambda: address() == "#candidate=19", 15)
        # A link made at a place carries the data and the place: opened, it runs the data and shows that place.
        self.go_to_row(222)
        self.wait_for(lambda: address() == "#row=222", 10)
        self.click("share")
        link = self.value("share-link")
        self.assertTrue(link.endswith("&row=222"), link)
        opened = {"row=222": lambda: self.wait_shown("picture", 222),
                  "candidate=9": lambda: report_at(9),
                  "loop=4": lambda: self.wait_for(lambda: self.text("loop-ids").startswith("Loop 4 of 5,"), 30),
                  "row=5000000": lambda: self.wait_shown("picture", last_row),
                  "candidate=500": lambda: self.wait_shown("report-lines", 0)}
        for place, check in opened.items():
            with self.subTest(place):
                self.browser.get("about:blank")
                self.browser.get(link.replace("&row=222", "&" + place))
                self.wait_for(lambda: "exit status" in self.text("status"), 60)
                self.assertEqual(self.text("status"), "Finished: exit status 0.")
                self.assertEqual(self.value("data").encode(), LOOPS)
                check()
                self.assertEqual(self.hook_events("error") + self.hook_events("unhandledrejection"), [], place)

    def timed_run(self, seconds=120):
        """Presses Run and waits for the end: the run's milliseconds on the page's own clock, from the click to
        the end on the status line."""
        self.script("window.ranFrom = null; window.ranTo = null; const status = document.getElementById('status');"
                    "status.textContent = '';"
                    "new MutationObserver((_, observer) => { if (/exit status|failed/.test(status.textContent)) {"
                    "  window.ranTo = performance.now(); observer.disconnect(); } })"
                    ".observe(status, { childList: true, characterData: true, subtree: true });"
                    "document.getElementById('run').addEventListener('click', () => { window.ranFrom = performance.now(); },"
                    " { once: true, capture: true });")
        self.click("run")
        self.wait_for(lambda: self.script("return window.ranTo"), seconds)
        return self.script("return window.ranTo - window.ranFrom")

    def in_page(self, script, *args):
        """An in-page measure (TIMED_JUMPS and the like): its answer, or the test fails with the page's error."""
        answer = self.browser.async_script(script, *args)
        if isinstance(answer, str):
            self.fail(f"{self.engine}: the measure failed in the page: {answer}")
        return answer

    @time_limit(300)
    def test_a_graph_png_from_disk_shows_its_rows_and_one_that_cannot_be_shown_says_why(self):
        native = native_of("complete200")
        self.open()
        # The open's time on the page's clock, from the pick to the status line's "Opened".
        self.script("const status = document.getElementById('status');"
                    "window.addEventListener('change', () => { window.pickedAt = performance.now(); }, { capture: true, once: true });"
                    "new MutationObserver((_, observer) => { if (status.textContent.startsWith('Opened')) {"
                    "  window.openedAt = performance.now(); observer.disconnect(); } })"
                    ".observe(status, { childList: true, characterData: true, subtree: true });")
        time.sleep(0.5)  # the memory before the pick settled
        with self.browser.peak_memory() as memory:
            self.browser.send_file("#open-png", native.png)
            self.wait_for(lambda: self.text("status").startswith(("Opened", "graph.png cannot")), 60)
        self.assertEqual(self.text("status"), "Opened graph.png.")
        self.assert_run_given_back()
        self.assertEqual(self.text("picture-size"), "graph.png is 800 x 788,980 pixels, opened from disk: every row of it "
                                                    "is shown here at full scale.")
        print(f"\n{self.engine}, complete-200's graph.png from disk (125 MB): opened in "
              f"{self.script('return window.openedAt - window.pickedAt'):,.0f} ms; the browser's peak memory "
              f"{memory.above / 2**20:.0f} MiB above the {memory.before / 2**20:.0f} MiB before the pick",
              file=sys.stderr, flush=True)
        height = self.picture_height()
        rows = self.script("return document.getElementById('picture').height")
        shown = [(row, top, self.canvas_rows()[2]) for row in (0, 1, 256, 830, 99_999, 262_144, 400_001, 555_555, 700_000,
                                                              788_000, height - rows, height - 1)
                 for top in [self.go_to_row(row)]]
        wanted = Png(native.png).rows({top + y for _, top, _ in shown for y in range(rows)})
        for row, top, pixels in shown:
            self.assert_same_pixels(pixels, [wanted[top + y] for y in range(rows)], f"the view at row {row}")
        # Files that cannot be shown, made from graph.png's first chunks: cut short, a chunk damaged, and
        # headers of other kinds, with a palette PNG made here whole.
        with open(native.png, "rb") as png:
            head = png.read(8 + 25 + 12 + (1 << 20))
        self.assertEqual(head[37:41], b"IDAT", "graph.png's first IDAT chunk is not where this test reads it")
        iend = struct.pack(">I", 0) + b"IEND" + struct.pack(">I", zlib.crc32(b"IEND"))

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

        def header(depth, colour, width=800, height=788_980):
            return chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, 0))

        signature = head[:8]
        palette = (signature + header(8, 3, 4, 2) + chunk(b"PLTE", bytes([38, 38, 36, 250, 249, 245]))
                   + chunk(b"IDAT", zlib.compress(b"\0\0\1\1\0" * 2)) + iend)
        cases = {
            "cut.png": (head[:5000], "the file is cut short: it ends at byte 5000, inside chunk IDAT at byte 33"),
            "damaged.png": (head[:-1] + bytes([head[-1] ^ 1]) + iend, "chunk IDAT at byte 33 has a wrong CRC: the file is damaged"),
            "palette.png": (palette, "it is a palette PNG of 8 bits per sample (colour type 3); only 8-bit RGB PNGs are shown"),
            "deep.png": (signature + header(16, 2) + head[33:] + iend,
                         "it is an RGB PNG of 16 bits per sample (colour type 2); only 8-bit RGB PNGs are shown"),
            "grey.png": (signature + header(8, 0) + head[33:] + iend,
                         "it is a greyscale PNG of 8 bits per sample (colour type 0); only 8-bit RGB PNGs are shown"),
        }
        folder = pathlib.Path(tempfile.mkdtemp(prefix="loopgraph-png-"))
        self.addCleanup(shutil.rmtree, folder, True)
        for name, (data, why) in cases.items():
            with self.subTest(name):
                (folder / name).write_bytes(data)
                self.script("document.getElementById('status').textContent = ''")
                self.browser.send_file("#open-png", folder / name)
                self.wait_for(lambda: (said := self.text("status")) and not said.startswith("Reading"), 30)
                self.assertEqual(self.text("status"), f"{name} cannot be shown: {why}.")
                self.assertEqual(self.text("progress-label"), "Failed")
                self.assert_run_given_back()
                self.assertFalse(self.shown("picture-viewer"))
        # And the page runs as ever afterwards.
        self.set_data(EXAMPLE)
        self.run_to_end()
        self.assertEqual(self.report_shown(), EXAMPLE_OUTPUT)

    @time_limit(300)
    def test_the_picture_of_complete200_jumps_within_100_ms_and_scrolls_within_33_ms_a_frame(self):
        self.open()
        self.open_file(bench_data("complete200"))
        self.run_to_end()
        self.assertEqual(self.text("status"), "Finished: exit status 0.")
        height = self.picture_height()
        rows = self.script("return document.getElementById('picture').height")
        # Forty places far apart, none of whose tops is the one before it.
        places = [(104_729 * k * k + 7_919 * k) % (height - rows) for k in range(1, 41)]
        jumps = self.in_page(TIMED_JUMPS, "picture", places)
        self.go_to_row(300_000)
        scroll = self.in_page(TIMED_SCROLL, "picture", 300, 40)
        self.assertEqual(scroll["top"], 300_000 + 300 * 40)
        frames = scroll["frames"]
        print(f"\n{self.engine}, complete-200's picture, a view of {rows} rows: a jump of the Go form {percentile(jumps, 0.5):.1f} ms "
              f"at p50, {percentile(jumps, 0.95):.1f} ms at p95 ({len(jumps)} jumps); a scroll of 40 rows a frame "
              f"{percentile(frames, 0.5):.1f} ms a frame at p50, {percentile(frames, 0.95):.1f} ms at p95, "
              f"{max(frames):.1f} ms at most, every row in view drawn after {scroll['whole']} of {len(frames)} frames",
              file=sys.stderr, flush=True)
        self.assert_within("speed", percentile(jumps, 0.95), 100, "a jump of the Go form at p95", unit=MILLISECONDS)
        self.assert_within("speed", percentile(frames, 0.95), 33, "a frame of the scroll at p95", unit=MILLISECONDS)

    @time_limit(400)
    def test_the_report_of_report1000_jumps_within_100_ms_scrolls_within_50_ms_a_frame_and_searches_quickly(self):
        self.open()
        self.set_data(bench_data("report1000"))
        run = self.timed_run(seconds=300)
        self.assertEqual(self.text("status"), "Finished: exit status 0.")
        _, rows, lines = self.report_place()
        places = [(1_299_709 * k * k + 7_919 * k) % (lines - rows - 2) + 3 for k in range(1, 41)]
        jumps = self.in_page(TIMED_JUMPS, "report", places)
        self.search_for("line", "700000")
        self.wait_shown("report-lines", 699_998)
        scroll = self.in_page(TIMED_SCROLL, "report", 300, 3)
        self.assertEqual(scroll["top"], 699_998 + 300 * 3)
        frames = scroll["frames"]
        # The searches from the report's top, as the test waits for them: an id that no candidate holds, which
        # reads every candidate, one that many hold, the good loops, the last candidate.
        self.script("document.getElementById('report-lines').focus()")
        self.browser.keys("Home")
        self.wait_shown("report-lines", 0)
        searches = {}
        for kind, text, said in [("id-candidates", "999999", "No further candidate that holds 999999: 0 candidates and 0 good "
                                                             "loops hold 999999."),
                                 ("id-loops", "999999", "No further good loop that holds 999999: 0 candidates and 0 good "
                                                        "loops hold 999999."),
                                 ("id-candidates", "13", "Candidate "), ("id-loops", "2", "Candidate "), ("loops", "", "Candidate "),
                                 ("candidate", str((lines - 10) // 3), f"Candidate {(lines - 10) // 3:,}, line ")]:
            started = time.monotonic()
            answer = self.search_for(kind, text)
            searches[f"{kind} {text}".strip()] = (time.monotonic() - started) * 1000
            self.assertTrue(answer.startswith(said), answer)
        print(f"\n{self.engine}, report1000's report ({lines:,} lines), a view of {rows} lines: the run {run:,.0f} ms; a jump to a "
              f"line {percentile(jumps, 0.5):.1f} ms at p50, {percentile(jumps, 0.95):.1f} ms at p95 ({len(jumps)} jumps); "
              f"a scroll of 3 lines a frame {percentile(frames, 0.5):.1f} ms a frame at p50, {percentile(frames, 0.95):.1f} "
              f"ms at p95, {max(frames):.1f} ms at most, every line in view drawn after {scroll['whole']} of {len(frames)} frames; "
              f"searches, as the test waits for them: {', '.join(f'{name} {ms:.0f} ms' for name, ms in searches.items())}",
              file=sys.stderr, flush=True)
        self.assert_within("speed", percentile(jumps, 0.95), 100, "a jump to a line at p95", unit=MILLISECONDS)
        # A frame of the report's scroll lays out its lines anew, which WebKitGTK under a busy machine takes
        # two frames for now and then (34 to 35 ms at p95, 23 on a quiet one): the bound is three frames,
        # which a view that did more than its lines in view, every frame, would pass by far.
        self.assert_within("speed", percentile(frames, 0.95), 50, "a frame of the scroll at p95", unit=MILLISECONDS)
        for name, ms in searches.items():
            self.assert_within("speed", ms, 2 * run, f"the search for {name}, against twice the run's time", unit=MILLISECONDS)

    @fails_in("webkit", "memory", "WebKitGTK's run of complete-200 peaks 234 to 322 MiB above its start and keeps "
                        "as much after it, with graph.png no longer held (the page keeps only its size, and the "
                        "session writes it again for a download): the scroll then peaked 235, 271 and 311 MiB "
                        "above the start in three runs alone and 308 beside the other engines, against its bound "
                        "of 300, where with graph.png's 125 MB "
                        "in Blobs it peaked 413 to 461; about 100 MiB of the run is JSC's optimising WebAssembly "
                        "tier (with JSC_useOMGJIT=false the run peaked 331 MiB above with the Blobs)", always=False)
    @time_limit(300)
    def test_scrolling_the_whole_of_complete200_stays_within_its_memory_bound(self):
        self.open()
        # As on any visit but the first: where the browser keeps no file of graph.png (WebKitGTK), the page
        # then keeps only its size, and the session writes it again for a download.
        self.wait_for_service_worker()
        self.open_file(bench_data("complete200"))
        time.sleep(0.5)  # the memory before Run settled
        with self.browser.peak_memory() as run:
            self.run_to_end()
        self.assertEqual(self.text("status"), "Finished: exit status 0.")
        height = self.picture_height()
        after_run = self.browser.memory()
        # Views of 2,048 rows, so that the whole picture takes 393 of them rather than 1,315 of the page's 640.
        rows = 2048
        self.view_rows(rows)
        self.wait_shown("picture", 0)
        with self.browser.peak_memory() as scroll:
            views, top = self.in_page(WHOLE_PICTURE)
        self.assertEqual((views, top), (1 + math.ceil((height - rows) / (rows - 40)), height - rows))
        bound = (300 if self.engine == "webkit" else 150) * 2**20
        print(f"\n{self.engine}, complete-200's picture scrolled top to bottom in {views} views: the browser's peak "
              f"{(scroll.peak - run.before) / 2**20:.0f} MiB above the {run.before / 2**20:.0f} MiB before the run; the run "
              f"peaked {run.above / 2**20:.0f} MiB above and left {(after_run - run.before) / 2**20:.0f}, and the scroll rose "
              f"{(scroll.peak - scroll.before) / 2**20:.0f} MiB over where it began", file=sys.stderr, flush=True)
        # What the scroll itself adds over what the run left: the bands that the view keeps, 20 MB, and
        # those on their way, which Firefox holds for a while; a new array for every band took hundreds of
        # MiB more.
        self.assert_within("the scroll's own memory", scroll.peak - scroll.before, 200 * 2**20,
                           "the browser's peak while scrolling, above where it began")
        self.assert_within("memory", scroll.peak - run.before, bound, "the browser's peak while scrolling, above the start")

    @time_limit(400)
    def test_scrolling_and_searching_the_report_of_report1000_stays_within_its_memory_bound(self):
        self.open()
        self.set_data(bench_data("report1000"))
        time.sleep(0.5)
        with self.browser.peak_memory() as run:
            self.run_to_end(seconds=300)
        self.assertEqual(self.text("status"), "Finished: exit status 0.")
        _, rows, lines = self.report_place()
        with self.browser.peak_memory() as views:
            # Thirty places from the first line to the last, twenty frames of scrolling at each.
            for place in range(30):
                line = 3 + place * (lines - rows - 3) // 29
                self.in_page(TIMED_JUMPS, "report", [line])
                self.in_page(TIMED_SCROLL, "report", 20, 3)
            # The searches, each over the whole report where nothing holds the id.
            for kind, text, steps in [("id-candidates", "7", 12), ("id-candidates", "999999", 2), ("id-loops", "2", 7),
                                      ("loops", "", 7), ("id-loops", "999999", 1)]:
                for step in range(steps):
                    self.search_for(kind, text, -1 if step == steps - 1 else 1)
            for k in (1, 250_000, 498_501):
                self.search_for("candidate", str(k))
        bound = (300 if self.engine == "webkit" else 150) * 2**20
        print(f"\n{self.engine}, report1000's report, scrolled at 30 places and searched: the browser's peak "
              f"{(views.peak - run.before) / 2**20:.0f} MiB above the {run.before / 2**20:.0f} MiB before the run, which "
              f"peaked {run.above / 2**20:.0f} MiB above", file=sys.stderr, flush=True)
        self.assert_within("memory", views.peak - run.before, bound, "the browser's peak while scrolling and searching, above the start")


# One TestCase per engine, each running every test of PageTests in that engine.
for _engine in ENGINES:
    _tests = {name: for_engine(test, _engine) for name, test in vars(PageTests).items() if name.startswith("test_")}
    _name = {"chromium": "ChromiumPage", "firefox": "FirefoxPage", "webkit": "WebKitPage"}[_engine]
    globals()[_name] = type(_name, (PageTests, unittest.TestCase), {"engine": _engine, **_tests})
del _engine, _tests, _name

if __name__ == "__main__":
    unittest.main()
