"""The page tests' marks of a known failure, without a browser: a test marked to fail one bound in an engine
(fails_in) may go over that bound there and nowhere else, and every other assertion of it still holds it,
so that a wrong status, download or pixel, or another bound gone over, fails as in any engine. A mark that
says the failure always happens fails the run once the bound holds; one that may pass lets it pass.

    python3 -m unittest tests/web/marks_test.py     (scripts/web-test.sh runs it before the engines)
"""

import pathlib
import sys
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import page_test  # noqa: E402
from page_test import MILLISECONDS, fails_in, for_engine  # noqa: E402

OVER, UNDER = 2 * 2**20, 2**20  # bytes measured against a bound of 1.5 MiB


def outcome(engine, body, always=True):
    """How body (a test's code, given the test case) ends in engine, marked to fail its memory bound in
    webkit: "passed", "skipped" (the known failure) or "failed"."""
    marked = fails_in("webkit", "memory", "the engine's reason", always=always)(lambda self: body(self))
    marked.__name__ = "test_body"

    class Case(page_test.PageTests, unittest.TestCase):
        # The case as the engines' TestCases make it, with no browser to start or end.
        run = unittest.TestCase.run
        setUp = tearDown = lambda self: None

    Case.engine = engine
    Case.test_body = for_engine(marked, engine)
    result = unittest.TestResult()
    Case("test_body").run(result)
    return "failed" if result.failures or result.errors else "skipped" if result.skipped else "passed"


class MarksTest(unittest.TestCase):
    def test_a_mark_accepts_only_the_bound_it_names_in_the_engine_it_names(self):
        cases = [
            ("the marked bound gone over, in its engine", "webkit",
             lambda self: self.assert_within("memory", OVER, 1.5 * 2**20, "peak"), "skipped"),
            ("the marked bound gone over, in another engine", "chromium",
             lambda self: self.assert_within("memory", OVER, 1.5 * 2**20, "peak"), "failed"),
            ("another bound gone over", "webkit",
             lambda self: self.assert_within("speed", 150, 100, "jump", unit=MILLISECONDS), "failed"),
            ("a wrong status after the marked bound gone over", "webkit",
             lambda self: (self.assert_within("memory", OVER, 1.5 * 2**20, "peak"),
                           self.assertEqual("Stopped: exit status 101.", "Finished: exit status 0.")), "failed"),
            ("a wrong status before it", "webkit",
             lambda self: (self.assertEqual("Stopped: exit status 101.", "Finished: exit status 0."),
                           self.assert_within("memory", OVER, 1.5 * 2**20, "peak")), "failed"),
            ("the marked bound held, marked as always failing", "webkit",
             lambda self: self.assert_within("memory", UNDER, 1.5 * 2**20, "peak"), "failed"),
        ]
        for what, engine, body, expected in cases:
            with self.subTest(what):
                self.assertEqual(outcome(engine, body), expected)
        with self.subTest("the marked bound held, marked as a failure that may pass"):
            self.assertEqual(outcome("webkit", lambda self: self.assert_within("memory", UNDER, 1.5 * 2**20, "peak"),
                                     always=False), "passed")


if __name__ == "__main__":
    unittest.main()
