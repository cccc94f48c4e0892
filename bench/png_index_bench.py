"""The page's index of a PNG's rows (web/png-index.js) in each browser engine, on complete-200's graph.png
(800 x 788,980 pixels, 125 MB) as the native program draws it: the time to open the file from disk (the
one pass over it, from the pick to the index made), the browser's peak memory above where it stood before
the pick (the proportional set size of its whole process tree, as the page's tests measure it) while the
file opens and until the last of the jumps, and the
time of a jump: a band of 1,000 rows at a random place, from the request to the band drawn on a canvas and
the next frame, p50 and p95 of 100 jumps. Each figure is the median over the rounds, each round in a
browser of its own.

    python3 bench/png_index_bench.py [ROUNDS] [ENGINE ...] [--spacing BYTES ...]   (3 rounds, every engine)

The page is bench/png_index_page/ beside a copy of build/web (scripts/web-build.sh builds it), served with
the headers of its _headers file.
"""

import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "web"))

import engines  # noqa: E402
from page_server import Server  # noqa: E402


def picture(folder):
    """complete-200's graph.png, drawn by the native program (the tests' build, or LOOPGRAPH_NATIVE)."""
    native = os.environ.get("LOOPGRAPH_NATIVE", str(ROOT / "build" / "test-plain" / "loopgraph"))
    data = subprocess.run(["bash", "-c", "source bench/common.sh && loops_data 200 1"], cwd=ROOT, check=True,
                          capture_output=True).stdout
    (folder / "Data.txt").write_bytes(data)
    subprocess.run([native], cwd=folder, check=True, stdout=subprocess.DEVNULL)
    return folder / "graph.png"


def site(folder):
    """build/web with the bench's page in the folder of the build's own files."""
    shutil.copytree(ROOT / "build" / "web", folder)
    assets = next(p for p in folder.iterdir() if (p / "png-index.js").exists())
    for name in ("index.html", "bench.js", "bench-worker.js"):
        shutil.copy(ROOT / "bench" / "png_index_page" / name, assets / name)
    return assets.name


def one_round(name, server, assets, png, spacing):
    with engines.start(name) as browser:
        browser.get(f"{server.origin}/{assets}/index.html?spacing={spacing}")
        engines._wait(lambda: browser.script("return window.bench && window.bench.state") == "ready", 60, "the page")
        time.sleep(2)  # the memory before the pick settled
        state = lambda: browser.script("return window.bench")
        with browser.peak_memory() as opening:
            browser.send_file("#file", str(png))
            engines._wait(lambda: state()["state"] != "opening", 600, "the file to open")
        with browser.peak_memory() as jumping:
            engines._wait(lambda: state()["state"] in ("done", "failed"), 600, "the bench's end")
        result = state()
        if result["state"] == "failed":
            raise RuntimeError(f"{name}: {result['error']}")
        jumps = sorted(result["jumpMs"])
        start = opening.before
        return {"version": browser.version, "open": result["openMs"], "open_peak": opening.above / 2**20,
                "peak": (max(opening.peak, jumping.peak) - start) / 2**20,
                "p50": statistics.median(jumps), "p95": jumps[int(len(jumps) * 0.95) - 1],
                "points": result["points"], "index": result["indexBytes"] / 2**20}


def main(argv):
    spacings = [0]
    if "--spacing" in argv:
        spacings = [int(s) for s in argv[argv.index("--spacing") + 1:]]
        argv = argv[:argv.index("--spacing")]
    rounds = int(argv[0]) if argv and argv[0].isdigit() else 3
    names = [a for a in argv if not a.isdigit()] or list(engines.ENGINES)
    with tempfile.TemporaryDirectory() as folder:
        folder = pathlib.Path(folder)
        (folder / "c200").mkdir()
        png = picture(folder / "c200")
        assets = site(folder / "site")
        server = Server(folder / "site")
        rows = []
        for name in names:
            for spacing in spacings:
                results = [one_round(name, server, assets, png, spacing) for _ in range(rounds)]
                med = {k: statistics.median(r[k] for r in results) for k in ("open", "open_peak", "peak", "p50", "p95")}
                row = (name, results[0]["version"], spacing, results[0]["points"], results[0]["index"], med)
                rows.append(row)
                print(f"{name} {row[1]} spacing {spacing or 'chosen'}: open {med['open']:.0f} ms "
                      f"({', '.join(format(r['open'], '.0f') for r in results)}), peak {med['open_peak']:.0f} MiB "
                      f"above while opening ({', '.join(format(r['open_peak'], '.0f') for r in results)}), "
                      f"{med['peak']:.0f} to the last jump ({', '.join(format(r['peak'], '.0f') for r in results)}), "
                      f"jump p50 {med['p50']:.1f} ms, p95 {med['p95']:.1f} ms; {row[3]} points, "
                      f"index {row[4]:.1f} MiB", flush=True)
        server.stop()
    print("\n| engine | spacing | points | index, MiB | open, ms | peak above while opening, MiB | "
          "peak above to the last jump, MiB | jump p50, ms | jump p95, ms |")
    print("|---|--:|--:|--:|--:|--:|--:|--:|--:|")
    for name, version, spacing, points, index, med in rows:
        print(f"| {name} {version} | {spacing or 'chosen'} | {points} | {index:.1f} | {med['open']:,.0f} | "
              f"{med['open_peak']:.0f} | {med['peak']:.0f} | {med['p50']:.1f} | {med['p95']:.1f} |")


if __name__ == "__main__":
    main(sys.argv[1:])
