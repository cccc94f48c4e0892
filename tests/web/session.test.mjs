// The page's program as a session (web/session-program.js over the built loopgraph-web.wasm), loaded
// under Node as the worker loads it, held to the native program's report and graph.png: its run's own
// output, report lines over random splits, candidates anywhere, rows anywhere, the searches against a
// scan of the report, the counts before and after, a loop drawn alone, and the report and graph.png in
// the chunks of a download, each written into the buffer of the chunk before it.
//
//   node --test tests/web/session.test.mjs   (after scripts/web-build.sh; LOOPGRAPH_NATIVE names the
//                                             native program, build/test-plain/loopgraph by default)

import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import test from "node:test";
import { fileURLToPath, pathToFileURL } from "node:url";
import zlib from "node:zlib";

import { builtPage } from "./built-page.mjs";
import { pictureChunks } from "../../web/picture-chunks.js";
import { reportChunks } from "../../web/report-chunks.js";
import { loadProgram } from "../../web/session-program.js";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const native = process.env.LOOPGRAPH_NATIVE ?? path.join(root, "build/test-plain/loopgraph");
const assets = builtPage();
const script = path.join(assets, "loopgraph-web.js");
const width = 800;

// A worker's globals, as far as the program reads them: where its script came from.
globalThis.self ??= { location: { href: pathToFileURL(script).href } };
const { default: createLoopgraph } = await import(pathToFileURL(script).href);
const module = await WebAssembly.compile(fs.readFileSync(path.join(assets, "loopgraph-web.wasm")));
const fonts = { normal: fs.readFileSync(path.join(assets, "fonts/DejaVuSans.ttf")),
                bold: fs.readFileSync(path.join(assets, "fonts/DejaVuSans-Bold.ttf")) };

function ring(n) {
  let text = "";
  for (let id = 1; id <= n; id++) text += `${id}:${id % n + 1}\n`;
  return text + Array.from({ length: n }, (_, i) => i + 1).join(",") + "\n";
}

function complete(n) {
  let text = "";
  for (let id = 1; id <= n; id++) text += `${id}:${Array.from({ length: n }, (_, i) => i + 1).filter((o) => o !== id).join(",")}\n`;
  return text + Array.from({ length: n }, (_, i) => i + 1).join(",") + "\n";
}

const cases = [
  ["worked example", fs.readFileSync(path.join(root, "examples/Data.txt"), "latin1")],
  ["malformed number", "1:2\n2:3x\n1,2,1\n"],
  ["repeated ids", "1:2,3\n2:3,1\n3:1,2\n1,2,2,3,1,3,2,1,1\n"],
  ["missing nodes", "1:2\n2:7,3\n3:1,2\n1,2,7,3,1,2,8,3\n"],
  ["long path", ring(90)],
  ["many loops", complete(10)],
  ["two ids", "1:2\n2:1\n1,2\n"],
  ["huge ids", "18446744073709551615:0\n0:18446744073709551615\n18446744073709551615,0,18446744073709551615,0\n"],
  ["not UTF-8", "1:2\n2:3\n3:1\n\xFF\n1,2,3,1\n"],
];

