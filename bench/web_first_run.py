"""The page's first run of the worked example from a cold load: a browser with a new, empty profile opens
the page on a local server, Run is pressed as soon as it is enabled, and the time is taken from the
start of the navigation to the run's end on screen. Headless Debian Chromium, as the page's tests use.

    python3 bench/web_first_run.py [TIMES]     (5 cold loads by default; prints each and the median)
"""

import statistics
import sys
import time

sys.dont_write_bytecode = True  # importing the page's tests leaves no __pycache__ in the tree
sys.path.insert(0, str(__import__("pathlib").Path(__file__).resolve().parents[1]))
from tests.web.page_test import Server, chromium  # noqa: E402

import tempfile  # noqa: E402


def cold_run(server):
    with tempfile.TemporaryDirectory(ignore_cleanup_errors=True) as profile:
        driver = chromium(profile)
        try:
            driver.set_script_timeout(60)
            # The page reports the times itself, from its navigation's start, so that polling adds nothing.
            driver.get("about:blank")
            start = time.monotonic()
            driver.get(server.origin + "/")
            return driver.execute_async_script("""
                const done = arguments[0];
                const run = document.getElementById("run"), status = document.getElementById("status");
                const ready = () => {
                  if (run.disabled) return setTimeout(ready, 1);
                  const enabled = performance.now();
                  new MutationObserver((_, observer) => {
                    if (!status.textContent.includes("exit status")) return;
                    observer.disconnect();
                    done([enabled, performance.now(), status.textContent]);
                  }).observe(status, { childList: true, characterData: true, subtree: true });
                  run.click();
                };
                ready();""") + [time.monotonic() - start]
        finally:
            driver.quit()


def main():
    times = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    server = Server()
    try:
        results = [cold_run(server) for _ in range(times)]
    finally:
        server.stop()
    for ready, finished, status, _ in results:
        print(f"Run enabled after {ready:6.0f} ms, the run's end on screen after {finished:6.0f} ms ({status})")
    print(f"median: ready {statistics.median(r[0] for r in results):.0f} ms, "
          f"first run ended {statistics.median(r[1] for r in results):.0f} ms after the navigation started")


if __name__ == "__main__":
    main()
