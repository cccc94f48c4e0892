// The worker's store of the whole report: a file in the origin's private file system, which the page
// offers for download, or, where there is none, memory up to memoryReportBytes. Either may give out part
// way (the storage full, the memory limit passed) and so may the file's closing: the run goes on, the
// first and last bytes still show (report-ends.js), and `lost` says why the whole is not there.

import { openPrivateFile } from "./private-file.js";

// Without a private file system the report is kept whole in memory up to this size, and past it only
// its first and last bytes: 487 MB of report would otherwise sit in the tab, twice over.
export const memoryReportBytes = 32 << 20;
// What the report's file takes in one write (ReportStore.toFile).
const fileBatchBytes = 1 << 20;

export class ReportStore {
  // name: the file's name in the private file system, or null where the page gives the report none, and
  // then unstored says why.
  static async open(name, unstored) {
    const store = new ReportStore();
    store.unstored = unstored ?? null;
    if (!name) return store;
    try {
      ({ handle: store.handle, access: store.access } = await openPrivateFile(name));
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

  // The report is not to be stored at all (it would not fit): nothing more goes to the store.
  refuse(why) {
    if (!this.lost) this.giveUp(why);
  }

  giveUp(why) {
    this.lost = why;
    this.parts = [];
    this.closeFile();
  }

  // The file's handle let go, whatever its closing says: a handle left open would hold the file locked
  // until the worker ends.
  closeFile() {
    const access = this.access;
    this.access = null;
    try {
      access?.close();
    } catch {
      // Closed or broken already; what it held is given up either way.
    }
  }

  // { whole: a File or Blob of the whole report, or null; lost: why not, or null }. It never throws: the
  // run is over, and whatever goes wrong with the report's file, the run's end is still shown.
  async close() {
    if (!this.lost && this.access) {
      this.flushBatch();
      try {
        this.access?.flush();
      } catch (error) {
        this.giveUp(`storing its end in the browser's storage failed (${error.name})`);
      }
    }
    if (this.lost) return { whole: null, lost: this.lost };
    if (!this.handle) return { whole: new Blob(this.parts, { type: "text/plain" }), lost: null };
    this.closeFile();
    try {
      return { whole: await this.handle.getFile(), lost: null };
    } catch (error) {
      return { whole: null, lost: `the browser's storage could not give its file back (${error.name})` };
    }
  }
}
