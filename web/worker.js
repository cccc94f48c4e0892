// One run of loopgraph, in a worker of its own: the page starts a fresh one for every run and ends it
// after the run or at Cancel, so that all the memory a run took goes with the worker. run-loopgraph.js
// is the page's side of this protocol.
//
// In:  { data: Uint8Array (Data.txt), module: WebAssembly.Module, fonts: { normal, bold } (ArrayBuffers),
//        reportFile: the name of the file in the origin's private file system that the report goes to, or
//        null where the page has none }
// Out: { type: "progress", stage: "candidates" | "rows", done, total }
//      { type: "report", bytes, head, tail }    the report so far: its size, its first and last bytes
//      { type: "end", status, diagnostic, report: { whole, lost }, picture, width, height, preview, previewRows,
//        previewNote }
//      { type: "failed", message }               the run could not be run at all

import createLoopgraph from "./loopgraph-web.js";
import { runProgram } from "./program.js";
import { pngSize, pngTop } from "./png-top.js";
import { headBytes, memoryReportBytes, tailBytes } from "./report-view.js";

// What the report's file takes in one write (ReportStore.toFile).
const fileBatchBytes = 1 << 20;
// Pictures up to this height are shown whole; a taller one shows its top rows (previewRows).
const wholePictureRows = 16384;
const previewRows = 4096;
// How often the page hears of progress and of the report while a run goes on.
const postEveryMs = 100;

// Where the whole report goes: a file in the origin's private file system, which the page offers for
// download, or, where there is none, memory up to memoryReportBytes. Either may give out part way (the
// storage full, the memory limit passed): the run goes on, the first and last bytes still show, and
// `lost` says why the whole is not there.
class ReportStore {
  static async open(name) {
    const store = new ReportStore();
    if (!name) return store;
    try {
      const root = await navigator.storage.getDirectory();
      store.handle = await root.getFileHandle(name, { create: true });
      store.access = await store.handle.createSyncAccessHandle();
      store.access.truncate(0);
      store.batch = new Uint8Array(fileBatchBytes);
    } catch (error) {
      store.handle = store.access = null;
      store.unstored = `the browser's storage for this page could not be opened (${error.name})`;
    }
    return store;
  }

  constructor() {
    this.bytes = 0;
    this.handle = this.access = null;
    this.parts = [];
    this.batch = null;  // what goes to the file next, where there is one
    this.batched = this.stored = 0;
    this.lost = null;
    this.unstored = null;  // why the report is in memory rather than a file, where it is
  }

  write(chunk) {
    if (this.lost) return;
    if (this.access) {
      this.toFile(chunk);
    } else if (this.bytes + chunk.length <= memoryReportBytes) {
      this.parts.push(chunk.slice());
    } else {
      this.giveUp(`${this.unstored ?? "this browser gives the page no private file system"}, and a report of more than ${memoryReportBytes >> 20} MiB is not kept in memory`);
      return;
    }
    this.bytes += chunk.length;
  }

  // The program writes 128 KiB at a time; the file takes them in batches of fileBatchBytes, since a
  // write costs Firefox as much again per call as per byte (bench/README.md).
  toFile(chunk) {
    for (let at = 0; at < chunk.length && this.access;) {
      const n = Math.min(chunk.length - at, this.batch.length - this.batched);
      this.batch.set(chunk.subarray(at, at + n), this.batched);
      this.batched += n;
      at += n;
      if (this.batched === this.batch.length) this.flushBatch();
    }
  }

  flushBatch() {
    const bytes = this.batch.subarray(0, this.batched);
    try {
      if (this.access.write(bytes, { at: this.stored }) !== bytes.length) throw new DOMException("short write", "QuotaExceededError");
    } catch (error) {
      this.giveUp(error.name === "QuotaExceededError" ? "the browser's storage for this page is full"
                                                      : `writing it to the browser's storage failed (${error.name})`);
      return;
    }
    this.stored += bytes.length;
    this.batched = 0;
  }

  giveUp(why) {
    this.lost = why;
    this.parts = [];
    if (this.access) this.access.close();
    this.access = null;
  }

  // { whole: a File or Blob of the whole report, or null; lost: why not, or null }
  async close() {
    if (this.lost) return { whole: null, lost: this.lost };
    if (!this.access) return { whole: new Blob(this.parts, { type: "text/plain" }), lost: null };
    this.flushBatch();
    if (this.lost) return { whole: null, lost: this.lost };
    this.access.flush();
    this.access.close();
    return { whole: await this.handle.getFile(), lost: null };
  }
}

