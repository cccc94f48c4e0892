"""Lighthouse on the page (tests/web/lighthouse.mjs): accessibility, best practices and SEO each score 100,
in Debian's headless Chromium, build/web served as a static host serves it."""

import json
import os
import pathlib
import shutil
import subprocess
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
NPM = pathlib.Path(os.environ.get("LOOPGRAPH_NPM", ROOT / "build" / "web-test-npm"))


class LighthouseTest(unittest.TestCase):
    def test_accessibility_best_practices_and_seo_score_100(self):
        node = shutil.which("node")
        if not node:
            self.skipTest("no node on PATH: Lighthouse runs under Node.js")
        if not (NPM / "node_modules" / "lighthouse").is_dir():
            self.skipTest(f"Lighthouse is missing: no {NPM / 'node_modules' / 'lighthouse'} "
                          "(npm ci --prefix build/web-test-npm, from tests/web/package.json)")
        run = subprocess.run([node, str(ROOT / "tests" / "web" / "lighthouse.mjs"), "--json"], cwd=ROOT,
                             capture_output=True, text=True, timeout=300)
        self.assertEqual(run.returncode, 0, f"lighthouse.mjs failed:\n{run.stderr}")
        result = json.loads(run.stdout)
        failed = "\n".join(f"  {audit['category']} / {audit['id']} (weight {audit['weight']}): {audit['title']}"
                           + (f" ({audit['display']})" if audit["display"] else "")
                           + "".join(f"\n      {node}" for node in audit["nodes"]) for audit in result["failed"])
        self.assertEqual(result["scores"], {"accessibility": 100, "best-practices": 100, "seo": 100},
                         f"Lighthouse {result['lighthouse']} on {result['browser']}; what failed:\n{failed}")


if __name__ == "__main__":
    unittest.main()
