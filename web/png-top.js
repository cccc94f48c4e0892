// The size of a PNG and a picture of its top rows, for a picture too tall for the browser to show whole
// (800 x 201,140 pixels would take 640 MB as an image). Only the rows wanted are inflated, by the
// browser's own zlib (DecompressionStream), and only 8-bit RGB, the kind graph.png is, is read.

const signature = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];

function* chunks(png) {
  const view = new DataView(png.buffer, png.byteOffset, png.byteLength);
  for (let at = signature.length; at + 12 <= png.length;) {
    const length = view.getUint32(at);
    const type = String.fromCharCode(...png.subarray(at + 4, at + 8));
    yield { type, data: png.subarray(at + 8, at + 8 + length) };
    at += 12 + length;
  }
}

export function pngSize(png) {
  if (!signature.every((byte, i) => png[i] === byte)) throw new Error("not a PNG");
  const { type, data } = chunks(png).next().value;
  if (type !== "IHDR" || data[8] !== 8 || data[9] !== 2) throw new Error("not an 8-bit RGB PNG");
  const view = new DataView(data.buffer, data.byteOffset, data.byteLength);
  return { width: view.getUint32(0), height: view.getUint32(4) };
}

// The Paeth predictor: of the left, upper and upper-left bytes, the one nearest their gradient a + b - c.
function paeth(a, b, c) {
  const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Undoes a row's filter in place, given the row above it (zeros for the first).
function unfilter(type, row, above) {
  const bpp = 3;
  for (let i = 0; i < row.length; i++) {
    const a = i >= bpp ? row[i - bpp] : 0, b = above[i], c = i >= bpp ? above[i - bpp] : 0;
    const add = type === 0 ? 0 : type === 1 ? a : type === 2 ? b : type === 3 ? (a + b) >> 1 : paeth(a, b, c);
    row[i] = (row[i] + add) & 0xff;
  }
}

// A PNG blob of the picture's first `rows` rows (or all of them, if fewer).
export async function pngTop(png, rows) {
  const { width, height } = pngSize(png);
  const take = Math.min(rows, height);
  const stride = 1 + width * 3;
  const idat = [...chunks(png)].filter((chunk) => chunk.type === "IDAT").map((chunk) => chunk.data);
  const reader = new Blob(idat).stream().pipeThrough(new DecompressionStream("deflate")).getReader();
  const filtered = new Uint8Array(stride * take);
  for (let got = 0; got < filtered.length;) {
    const { value, done } = await reader.read();
    if (done) throw new Error("the picture's data ends early");
    filtered.set(value.subarray(0, filtered.length - got), got);
    got += Math.min(value.length, filtered.length - got);
  }
  await reader.cancel();

  const pixels = new ImageData(width, take);
  let above = new Uint8Array(width * 3);
  for (let y = 0; y < take; y++) {
    const row = filtered.subarray(y * stride + 1, (y + 1) * stride);
    unfilter(filtered[y * stride], row, above);
    for (let x = 0, out = y * width * 4; x < width; x++, out += 4) {
      pixels.data[out] = row[x * 3];
      pixels.data[out + 1] = row[x * 3 + 1];
      pixels.data[out + 2] = row[x * 3 + 2];
      pixels.data[out + 3] = 255;
    }
    above = row;
  }
  const canvas = new OffscreenCanvas(width, take);
  canvas.getContext("2d").putImageData(pixels, 0, 0);
  return canvas.convertToBlob({ type: "image/png" });
}
