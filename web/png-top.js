// The size of a PNG and the pixels of its top rows, for a picture too tall for the browser to show whole
// (800 x 201,140 pixels would take 640 MB as an image). The file is read chunk by chunk from its Blob and
// only the rows wanted are inflated, by the browser's own zlib (DecompressionStream), so that neither the
// file nor the picture is ever held whole. Only what graph.png is made of is read: 8-bit RGB, every row
// unfiltered (filter type 0), which the program always writes.

const signature = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
const bytesPerPixel = 3;

async function bytesAt(blob, at, length) {
  return new Uint8Array(await blob.slice(at, at + length).arrayBuffer());
}

// Every chunk's type and where its data lies, in file order.
async function* chunks(blob) {
  for (let at = signature.length; at + 12 <= blob.size;) {
    const header = await bytesAt(blob, at, 8);
    const length = new DataView(header.buffer).getUint32(0);
    yield { type: String.fromCharCode(...header.subarray(4, 8)), start: at + 8, end: at + 8 + length };
    at += 12 + length;
  }
}

export async function pngSize(blob) {
  const head = await bytesAt(blob, 0, 33);
  if (head.length < 33 || !signature.every((byte, i) => head[i] === byte)) throw new Error("not a PNG");
  const view = new DataView(head.buffer);
  const type = String.fromCharCode(...head.subarray(12, 16));
  if (type !== "IHDR" || head[24] !== 8 || head[25] !== 2) throw new Error("not an 8-bit RGB PNG");
  return { width: view.getUint32(16), height: view.getUint32(20) };
}

// The picture's first `rows` rows (or all of them, if fewer), as RGBA pixels for an ImageData.
export async function pngTop(blob, rows) {
  const { width, height } = await pngSize(blob);
  const take = Math.min(rows, height);
  const stride = 1 + width * bytesPerPixel;
  const filtered = new Uint8Array(stride * take);

  const inflate = new DecompressionStream("deflate");
  const writer = inflate.writable.getWriter();
  const reader = inflate.readable.getReader();
  // Fed one IDAT chunk at a time while the rows are read, and stopped once there are enough.
  const feeding = (async () => {
    for await (const chunk of chunks(blob)) {
      if (chunk.type !== "IDAT") continue;
      await writer.write(await bytesAt(blob, chunk.start, chunk.end - chunk.start));
    }
    await writer.close();
  })();
  feeding.catch(() => {});  // cancelling the reader fails the feeding's last write, which is expected
  for (let got = 0; got < filtered.length;) {
    const { value, done } = await reader.read();
    if (done) throw new Error("the picture's data ends early");
    filtered.set(value.subarray(0, filtered.length - got), got);
    got += Math.min(value.length, filtered.length - got);
  }
  await reader.cancel();

  const pixels = new Uint8ClampedArray(width * take * 4);
  for (let y = 0; y < take; y++) {
    if (filtered[y * stride] !== 0) throw new Error(`row ${y} of the picture is filtered, which graph.png never is`);
    const row = filtered.subarray(y * stride + 1, (y + 1) * stride);
    for (let x = 0, out = y * width * 4; x < width; x++, out += 4) {
      pixels[out] = row[x * 3];
      pixels[out + 1] = row[x * 3 + 1];
      pixels[out + 2] = row[x * 3 + 2];
      pixels[out + 3] = 255;
    }
  }
  return { width, rows: take, pixels };
}
