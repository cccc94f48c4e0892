// One run of loopgraph, in a worker of its own: the page starts a fresh one for every run and ends it
// after the run or at Cancel, so that all the memory a run took goes with the worker.
//
// In:  { run: a number of its own, data: Uint8Array (Data.txt), module: WebAssembly.Module,
//        fonts: { normal, bold } (ArrayBuffers) }
// Out: { type: "progress", stage: "candidates" | "rows", done, total }
//      { type: "report", bytes, head?, tail? }        the report so far: its size, its first and last bytes
//      { type: "end", status, diagnostic, report, picture, width, height, preview, previewRows }

import createLoopgraph from "./loopgraph-web.js";
import { pngSize, pngTop } from "./png-top.js";

// What the page keeps of the report on screen; the whole of it goes to a file.
const headBytes = 64 << 10;
const tailBytes = 64 << 10;
// Pictures up to this height are shown whole; a taller one shows its top rows (previewRows).
const wholePictureRows = 16384;
const previewRows = 4096;
// How often the page hears of progress and of the report while a run goes on.
const postEveryMs = 100;

// The report as it is printed: every byte to a file in the origin's private file system, which the
// page offers for download, so that a report of hundreds of megabytes never sits in memory; the first
// and last bytes for the screen. Where that file system is missing, the bytes are kept as a Blob's parts.
class ReportSink {
  // Each run writes a file of its own: a cancelled run's worker may hold its file a moment longer. The
  // reports of earlier runs are removed, those still held the next time.
  static async open(run) {
    const sink = new ReportSink();
    try {
      const root = await navigator.storage.getDirectory();
      for await (const name of root.keys())
        if (name.startsWith("report-")) await root.removeEntry(name).catch(() => {});
      sink.handle = await root.getFileHandle(`report-${run}.txt`, { create: true });
      sink.access = await sink.handle.createSyncAccessHandle();
      sink.access.truncate(0);
    } catch {
      sink.handle = sink.access = null;
      sink.parts = [];
    }
    return sink;
  }

  constructor() {
    this.bytes = 0;
    this.head = new Uint8Array(headBytes);
    this.tail = new Uint8Array(tailBytes);  // a ring: byte i of the report at i % tailBytes
    this.lastPost = 0;
  }

  write(chunk) {
    if (this.access) this.access.write(chunk, { at: this.bytes });
    else this.parts.push(chunk.slice());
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

  // The last tailBytes of the report in order, or those after the head when it is shorter.
  tailInOrder() {
    const length = Math.min(tailBytes, this.bytes - headBytes);
    if (length <= 0) return null;
    const out = new Uint8Array(length);
    for (let i = 0; i < length; i++) out[i] = this.tail[(this.bytes - length + i) % tailBytes];
    return out;
  }

  post(force) {
    const now = performance.now();
    if (!force && now - this.lastPost < postEveryMs) return;
    this.lastPost = now;
    postMessage({ type: "report", bytes: this.bytes, head: this.head.slice(0, Math.min(this.bytes, headBytes)),
                  tail: this.tailInOrder() });
  }

  async close() {
    this.post(true);
    if (!this.access) return new Blob(this.parts, { type: "text/plain" });
    this.access.flush();
    this.access.close();
    return this.handle.getFile();
  }
}

// Makes a character device whose writes go to a function, and puts it in place of fd: the program's
// standard output then reaches the page in the program's own writes of 128 KiB, byte for byte.
function redirect(FS, fd, major, path, take) {
  const device = FS.makedev(major, 0);
  FS.registerDevice(device, {
    open() {},
    close() {},
    read() { return 0; },
    write(stream, buffer, offset, length) {
      take(buffer.subarray(offset, offset + length));
      return length;
    },
  });
  FS.mkdev(path, device);
  FS.close(FS.streams[fd]);
  const stream = FS.open(path, "w");
  if (stream.fd !== fd) throw new Error(`${path} opened as ${stream.fd}, not ${fd}`);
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

async function run({ run, data, module, fonts }) {
  const report = await ReportSink.open(run);
  const diagnostic = [];
  let status = null;
  const program = await createLoopgraph({
    fontFolder: "/fonts",
    onProgress: progressPoster(),
    onExit(code) { status = code; },
    instantiateWasm(imports, done) {
      WebAssembly.instantiate(module, imports).then((instance) => done(instance, module));
      return {};
    },
  });
  const FS = program.FS;
  FS.mkdir("/fonts");
  FS.writeFile("/fonts/DejaVuSans.ttf", new Uint8Array(fonts.normal));
  FS.writeFile("/fonts/DejaVuSans-Bold.ttf", new Uint8Array(fonts.bold));
  FS.mkdir("/run");
  FS.chdir("/run");
  FS.writeFile("/run/Data.txt", data);
  redirect(FS, 1, 64, "/dev/report", (bytes) => report.write(bytes));
  redirect(FS, 2, 65, "/dev/diagnostic", (bytes) => diagnostic.push(bytes.slice()));

  const returned = program.callMain([]);
  if (status === null) status = returned;

  const end = { type: "end", status, diagnostic: new TextDecoder().decode(await new Blob(diagnostic).arrayBuffer()) };
  end.report = await report.close();
  end.picture = null;
  if (FS.analyzePath("/run/graph.png").exists) {
    const png = FS.readFile("/run/graph.png");
    end.picture = new Blob([png], { type: "image/png" });
    Object.assign(end, pngSize(png));
    if (end.height > wholePictureRows) {
      end.preview = await pngTop(png, previewRows);
      end.previewRows = previewRows;
    }
  }
  postMessage(end);
}

onmessage = (event) => {
  run(event.data).catch((error) => {
    postMessage({ type: "end", status: null, diagnostic: `the run failed in the browser: ${error}`, report: null,
                  picture: null });
  });
};
