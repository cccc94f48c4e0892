"""One Data.txt run again and again in one tab of the page: how long each run takes, from pressing Run to
its end on screen. The page compiles the program once and every run's worker gets that module, so the
later runs find the code that the engine optimised during the first. Headless Debian Chromium on a local
server, as the page's tests use.

    python3 bench/web_page_runs.py path/to/Data.txt [RUNS]     (5 runs by default)
"""

import pathlib
import statistics
import sys

sys.dont_write_bytecode = True  # importing the page's tests leaves no __pycache__ in the tree
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1]))
from tests.web.page_test import page_in_chromium  # noqa: E402

RUN_AND_TIME = """
    const [text, done] = arguments;
    const run = document.getElementById("run"), status = document.getElementById("status");
    const data = document.getElementById("data");
    if (data.value !== text) {
      data.value = text;
      data.dispatchEvent(new Event("input"));
    }
    const start = () => {
      if (run.disabled) return setTimeout(start, 1);
      const pressed = performance.now();
      new MutationObserver((_, observer) => {
        if (!status.textContent.includes("exit status")) return;
        observer.disconnect();
        done([performance.now() - pressed, status.textContent]);
      }).observe(status, { childList: true, characterData: true, subtree: true });
      run.click();
    };
    // The text box lays out its new text first: a long one takes a while, which is not the run's.
    requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(start, 0)));"""


def main():
    if len(sys.argv) < 2:
        sys.exit("usage: python3 bench/web_page_runs.py path/to/Data.txt [RUNS]")
    text = pathlib.Path(sys.argv[1]).read_text()
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    times = []
    with page_in_chromium(script_timeout=120) as driver:
        for k in range(1, runs + 1):
            ms, status = driver.execute_async_script(RUN_AND_TIME, text)
            times.append(ms)
            print(f"run {k}: {ms:7.1f} ms ({status})")
    if len(times) > 1:
        print(f"first run {times[0]:.0f} ms, the later ones' median {statistics.median(times[1:]):.0f} ms")


if __name__ == "__main__":
    main()
