"""How long the page's text box takes to lay out a Data.txt of a given size, the page's main thread held
all the while: from setting its text to the second frame after. It decides how large a file the page
puts in the box (editableBytes in web/app.js). Headless Debian Chromium on a local server, as the page's
tests use; the text is a ring of node records (bench/common.sh), cut to each size.

    python3 bench/web_text_box.py
"""

import pathlib
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parents[1]
sys.dont_write_bytecode = True  # importing the page's tests leaves no __pycache__ in the tree
sys.path.insert(0, str(ROOT))
from tests.web.page_test import page_in_chromium  # noqa: E402

SIZES = [20_000, 100_000, 256 << 10, 500_000, 1_000_000, 2_000_000]
LAY_OUT = """
    const [text, done] = arguments;
    const box = document.getElementById("data");
    const start = performance.now();
    box.value = text;
    box.dispatchEvent(new Event("input"));
    requestAnimationFrame(() => requestAnimationFrame(() => done(performance.now() - start)));"""


def main():
    ring = subprocess.run(["bash", "-c", "source bench/common.sh && ring_table_data 200000"], cwd=ROOT,
                          check=True, capture_output=True, text=True).stdout
    with page_in_chromium(script_timeout=60) as driver:
        for size in SIZES:
            ms = driver.execute_async_script(LAY_OUT, ring[:size])
            driver.execute_async_script(LAY_OUT, "")
            print(f"{size:>9,} bytes: laid out in {ms:6.0f} ms")


if __name__ == "__main__":
    main()
