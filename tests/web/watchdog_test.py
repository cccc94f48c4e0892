"""The page tests' watchdog at work: a scratch copy of the page's tests gets tests made to hang, in pure
Python and in a browser script that never returns, each under a limit of a few seconds, and one plain test
after them. Run in one engine, the copy must fail those two within their limits, each with its name, its
engine and the stack it hung in, and go on to pass the plain one in a browser of its own. A test that hangs
in C, where no signal handler runs, must end its process once the grace period after its limit is over.

    python3 -m unittest tests/web/watchdog_test.py     (scripts/web-test.sh runs it before the engines)
"""

import contextlib
import os
import pathlib
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
ENGINE = os.environ.get("LOOPGRAPH_WATCHDOG_ENGINE", "chromium")
# Room for a browser's start on a loaded machine, which the limit covers too, and no more.
LIMIT = 15

MADE_TO_HANG = f'''

class MadeToHang:
    @time_limit({LIMIT})
    def test_made_to_hang_in_python(self):
        while True:
            pass

    @time_limit({LIMIT})
    def test_made_to_hang_in_the_browser(self):
        self.browser.get("about:blank")
        self.browser.async_script("/* never calls back */")

    def test_that_follows_runs_in_a_browser_of_its_own(self):
        self.open()
        self.assertEqual(self.value("data").encode(), EXAMPLE)

    @time_limit({LIMIT})
    def test_made_to_hang_in_c(self):
        import ctypes
        # A call that keeps the interpreter's lock (a PyDLL's) and never returns, signal or not: a plain
        # mutex locked a second time by the thread that holds it.
        libc, mutex = ctypes.PyDLL(None), ctypes.create_string_buffer(64)
        libc.pthread_mutex_lock(mutex)
        libc.pthread_mutex_lock(mutex)


for _name, _test in vars(MadeToHang).items():
    if _name.startswith("test_"):
        setattr(globals()[{{"chromium": "ChromiumPage", "firefox": "FirefoxPage", "webkit": "WebKitPage"}}["{ENGINE}"]],
                _name, for_engine(_test, "{ENGINE}"))
'''


def scratch_run(tests, grace=None):
    """The page's tests in a scratch copy with the tests above, those whose names hold one of tests run in
    ENGINE: the finished process and its time."""
    with tempfile.TemporaryDirectory() as scratch:
        project = pathlib.Path(scratch)
        # The copy's tests find the project's build, examples and bench where they look for them.
        for name in ("build", "examples", "bench"):
            (project / name).symlink_to(ROOT / name)
        shutil.copytree(ROOT / "tests" / "web", project / "tests" / "web",
                        ignore=shutil.ignore_patterns("__pycache__", "node_modules"))
        page_test = project / "tests" / "web" / "page_test.py"
        page_test.write_text(page_test.read_text().replace('\nif __name__ == "__main__":', MADE_TO_HANG +
                                                           '\nif __name__ == "__main__":', 1))
        env = {**os.environ, "LOOPGRAPH_ENGINES": ENGINE, "PYTHONDONTWRITEBYTECODE": "1"}
        if grace is not None:
            env["LOOPGRAPH_WATCHDOG_GRACE"] = str(grace)
        started = time.monotonic()
        # In a session of its own, so that what a process killed by its watchdog leaves goes too.
        process = subprocess.Popen(
            [sys.executable, "-m", "unittest", "-v", *(arg for test in tests for arg in ("-k", test)),
             "tests/web/page_test.py"], cwd=project, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
            text=True, start_new_session=True)
        try:
            out, _ = process.communicate(timeout=300)
        finally:
            with contextlib.suppress(ProcessLookupError):
                os.killpg(process.pid, signal.SIGKILL)
        return process.returncode, out, time.monotonic() - started


class WatchdogTest(unittest.TestCase):
    def test_a_test_made_to_hang_fails_within_its_limit_with_its_stack(self):
        status, out, took = scratch_run(["made_to_hang_in_python", "made_to_hang_in_the_browser", "that_follows"])
        self.assertNotEqual(status, 0, out)
        for test, stuck_in in (("test_made_to_hang_in_python", "in test_made_to_hang_in_python"),
                               ("test_made_to_hang_in_the_browser", "in async_script")):
            with self.subTest(test):
                self.assertIn(f"== watchdog: {ENGINE}: {test} ran past its limit of {LIMIT} s", out)
                self.assertIn(f"TimedOut: {ENGINE}: {test} ran past its limit of {LIMIT} s", out)
                # The stack of every thread, from the line it hung on: the main thread's, and the page
                # server's threads beside it.
                dump = out.split(f"== watchdog: {ENGINE}: {test}", 1)[1].split("== watchdog", 1)[0]
                self.assertIn(stuck_in, dump)
                self.assertIn("Thread 0x", dump)
        self.assertRegex(out, r"test_that_follows_runs_in_a_browser_of_its_own \(.*\) \.\.\. (\n.*)*?ok")
        self.assertIn("FAILED (errors=2)", out)
        # Two limits, the starts and ends of three browsers, and nothing near the grace period.
        self.assertLess(took, 2 * LIMIT + 60, out)

    def test_a_test_that_never_comes_back_from_c_ends_the_process_after_the_grace_period(self):
        grace = 3
        status, out, took = scratch_run(["made_to_hang_in_c"], grace=grace)
        self.assertEqual(status, 1, out)
        # faulthandler's own words, once the limit and the grace period after it have passed.
        self.assertIn(f"Timeout (0:00:{LIMIT + grace:02d})!", out)
        self.assertIn("in test_made_to_hang_in_c", out)
        self.assertLess(took, LIMIT + grace + 30, out)


if __name__ == "__main__":
    unittest.main()
