// The page's index of a PNG's rows (web/png-index.js), built as the page loads it, under Node: on
// complete-200's graph.png of 800 x 788,980 pixels as the native program draws it, the rows at 50 places
// (the first and the last, both sides of restart points, bands across them, and places spread over the
// whole height) equal libspng's decoding of the file (tests/web/png_read.py); what the pass reports of its
// progress and what a cancel does; a file it cannot show gives the plain message. The open time is
// printed, not held to a bound: bench/README.md has the figures.
//
//   node --test tests/web/png-index.test.mjs   (after scripts/web-build.sh; LOOPGRAPH_NATIVE names the
//                                               native program, build/test-plain/loopgraph by default)

import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import test from "node:test";
import { fileURLToPath, pathToFileURL } from "node:url";

import { builtPage } from "./built-page.mjs";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const native = process.env.LOOPGRAPH_NATIVE ?? path.join(root, "build/test-plain/loopgraph");

// The page's build, whose scripts are made for a worker: the few names they look for there are given.
const assets = builtPage();
globalThis.importScripts = () => {};
globalThis.self = globalThis;
globalThis.location = { href: pathToFileURL(assets + "/").href };
const { openPng } = await import(pathToFileURL(path.join(assets, "png-index.js")).href);
const module = await WebAssembly.compile(fs.readFileSync(path.join(assets, "loopgraph-web.wasm")));

// complete-200: the complete graph on 200 nodes, path 1..200 (bench/common.sh's loops_data 200 1).
const work = fs.mkdtempSync(path.join(os.tmpdir(), "png-index-test-"));
process.on("exit", () => fs.rmSync(work, { recursive: true, force: true }));
const data = execFileSync("bash", ["-c", "source bench/common.sh && loops_data 200 1"], { cwd: root });
fs.writeFileSync(path.join(work, "Data.txt"), data);
execFileSync(native, [], { cwd: work, stdio: ["ignore", "ignore", "inherit"] });
const pngPath = path.join(work, "graph.png");
const file = fs.readFileSync(pngPath);
const blob = new Blob([file]);

// The rows asked for, as libspng decodes them from the file: RGB, keyed by row.
function libspngRows(rows) {
  const script = `
import sys
sys.path.insert(0, ${JSON.stringify(path.join(root, "tests/web"))})
from png_read import Png
wanted = [int(y) for y in sys.argv[2:]]
rows = Png(sys.argv[1]).rows(wanted)
out = sys.stdout.buffer
for y in wanted:
    out.write(rows[y])
`;
  const unique = [...new Set(rows)].sort((a, b) => a - b);
  const bytes = execFileSync("python3", ["-c", script, pngPath, ...unique.map(String)], { maxBuffer: 1 << 30 });
  const stride = bytes.length / unique.length;
  return new Map(unique.map((y, i) => [y, bytes.subarray(i * stride, (i + 1) * stride)]));
}

// Where RGBA rows first differ from libspng's RGB, as text; null when they are equal.
function firstDifference(rgba, first, end, width, reference) {
  for (let y = first; y < end; y++) {
    const rgb = reference.get(y);
    for (let x = 0; x < width; x++) {
      const at = ((y - first) * width + x) * 4;
      for (let c = 0; c < 3; c++)
        if (rgba[at + c] !== rgb[x * 3 + c])
          return `row ${y}, pixel ${x}, channel ${"RGB"[c]}: ${rgba[at + c]} where libspng has ${rgb[x * 3 + c]}`;
      if (rgba[at + 3] !== 255) return `row ${y}, pixel ${x}: alpha ${rgba[at + 3]}`;
    }
  }
  return null;
}

test("complete-200's graph.png: rows at 50 places equal libspng's", async (t) => {
  let reported = [];
  const start = performance.now();
  const png = await openPng(blob, { module, onProgress: (done, total) => reported.push([done, total]) });
  const opened = performance.now() - start;
  const stats = png.stats();
  t.diagnostic(`opened ${file.length} bytes in ${opened.toFixed(0)} ms under Node ${process.version}: ` +
               `${stats.points} restart points, an index of ${(stats.indexBytes / 1048576).toFixed(1)} MiB`);
  assert.equal(png.width, 800);
  assert.equal(png.height, 788980);
  assert.ok(reported.length > 1);
  assert.deepEqual(reported.at(-1), [file.length, file.length]);
  assert.ok(reported.every(([done], i) => i === 0 || done > reported[i - 1][0]), "progress only goes on");

  // Bands of [first, end): the first and last rows, rows at and around restart points, bands that
  // start before a point and end past it, and rows spread over the whole picture.
  const h = png.height;
  const points = stats.restartRows;
  const bands = [[0, 1], [h - 1, h], [0, 3], [h - 40, h]];
  for (const i of [1, 2, Math.floor(points.length / 2), points.length - 1]) {
    const row = points[i];
    bands.push([row, row + 1], [row - 1, row], [row + 1, row + 2], [row - 2, row + 3]);
  }
  for (let k = 0; bands.length < 50; k++) {
    const row = Math.floor((k * 7919 * 1013) % (h - 30));
    bands.push(k % 4 === 0 ? [row, row + 30] : [row, row + 1]);
  }
  assert.equal(bands.length, 50);
  const reference = libspngRows(bands.flatMap(([first, end]) => Array.from({ length: end - first }, (_, i) => first + i)));
  for (const [first, end] of bands) {
    const rgba = await png.rows(first, end);
    assert.equal(rgba.length, (end - first) * png.width * 4, `rows ${first} to ${end}`);
    assert.equal(firstDifference(rgba, first, end, png.width, reference), null, `rows ${first} to ${end}`);
  }
  // Bands asked for at once come in the order asked, each whole.
  const [a, b] = await Promise.all([png.rows(5, 6), png.rows(h - 1, h)]);
  assert.equal(firstDifference(a, 5, 6, png.width, libspngRows([5])), null);
  assert.equal(firstDifference(b, h - 1, h, png.width, reference), null);

  await assert.rejects(png.rows(10, 10), RangeError);
  await assert.rejects(png.rows(0, h + 1), RangeError);
  png.close();
  await assert.rejects(png.rows(0, 1), /has been closed/);
});

test("a cancel ends the pass", async () => {
  const controller = new AbortController();
  const opening = openPng(blob, {
    module,
    signal: controller.signal,
    onProgress(done) { if (done >= 20 << 20) controller.abort(); },
  });
  await assert.rejects(opening, { name: "AbortError" });
});

test("a file that cannot be shown gives its plain message", async () => {
  const cases = [
    [file.subarray(0, 5000), "the file is cut short: it ends at byte 5000, inside chunk IDAT at byte 33"],
    [new TextEncoder().encode("1:2\n2:1\n1,2\n"), "it is not a PNG file: it does not start with the PNG signature"],
    [new Uint8Array(0), "the file is empty"],
  ];
  for (const [bytes, message] of cases)
    await assert.rejects(openPng(new Blob([bytes]), { module }), { message });
});
