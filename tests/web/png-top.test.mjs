// web/png-top.js under Node: the top rows of a PNG read from a Blob, and the four ways it refuses one that
// is not what graph.png is made of. The PNGs are framed here around zlib streams from node:zlib; their
// CRCs are zeros, since png-top.js reads none.
//
//   node --test tests/web/png-top.test.mjs

import assert from "node:assert/strict";
import test from "node:test";
import { deflateSync } from "node:zlib";

import { pngSize, pngTop } from "../../web/png-top.js";

// Node 18 has DecompressionStream only in node:stream/web.
globalThis.DecompressionStream ??= (await import("node:stream/web")).DecompressionStream;

const signature = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];

function chunk(type, data) {
  const out = new Uint8Array(12 + data.length);
  new DataView(out.buffer).setUint32(0, data.length);
  out.set([...type].map((c) => c.charCodeAt(0)), 4);
  out.set(data, 8);
  return out;
}

// A PNG of width x height as IHDR says, whose IDAT holds `rows`: each an array of bytes after its filter
// byte, RGB unless colourType says otherwise. idatParts cuts the zlib stream into that many IDAT chunks.
function png({ width, height, rows, colourType = 2, filter = 0, idatParts = 1 }) {
  const ihdr = new Uint8Array(13);
  const view = new DataView(ihdr.buffer);
  view.setUint32(0, width);
  view.setUint32(4, height);
  ihdr.set([8, colourType, 0, 0, 0], 8);
  const raw = rows.flatMap((row, y) => [y === 1 ? filter : 0, ...row]);
  const zlib = deflateSync(Uint8Array.from(raw));
  const step = Math.ceil(zlib.length / idatParts);
  const idats = [];
  for (let at = 0; at < zlib.length; at += step) idats.push(chunk("IDAT", zlib.subarray(at, at + step)));
  return new Blob([Uint8Array.from(signature), chunk("IHDR", ihdr), ...idats, chunk("IEND", new Uint8Array(0))]);
}

// Row y of a picture 3 pixels wide: pixel x is (y, x, y + x).
const row = (y) => [0, 1, 2].flatMap((x) => [y, x, (y + x) & 0xff]);
const rows = (count) => Array.from({ length: count }, (_, y) => row(y));

test("the top rows come out as RGBA, from a zlib stream cut into chunks anywhere", async () => {
  for (const idatParts of [1, 3, 40]) {
    const picture = png({ width: 3, height: 300, rows: rows(300), idatParts });
    assert.deepEqual(await pngSize(picture), { width: 3, height: 300 });
    for (const wanted of [1, 7, 300, 1000]) {
      const top = await pngTop(picture, wanted);
      const take = Math.min(wanted, 300);
      assert.equal(top.width, 3);
      assert.equal(top.rows, take);
      const rgba = rows(take).flatMap((r) => [0, 1, 2].flatMap((x) => [...r.slice(3 * x, 3 * x + 3), 255]));
      assert.ok(Buffer.from(top.pixels).equals(Buffer.from(rgba)), `${idatParts} parts, ${wanted} rows`);
    }
  }
});

test("each thing that graph.png never is gets its own refusal", async () => {
  const cases = {
    "not a PNG": [new Blob(["1:2\n2:3\n3:1\n1,2,3\n"]), /^not a PNG$/],
    "a PNG cut inside its header": [new Blob([Uint8Array.from(signature)]), /^not a PNG$/],
    "an RGBA PNG": [png({ width: 1, height: 1, rows: [[1, 2, 3, 4]], colourType: 6 }), /^not an 8-bit RGB PNG$/],
    "fewer rows than its header says": [png({ width: 3, height: 10, rows: rows(4) }), /^the picture's data ends early$/],
    "a filtered row": [png({ width: 3, height: 5, rows: rows(5), filter: 1 }), /^row 1 of the picture is filtered, which graph.png never is$/],
  };
  for (const [name, [picture, refusal]] of Object.entries(cases)) {
    await assert.rejects(pngTop(picture, 8), { message: refusal }, name);
  }
});
