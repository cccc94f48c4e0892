"""axe-core's verdict on the page that a WebDriver-style driver has open, in any engine.

axe-core comes from npm at the version in tests/web/package.json, installed into build/ by
scripts/web-test.sh (npm ci); LOOPGRAPH_AXE may name another axe.min.js. The page allows its own scripts
only (script-src 'self'), so axe's source goes in through the driver's own script evaluation, which a
page's policy does not govern: the driver needs nothing but WebDriver's two ways to run a script, as
Selenium's execute_script and execute_async_script or as tests/web/engines.py's script and async_script.
"""

import functools
import os
import pathlib
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
AXE = pathlib.Path(os.environ.get("LOOPGRAPH_AXE",
                                  ROOT / "build" / "web-test-npm" / "node_modules" / "axe-core" / "axe.min.js"))

# Each rule with what a person needs to find and fix it: the rule, its impact, what it asks, and each
# node's selector with axe's words on it. A selector into a frame or a shadow tree is a list of them.
RUN = """
const done = arguments[arguments.length - 1];
const plain = (rule) => ({
  id: rule.id, impact: rule.impact, help: rule.help,
  nodes: rule.nodes.map((node) => ({
    target: node.target.map((part) => [].concat(part).join(" >>> ")).join(" | "),
    summary: node.failureSummary || [...node.any, ...node.all, ...node.none].map((c) => c.message).join("; "),
  })),
});
axe.run(document, { resultTypes: ["violations", "incomplete"] })
  .then((results) => done({ violations: results.violations.map(plain), incomplete: results.incomplete.map(plain) }))
  .catch((error) => done({ error: String(error && error.stack || error) }));
"""


@functools.cache
def axe_source():
    try:
        return AXE.read_text()
    except FileNotFoundError:
        raise unittest.SkipTest(f"axe-core is missing: no {AXE} (npm ci --prefix build/web-test-npm, from "
                                "tests/web/package.json, as scripts/web-test.sh does)") from None


def axe_violations(driver):
    """axe-core's rules, run on the page as it stands: (violations, incomplete), each a list of
    {"id", "impact", "help", "nodes": [{"target", "summary"}]}. incomplete holds what axe could not
    decide alone (a contrast over an image, say), for a person to review."""
    source = axe_source()
    script, async_script = ((driver.execute_script, driver.execute_async_script) if hasattr(driver, "execute_script")
                            else (driver.script, driver.async_script))
    # Once per document: a page loaded anew has lost it.
    if not script("return typeof window.axe === 'object'"):
        script(source)
        if not script("return typeof window.axe === 'object'"):
            raise AssertionError(f"{AXE} ran in the page but left no window.axe")
    results = async_script(RUN)
    if "error" in results:
        raise AssertionError(f"axe.run failed in the page: {results['error']}")
    return results["violations"], results["incomplete"]