// The first and last bytes of the report, for the screen, posted now and then as the report grows.
class ReportEnds {
  constructor() {
    this.bytes = 0;
    this.head = new Uint8Array(headBytes);
    this.tail = new Uint8Array(tailBytes);  // a ring: byte i of the report at i % tailBytes
    this.lastPost = 0;
  }

  write(chunk) {
    if (this.bytes < headBytes) this.head.set(chunk.subarray(0, headBytes - this.bytes), this.bytes);
    const keep = chunk.subarray(Math.max(0, chunk.length - tailBytes));
    for (let i = 0, at = (this.bytes + chunk.length - keep.length) % tailBytes; i < keep.length;) {
      const n = Math.min(keep.length - i, tailBytes - at);
      this.tail.set(keep.subarray(i, i + n), at);
      i += n;
      at = 0;
    }
    this.bytes += chunk.length;
    this.post(false);
  }

  // The last tailBytes of the report in order, or the whole of a shorter one.
  tailInOrder() {
    const length = Math.min(tailBytes, this.bytes);
    const out = new Uint8Array(length);
    const start = (this.bytes - length) % tailBytes;
    const first = Math.min(length, tailBytes - start);
    out.set(this.tail.subarray(start, start + first));
    out.set(this.tail.subarray(0, length - first), first);
    return out;
  }

  post(force) {
    const now = performance.now();
    if (!force && now - this.lastPost < postEveryMs) return;
    this.lastPost = now;
    postMessage({ type: "report", bytes: this.bytes, head: this.head.slice(0, Math.min(this.bytes, headBytes)),
                  tail: this.tailInOrder() });
  }
}

function progressPoster() {
  let lastPost = 0, lastStage = -1;
  return (stage, done, total) => {
    const now = performance.now();
    if (stage === lastStage && done !== total && now - lastPost < postEveryMs) return;
    lastPost = now;
    lastStage = stage;
    postMessage({ type: "progress", stage: stage === 0 ? "candidates" : "rows", done, total });
  };
}

// The top of a picture too tall to show whole: a PNG where the worker can draw one, else the pixels for
// the page to draw. A preview that cannot be made leaves the picture itself as it is.
async function preview(picture) {
  try {
    const top = await pngTop(picture, previewRows);
    if (typeof OffscreenCanvas === "undefined") return { preview: top, previewRows: top.rows };
    const canvas = new OffscreenCanvas(top.width, top.rows);
    canvas.getContext("2d").putImageData(new ImageData(top.pixels, top.width, top.rows), 0, 0);
    return { preview: await canvas.convertToBlob({ type: "image/png" }), previewRows: top.rows };
  } catch (error) {
    return { preview: null, previewNote: `this browser could not show its top here (${error.message || error.name})` };
  }
}

async function run({ data, module, fonts, reportFile }) {
  const store = await ReportStore.open(reportFile);
  const ends = new ReportEnds();
  const diagnostic = [];
  const picture = [];
  const { status, pictureOpened } = await runProgram({
    createLoopgraph, module, fonts, data,
    onProgress: progressPoster(),
    onReport(bytes) { store.write(bytes); ends.write(bytes); },
    onDiagnostic(bytes) { diagnostic.push(bytes.slice()); },
    // Each write goes into a Blob of its own at once, which the browser may keep outside the worker's
    // heap: WebKitGTK took 100 MB more at its peak over 33 MB of picture when the writes were copied
    // into arrays and then into one Blob (bench/README.md).
    onPicture(bytes) { picture.push(new Blob([bytes])); },
  });
  ends.post(true);

  const end = { type: "end", status, diagnostic: new TextDecoder().decode(await new Blob(diagnostic).arrayBuffer()),
                report: await store.close(), picture: null };
  if (pictureOpened) {
    end.picture = new Blob(picture, { type: "image/png" });
    try {
      Object.assign(end, await pngSize(end.picture));
      if (end.height > wholePictureRows) Object.assign(end, await preview(end.picture));
    } catch {
      // A picture cut short (the run stopped while drawing it) has no size to show; it is offered as it is.
    }
  }
  const transfer = end.preview?.pixels ? [end.preview.pixels.buffer] : [];
  postMessage(end, transfer);
}

onmessage = (event) => {
  run(event.data).catch((error) => postMessage({ type: "failed", message: `${error.message || error}` }));
};
