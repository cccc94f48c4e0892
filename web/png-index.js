// Any 8-bit RGB PNG, at any height, row band by row band: one pass over the file, read from its Blob in
// slices and never whole, records restart points (src/png_index/), and each band asked for is then
// decoded from the nearest one, reading only that stretch of the file. No decoded copy of the picture
// exists anywhere: a band lives in the WebAssembly's memory until it is copied out, and the index of a
// file of 125 MB takes about 25 MB. It runs wherever it is imported, in a worker on the page (the pass
// inflates for seconds) and under Node in its test.
//
//   const png = await openPng(blob, { module, onProgress(done, total), signal, spacingBytes });
//     blob      the file (a File or any Blob)
//     module    the program's compiled WebAssembly.Module (loopgraph-web.wasm), as the page compiles it
//               once; without one it is fetched beside this module
//     onProgress  called after each slice of the pass with the bytes read so far and the file's size
//     signal    an AbortSignal: aborting ends the pass (its promise rejects with an AbortError) or the
//               band being read, and frees what the file took
//     spacingBytes  how far apart the restart points lie, in bytes of rows; only the bench sets it
//   png.width, png.height       the picture's size in pixels
//   png.rows(first, end, into)  -> Promise<Uint8ClampedArray>: rows [first, end) as RGBA, width x 4 bytes a
//                                  row, ready for new ImageData(pixels, png.width); bands are read one at
//                                  a time, in the order asked. into: a Uint8ClampedArray to fill (its first
//                                  bytes are returned), so that a viewer that asks again and again reuses
//                                  one buffer; without it, a new array
//   png.stats()                 -> { points, indexBytes, restartRows }: the index's restart points and memory
//   png.close()                 frees the index; later calls of rows() reject
//
// A file that cannot be shown rejects openPng with an Error whose message says why in plain words ("the
// file is cut short: it ends at byte 5000, inside chunk IDAT at byte 33"), which the page shows as it is.

import createLoopgraph from "./loopgraph-web.js";

// The pass reads the file in slices of this size, the next one read while the last is inflated: a
// slice is garbage once fed, and 1 MiB kept the browser's peak lowest at the same speed (bench/README.md).
const sliceBytes = 1 << 20;

async function compiledModule(given) {
  if (given) return given;
  const url = new URL("loopgraph-web.wasm", import.meta.url);
  const response = await fetch(url);
  if (!response.ok) throw new Error(`the program could not be loaded (${response.status} for ${url.pathname})`);
  return WebAssembly.compile(await response.arrayBuffer());
}

// A fresh instance of the program with no run in it, and its memory, which the exports write into.
async function instance(module) {
  let memory = null;
  let failed;
  const failure = new Promise((resolve, reject) => { failed = reject; });
  const program = await Promise.race([failure, createLoopgraph({
    instantiateWasm(imports, done) {
      WebAssembly.instantiate(module, imports).then((made) => {
        memory = Object.values(made.exports).find((value) => value instanceof WebAssembly.Memory);
        done(made, module);
      }, failed);
      return {};
    },
  })]);
  if (!memory || typeof program._png_index_open !== "function") throw new Error("the program has no PNG index in it");
  return { program, memory };
}

function aborted() {
  return new DOMException("the PNG was not opened: cancelled", "AbortError");
}

async function slice(blob, from, to) {
  return new Uint8Array(await blob.slice(from, to).arrayBuffer());
}

export async function openPng(blob, { module, onProgress = () => {}, signal, spacingBytes = 0 } = {}) {
  if (signal?.aborted) throw aborted();
  const { program: p, memory } = await instance(await compiledModule(module));
  const handle = p._png_index_open(sliceBytes, spacingBytes);
  // The memory may grow during any call, which detaches every view of it: each use takes a new one.
  const bytes = (at, length) => new Uint8Array(memory.buffer, at, length);
  const message = () => new TextDecoder().decode(bytes(p._png_index_message(handle), p._png_index_message_length(handle)));
  const put = (data) => bytes(p._png_index_input(handle), data.length).set(data);
  let open = true;
  const close = () => {
    if (open) p._png_index_close(handle);
    open = false;
  };

  try {
    let next = blob.size > 0 ? slice(blob, 0, Math.min(sliceBytes, blob.size)) : null;
    for (let at = 0; next;) {
      const data = await next;
      if (signal?.aborted) throw aborted();
      const end = at + data.length;
      next = end < blob.size ? slice(blob, end, Math.min(end + sliceBytes, blob.size)) : null;
      put(data);
      if (p._png_index_feed(handle, end - at) !== 0) throw new Error(message());
      at = end;
      onProgress(at, blob.size);
    }
    if (p._png_index_finish(handle) !== 0) throw new Error(message());
  } catch (error) {
    close();
    throw error;
  }

  const width = p._png_index_width(handle);
  const height = p._png_index_height(handle);
  const points = p._png_index_points(handle);

  // One band at a time: the reader and its buffers are the program's, one per file.
  let queue = Promise.resolve();
  async function band(first, end, into) {
    if (!open) throw new Error("the PNG has been closed");
    if (!Number.isInteger(first) || !Number.isInteger(end) || first < 0 || end > height || first >= end)
      throw new RangeError(`rows ${first} to ${end} are not rows [first, end) of a picture of ${height} rows`);
    if (p._png_index_rows(handle, first, end) !== 0) throw new Error(message());
    const to = p._png_index_read_to(handle);
    let done = p._png_index_rows_done(handle) === 1;
    // The stretch up to read_to holds every row asked for; past it, on to the file's end if need be.
    for (let at = p._png_index_read_from(handle); !done && at < blob.size;) {
      if (signal?.aborted) throw aborted();
      const until = Math.min(blob.size, at + sliceBytes, at < to ? to : blob.size);
      const data = await slice(blob, at, until);
      if (!open) throw new Error("the PNG has been closed");
      put(data);
      const fed = p._png_index_rows_feed(handle, data.length);
      if (fed < 0) throw new Error(message());
      done = fed === 1;
      at = until;
    }
    if (!done) throw new Error("the file has changed since it was opened: it ends before the rows asked for");
    const pixels = bytes(p._png_index_pixels(handle), (end - first) * width * 4);
    if (into && into.length >= pixels.length) {
      into.set(pixels);
      return into.subarray(0, pixels.length);
    }
    return new Uint8ClampedArray(pixels);
  }

  return {
    width,
    height,
    rows(first, end, into) {
      const read = queue.then(() => band(first, end, into));
      queue = read.catch(() => {});
      return read;
    },
    stats() {
      const restartRows = [];
      for (let i = 0; i < points; i++) restartRows.push(p._png_index_point_row(handle, i));
      return { points, indexBytes: p._png_index_memory(handle), restartRows };
    },
    close,
  };
}
