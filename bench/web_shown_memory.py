"""What a browser keeps of one thing that the page does once a run, done again and again on a page that does
nothing else: the memory that the browser holds of its own (its anonymous and shared memory, not the files
it maps) after each of ROUNDS rounds, and how it grew from the first round to the last, by the kind of
memory and the process that holds it. It found where Chromium's memory went over many runs of the page.

    python3 bench/web_shown_memory.py [engine] [rounds]     (chromium by default, 20 rounds)

Each round, with garbage collected after it where the engine lets the page ask (Chromium):
    img      an <img> shows graph.png of the worked example from a fresh object URL, the last one revoked
    canvas   the same PNG decoded with createImageBitmap, drawn on one canvas, the bitmap closed
    url      an object URL of a copy of the PNG made and revoked, nothing shown
    worker   a module worker started and ended
"""

import collections
import functools
import http.server
import pathlib
import re
import shutil
import sys
import tempfile
import threading
import time

ROOT = pathlib.Path(__file__).resolve().parents[1]
sys.dont_write_bytecode = True
sys.path.insert(0, str(ROOT / "tests" / "web"))
import engines  # noqa: E402

ROUNDS = {
    "img": """const img = document.getElementById("shown");
        if (window.url) URL.revokeObjectURL(window.url);
        window.url = URL.createObjectURL(png); img.src = url; await img.decode();""",
    "canvas": """const bitmap = await createImageBitmap(png), canvas = document.getElementById("drawn");
        canvas.width = bitmap.width; canvas.height = bitmap.height;
        canvas.getContext("2d").drawImage(bitmap, 0, 0); bitmap.close();""",
    "url": """URL.revokeObjectURL(URL.createObjectURL(new Blob([await png.arrayBuffer()])));""",
    "worker": """await new Promise((done) => { const worker = new Worker("worker.js", { type: "module" });
        worker.onmessage = () => { worker.terminate(); done(); }; });""",
}
PAGE = '<!doctype html><title>rounds</title><img id="shown" alt=""><canvas id="drawn"></canvas>'


def held(root):
    """What each process of root's tree holds, by (process, kind of mapping): Pss of anonymous memory and of
    shared memory (memfd and /dev/shm), in KiB."""
    found = collections.Counter()
    for pid in engines.process_tree(root):
        try:
            smaps = pathlib.Path(f"/proc/{pid}/smaps").read_text()
            command = pathlib.Path(f"/proc/{pid}/cmdline").read_bytes().replace(b"\0", b" ").decode()
        except OSError:
            continue
        kind = re.search(r"--type=([\w-]+)", command)
        process = kind.group(1) if kind else pathlib.Path(command.split(" ")[0]).name
        name = None
        for line in smaps.splitlines():
            if re.match(r"[0-9a-f]+-[0-9a-f]+ ", line):
                fields = line.split(None, 5)
                path = fields[5] if len(fields) > 5 else ""
                name = "anonymous" if not path or path.startswith("[") else \
                    "shared (memfd, /dev/shm)" if path.startswith(("/memfd:", "/dev/shm")) else None
            elif name and line.startswith("Pss:"):
                found[(process, name)] += int(line.split()[1])
    return found


def main():
    engine = sys.argv[1] if len(sys.argv) > 1 else "chromium"
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 20
    site = pathlib.Path(tempfile.mkdtemp(prefix="loopgraph-rounds-"))
    (site / "index.html").write_text(PAGE)
    (site / "worker.js").write_text('postMessage("up");\n')
    shutil.copy(ROOT / "docs" / "example-graph.png", site / "graph.png")

    class Quiet(http.server.SimpleHTTPRequestHandler):
        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Quiet, directory=str(site)))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    try:
        for what, body in ROUNDS.items():
            with engines.start(engine) as browser:
                browser.get(f"http://127.0.0.1:{server.server_address[1]}/")
                browser.async_script("const done = arguments[0]; fetch('graph.png').then((r) => r.blob())"
                                     ".then((png) => { window.png = png; done(); })")
                samples = []
                for _ in range(rounds):
                    browser.async_script(f"const done = arguments[0]; (async () => {{ {body} }})().then(done)")
                    if "gc" in browser.abilities:
                        browser.script("gc()")
                    time.sleep(0.5)
                    samples.append(held(browser.pid))
                first, last = samples[0], samples[-1]
                grew = sorted(((last[key] - first[key]) / 1024, key) for key in set(first) | set(last))
                totals = " ".join(f"{sum(s.values()) / 1024:.0f}" for s in samples)
                print(f"{engine}, {what}: held after each round, MiB: {totals}")
                print(f"    {(sum(last.values()) - sum(first.values())) / 1024 / (rounds - 1):+.2f} MiB a round; grew most: "
                      + ", ".join(f"{process} {kind} {mib:+.1f} MiB" for mib, (process, kind) in grew[::-1][:2]))
    finally:
        server.shutdown()
        shutil.rmtree(site, ignore_errors=True)


if __name__ == "__main__":
    main()