// The native program in a folder of its own: its report, diagnostic, status and graph.png.
function runNative(data) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "loopgraph-session-"));
  try {
    fs.writeFileSync(path.join(dir, "Data.txt"), Buffer.from(data, "latin1"));
    const run = spawnSync(native, { cwd: dir, maxBuffer: 1 << 30 });
    const png = path.join(dir, "graph.png");
    return { out: run.stdout, err: run.stderr.toString(), status: run.status, png: fs.existsSync(png) ? fs.readFileSync(png) : null };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// An 8-bit RGB PNG's pixels, decoded here with Node's zlib and every standard filter.
function decodePng(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  let height = 0;
  const data = [];
  for (let at = 8; at < bytes.length;) {
    const length = view.getUint32(at);
    const type = String.fromCharCode(...bytes.subarray(at + 4, at + 8));
    if (type === "IHDR") {
      assert.equal(view.getUint32(at + 8), width);
      height = view.getUint32(at + 12);
      assert.deepEqual([...bytes.subarray(at + 16, at + 21)], [8, 2, 0, 0, 0]);
    }
    if (type === "IDAT") data.push(bytes.subarray(at + 8, at + 8 + length));
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * 3;
  const pixels = new Uint8Array(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    for (let x = 0; x < stride; x++) {
      const a = x >= 3 ? pixels[y * stride + x - 3] : 0;
      const b = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const c = x >= 3 && y > 0 ? pixels[(y - 1) * stride + x - 3] : 0;
      const p = a + b - c;
      const paeth = Math.abs(p - a) <= Math.abs(p - b) && Math.abs(p - a) <= Math.abs(p - c) ? a : Math.abs(p - b) <= Math.abs(p - c) ? b : c;
      const predicted = [0, a, b, (a + b) >> 1, paeth][filter];
      pixels[y * stride + x] = (raw[y * (stride + 1) + 1 + x] + predicted) & 0xff;
    }
  }
  return { height, pixels };
}

// A session of the page's program on data, and what its run wrote through the devices.
async function openOn(data) {
  const report = [], diagnostic = [], picture = [];
  const program = await loadProgram({
    createLoopgraph, module, fonts,
    onReport(bytes) { report.push(Buffer.from(bytes)); },
    onDiagnostic(bytes) { diagnostic.push(Buffer.from(bytes)); },
    onPicture(bytes) { picture.push(Buffer.from(bytes)); },
  });
  const bytes = new Uint8Array(Buffer.from(data, "latin1"));
  const predicted = program.predict(bytes);
  const session = program.open(bytes);
  return { session, predicted, report: Buffer.concat(report), diagnostic: Buffer.concat(diagnostic).toString(),
           picture: picture.length ? Buffer.concat(picture) : null };
}

function lineStarts(bytes) {
  const starts = [0];
  for (let at = 0; (at = bytes.indexOf(10, at)) >= 0; at++) starts.push(at + 1);
  return starts;
}

function random(n) { return Math.floor(Math.random() * n); }

// The first byte where two answers differ, or -1, without a diff of megabytes.
function firstDifference(a, b) {
  if (a.length !== b.length) return Math.min(a.length, b.length);
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return i;
  return -1;
}

for (const [name, data] of cases) {
  test(`a session on "${name}" answers as the native program printed and drew`, async () => {
    const expected = runNative(data);
    const { session, predicted, report, diagnostic, picture } = await openOn(data);
    assert.equal(firstDifference(report, expected.out), -1, "the run's own report");
    assert.equal(diagnostic, expected.err);
    assert.equal(session.status, expected.status);
    assert.equal(session.diagnostic, expected.err.replace(/\n$/, ""));

    const starts = lineStarts(expected.out);
    const lines = starts.length - 1;
    const linesOf = (first, end) => expected.out.subarray(starts[first], starts[end]);
    const { counts } = session;
    assert.equal(counts.reportBytes, expected.out.length);
    assert.equal(counts.reportLines, lines);
    assert.equal(counts.status, expected.status);
    const { reached, ...runCounts } = counts;
    assert.ok(reached >= 1);
    assert.deepEqual(predicted, runCounts, "the counts before the run");

    for (let round = 0; round < 10; round++) {
      const cuts = [0, lines + 2, ...Array.from({ length: round % 4 }, () => random(lines + 3))].sort((a, b) => a - b);
      const joined = Buffer.concat(cuts.slice(1).map((end, k) => session.reportLines(cuts[k], end)));
      assert.equal(firstDifference(joined, expected.out), -1, `cuts ${cuts}`);
    }
    for (let round = 0; round < 10 && counts.candidates > 0 && reached >= 2; round++) {
      const k = round === 0 ? counts.candidates - 1 : random(counts.candidates);
      assert.equal(firstDifference(session.candidates(k, k + 1), linesOf(1 + 3 * k, 4 + 3 * k)), -1, `candidate ${k}`);
      const verdictLine = linesOf(2 + 3 * k, 3 + 3 * k).toString();
      assert.equal(session.verdict(k) === "good loop", verdictLine === "Is A Good Loop \n");
    }

    // The searches against a scan of the report: the ids of every header and loop list line.
    const text = expected.out.toString();
    const headers = [...text.matchAll(/^Testing Path: (.*) $/gm)].map((m) => m[1].split(" ").map(BigInt));
    const loopLines = [...text.matchAll(/^ \u2022 Loop \((.*)\) is a cycle$/gm)].map((m) => m[1].split(", ").map(BigInt));
    const loopCandidates = [...text.matchAll(/^Testing Path: .*\n(.*)$/gm)].flatMap((m, k) => m[1] === "Is A Good Loop " ? [k] : []);
    if (reached >= 3) {
      const loops = session.loops(0, counts.goodLoops);
      assert.deepEqual(loops.map((loop) => loop.ids), loopLines);
      assert.deepEqual(loops.map((loop) => loop.candidate), loopCandidates);
      assert.equal(firstDifference(session.loopLines(0, counts.goodLoops), linesOf(2 + 3 * counts.candidates, 2 + 3 * counts.candidates + counts.goodLoops)), -1);
      const ids = new Set([...headers.flat(), 424242n]);
      for (const id of [...ids].slice(0, 12)) {
        const holding = headers.map((ids) => ids.includes(id));
        const loopHolding = loopLines.map((ids) => ids.includes(id));
        assert.equal(session.countCandidatesHolding(id), holding.filter(Boolean).length);
        assert.equal(session.countLoopsHolding(String(id)), loopHolding.filter(Boolean).length);
        for (const from of [0, random(counts.candidates + 1), counts.candidates]) {
          const next = holding.findIndex((held, k) => held && k >= from);
          const previous = holding.findLastIndex((held, k) => held && k <= from);
          assert.equal(session.candidatesHolding(id, from, 1), next < 0 ? null : next);
          assert.equal(session.candidatesHolding(id, from, -1), previous < 0 ? null : previous);
          const nextLoop = loopHolding.findIndex((held, i) => held && loopCandidates[i] >= from);
          const previousLoop = loopHolding.findLastIndex((held, i) => held && loopCandidates[i] <= from);
          assert.equal(session.loopsHolding(id, from, 1), nextLoop < 0 ? null : nextLoop);
          assert.equal(session.loopsHolding(id, from, -1), previousLoop < 0 ? null : previousLoop);
        }
      }
    }

    assert.equal(counts.pictureHeight > 0, expected.png !== null);
    if (expected.png) {
      const want = decodePng(expected.png);
      assert.equal(counts.pictureHeight, want.height);
      assert.equal(firstDifference(decodePng(picture).pixels, want.pixels), -1, "the run's own graph.png");
      const bands = [[0, 1], [want.height - 1, want.height], [0, want.height], [824, 866]];
      for (let k = 0; k < 6; k++) {
        const first = random(want.height);
        bands.push([first, first + random(want.height - first + 1)]);
      }
      for (const [first, end] of bands) {
        const rows = session.rows(first, end);
        assert.ok(rows instanceof Uint8ClampedArray);
        assert.equal(firstDifference(rows, want.pixels.subarray(first * width * 3, end * width * 3)), -1, `rows ${first} to ${end}`);
      }
      const rgba = session.rows(want.height - 50, want.height, { alpha: true });
      const rgb = want.pixels.subarray((want.height - 50) * width * 3);
      assert.equal(rgba.length, 50 * width * 4);
      assert.ok(rgba.every((value, i) => value === (i % 4 === 3 ? 255 : rgb[(i >> 2) * 3 + (i % 4)])));
      // Into an array handed over: filled where it is long enough, its own buffer given back; else a new one.
      const into = new Uint8ClampedArray(60 * width * 4).fill(7);
      const filled = session.rows(want.height - 50, want.height, { alpha: true, into });
      assert.equal(filled.buffer, into.buffer);
      assert.equal(firstDifference(filled, rgba), -1, "rows filled into an array handed over");
      const short = new Uint8ClampedArray(width * 4);
      assert.notEqual(session.rows(want.height - 50, want.height, { alpha: true, into: short }).buffer, short.buffer);
    }

    if (counts.goodLoops > 0 && expected.png) {
      const i = counts.goodLoops - 1;
      const alone = decodePng(session.loopAlonePng(i));
      assert.equal(alone.height, 980);
      assert.equal(session.loopAloneHeight(i), 980);
      assert.equal(session.loopAloneFailure(i), "");
      assert.equal(firstDifference(session.loopAloneRows(i, 0, 980), alone.pixels), -1);
      // Below the chart: the heading as graph.png has it, and the loop's own line.
      const heading = [826 * width * 3, 864 * width * 3];
      assert.equal(firstDifference(alone.pixels.subarray(...heading), decodePng(expected.png).pixels.subarray(...heading)), -1);
    }
    session.close();
    assert.throws(() => session.reportLines(0, 1), /closed/);
  });
}

// The chunks of a download, as the page hands them on: each written into the buffer of the one before
// (its spare), whatever the lines' lengths.
async function chunksOf(session, target, counts = session.counts) {
  const chunks = reportChunks((first, end, spare) => Promise.resolve(session.reportLines(first, end, spare)), counts, target);
  const parts = [];
  let reused = 0, spare = null;
  for (let next = await chunks.next(); !next.done; next = await chunks.next(spare)) {
    if (spare && next.value.buffer === spare.buffer) reused++;
    parts.push(Buffer.from(next.value));
    spare = next.value;
  }
  return { bytes: Buffer.concat(parts), count: parts.length, reused };
}

test("a report's download in chunks is the native report, its buffers used again", async () => {
  const reportOf = (n) => `${ring(n).split("\n").slice(0, n).join("\n")}\n${Array.from({ length: n }, (_, i) => i + 1).join(",")}\n`;
  for (const [name, data] of [...cases, ["a report of 120 ids", reportOf(120)]]) {
    const expected = runNative(data).out;
    const { session } = await openOn(data);
    for (const target of [1, 100, 64 << 10, 1 << 20]) {
      const { bytes, count, reused } = await chunksOf(session, target);
      assert.equal(firstDifference(bytes, expected), -1, `${name}, chunks of about ${target} bytes`);
      if (target === 64 << 10 && expected.length > 4 * target) {
        assert.ok(count >= expected.length / (2 * target) && count <= (2 * expected.length) / target, `${name}: ${count} chunks`);
        assert.ok(reused >= count / 2, `${name}: ${reused} of ${count} chunks in the buffer before`);
      }
    }
    session.close();
  }
});

test("a report's download that would end short or long fails rather than pass for whole", async () => {
  const { session } = await openOn(fs.readFileSync(path.join(root, "examples/Data.txt"), "latin1"));
  for (const bytes of [session.counts.reportBytes + 1, session.counts.reportBytes - 1]) {
    await assert.rejects(chunksOf(session, 100, { ...session.counts, reportBytes: bytes }), /the session wrote/);
  }
  session.close();
});

// A session whose run wrote graph.png into a file of its own as it went, so that a picture of 125 MB is
// never held here whole: the file, its size, and the session.
async function openWritingPicture(data, dir) {
  const file = path.join(dir, "graph.png");
  const fd = fs.openSync(file, "w");
  let bytes = 0;
  try {
    const program = await loadProgram({
      createLoopgraph, module, fonts, onReport() {}, onDiagnostic() {},
      onPicture(chunk) { bytes += fs.writeSync(fd, chunk); },
    });
    return { session: program.open(new Uint8Array(Buffer.from(data, "latin1"))), file, bytes };
  } finally {
    fs.closeSync(fd);
  }
}

// graph.png written again in chunks of about target bytes, each held to the same bytes of file as it
// comes, and written into the buffer of the one before: how many chunks, how many reused a buffer, and
// where the first difference lay (-1: none).
async function pictureAgainstFile(session, bytes, file, target) {
  const ask = {
    open: async () => session.openPicture(),
    next: async (handle, atLeast, spare) => session.pictureBytes(handle, atLeast, spare),
    close: async (handle) => session.closePicture(handle),
  };
  const fd = fs.openSync(file, "r");
  let count = 0, reused = 0, at = 0, spare = null, differs = -1;
  try {
    const chunks = pictureChunks(ask, bytes, target);
    for (let next = await chunks.next(); !next.done; next = await chunks.next(spare)) {
      const chunk = next.value;
      if (spare && chunk.buffer === spare.buffer) reused++;
      if (count && !chunk.length) throw new Error("an empty chunk");
      const want = Buffer.alloc(chunk.length);
      fs.readSync(fd, want, 0, chunk.length, at);
      const where = firstDifference(chunk, want);
      if (where >= 0 && differs < 0) differs = at + where;
      at += chunk.length;
      count++;
      spare = chunk;
    }
  } finally {
    fs.closeSync(fd);
  }
  assert.equal(at, bytes);
  return { count, reused, differs };
}

test("graph.png's download in chunks is the run's own file byte for byte, its buffers used again", async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "loopgraph-picture-"));
  try {
    // complete200: 788,980 rows, 125 MB of file, compared a chunk at a time.
    for (const [name, data, targets] of [["worked example", cases[0][1], [1, 100 << 10, 1 << 20]],
                                         ["many loops", cases[5][1], [1, 1 << 20]],
                                         ["long path", cases[4][1], [1 << 20]],
                                         ["complete200", complete(200), [1 << 20]]]) {
      const { session, file, bytes } = await openWritingPicture(data, dir);
      assert.ok(bytes > 0, name);
      for (const target of targets) {
        const { count, reused, differs } = await pictureAgainstFile(session, bytes, file, target);
        assert.equal(differs, -1, `${name}, chunks of at least ${target} bytes: byte ${differs} differs`);
        if (count > 4) assert.ok(reused >= count / 2, `${name}: ${reused} of ${count} chunks in the buffer before`);
        if (name === "complete200") console.log(`complete200: ${bytes} bytes of graph.png in ${count} chunks, ${reused} in the buffer before`);
      }
      // Two copies at once are each the whole file, and a closed one answers no more.
      const first = session.openPicture(), second = session.openPicture();
      assert.notEqual(first, second);
      const a = session.pictureBytes(first, 1), b = session.pictureBytes(second, 1);
      assert.equal(firstDifference(a, b), -1);
      session.closePicture(first);
      assert.throws(() => session.pictureBytes(first, 1), /not open/);
      session.closePicture(second);
      session.close();
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test("graph.png is written again only where the run saved it whole, and a download that would end short or long fails", async () => {
  for (const data of [cases[1][1], "1:2\n2:1\n18446744073709551616,1,2\n"]) {
    const { session } = await openOn(data);
    assert.throws(() => session.openPicture(), /graph.png was not saved whole/);
    session.close();
  }
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "loopgraph-picture-"));
  try {
    const { session, file, bytes } = await openWritingPicture(cases[0][1], dir);
    for (const said of [bytes + 1, bytes - 1]) await assert.rejects(pictureAgainstFile(session, said, file, 1000), /the session wrote/);
    session.close();
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
