"""The page in each browser engine on the workloads of the bench matrix: from pressing Run to the run's end
on screen, and the browser's peak memory above where it stood before Run (the proportional set size of
its whole process tree), each the median of a few runs in one tab.

    python3 bench/web_engines.py [ROUNDS] [ENGINE ...] [-- CASE ...]     (3 rounds, every engine and case)

Run times are read off the page's own clock: a MutationObserver on the status line notes when the end
shows, against the moment of the click. The first round of each engine and case is its own: the page has
compiled the program and the engine may still be optimising it, as for a user's first run.
"""

import pathlib
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "web"))

import engines  # noqa: E402
from page_server import Server  # noqa: E402

CASES = {"example": None, "report1000": "report_data 1000", "loops5005": "loops_data 102 46",
         "ring100k": "ring_table_data 100000", "complete200": "loops_data 200 1"}


def data_of(case):
    if CASES[case] is None:
        return (ROOT / "examples" / "Data.txt").read_bytes()
    return subprocess.run(["bash", "-c", f"source bench/common.sh && {CASES[case]}"], cwd=ROOT, check=True,
                          capture_output=True).stdout


def one_run(browser, data_file):
    """Opens data_file, presses Run and waits for the end: (milliseconds, peak bytes above, status)."""
    browser.send_file("#file", str(data_file))
    engines._wait(lambda: "Opened" in browser.script("return document.getElementById('data-note').textContent"),
                  30, "the file to open")
    browser.script(
        "window.benchEnd = null; const status = document.getElementById('status');"
        "new MutationObserver((_, observer) => { if (/exit status|failed/.test(status.textContent)) {"
        "  window.benchEnd = performance.now(); observer.disconnect(); } })"
        ".observe(status, { childList: true, characterData: true, subtree: true });"
        "document.getElementById('run').addEventListener('click', () => { window.benchStart = performance.now(); },"
        " { once: true, capture: true });")
    time.sleep(0.5)  # the memory before Run settled
    with browser.peak_memory() as peak:
        browser.click("#run")
        engines._wait(lambda: browser.script("return window.benchEnd"), 600, "the run's end")
    ms = browser.script("return window.benchEnd - window.benchStart")
    return ms, peak.above, browser.script("return document.getElementById('status').textContent")


def main(argv):
    cases = list(CASES)
    if "--" in argv:
        cases = argv[argv.index("--") + 1:]
        argv = argv[:argv.index("--")]
    rounds = int(argv[0]) if argv and argv[0].isdigit() else 3
    names = [a for a in argv if not a.isdigit()] or list(engines.ENGINES)
    server = Server()
    rows = []
    with tempfile.TemporaryDirectory() as folder:
        for case in cases:
            path = pathlib.Path(folder) / case / "Data.txt"
            path.parent.mkdir()
            path.write_bytes(data_of(case))
        for name in names:
            for case in cases:
                with engines.start(name) as browser:
                    browser.get(server.url())
                    engines._wait(lambda: browser.script("return document.body.dataset.ready") == "true", 60,
                                  "the page")
                    runs = [one_run(browser, pathlib.Path(folder) / case / "Data.txt") for _ in range(rounds)]
                first, later = runs[0], runs[1:] or runs
                row = (name, browser.version, case, first[0], statistics.median(r[0] for r in later),
                       max(r[1] for r in runs) / 2**20, runs[-1][2])
                rows.append(row)
                print(f"{row[0]:9s} {row[1]:14s} {row[2]:12s} first {row[3]:8.0f} ms, later {row[4]:8.0f} ms, "
                      f"peak {row[5]:6.0f} MiB above  ({row[6]})", flush=True)
    server.stop()
    print("\n| engine | workload | first run, ms | later runs, median ms | peak memory above, MiB |")
    print("|---|---|--:|--:|--:|")
    for name, version, case, first, later, peak, _ in rows:
        print(f"| {name} {version} | {case} | {first:,.0f} | {later:,.0f} | {peak:,.0f} |")


if __name__ == "__main__":
    main(sys.argv[1:])
