// The worker's store of graph.png as the program writes it: a file in the origin's private file system,
// which the page offers for download as a File that the browser keeps on disk, or, where there is none,
// Blobs. complete-200's graph.png is 125 MB, which as Blobs Chromium and Firefox held in their memory
// beside the run (bench/README.md). A file that gives out part way (the storage full) goes on in Blobs,
// with what it held read back first: the picture is kept whole either way. Where there is no file and
// the page says that the run's session will write graph.png again for its download (picture-download.js),
// the store keeps none of its bytes and only counts them, for the download's exact length: Blobs of
// complete-200's 125 MB took WebKitGTK's peak, scrolling the picture, 413 to 461 MiB above its start,
// against 299 without them (bench/README.md).

import { openPrivateFile } from "./private-file.js";

// What the file takes in one write: the program writes 1 MiB chunks of graph.png (its IDAT chunks).
const batchBytes = 1 << 20;

export class PictureStore {
  // name: the file's name in the private file system, or null for none. writtenAgain: the session will
  // write graph.png again for its download, so that where there is no file its bytes are only counted.
  static async open(name, { writtenAgain = false } = {}) {
    const store = new PictureStore();
    store.counted = writtenAgain;
    if (!name) return store;
    try {
      ({ handle: store.handle, access: store.access } = await openPrivateFile(name));
    } catch {
      store.handle = store.access = null;  // Blobs, then
    }
    return store;
  }

  constructor() {
    this.handle = this.access = null;
    this.parts = [];  // Blobs, where there is no file or it gave out, unless counted
    this.counted = false;
    this.stored = 0;  // bytes in the file, or written at all where they are counted
    this.opened = false;
  }

  write(bytes) {
    this.opened = true;
    if (this.access) {
      try {
        if (this.access.write(bytes, { at: this.stored }) !== bytes.length) throw new DOMException("short write", "QuotaExceededError");
        this.stored += bytes.length;
        return;
      } catch {
        this.giveUpFile();
      }
    }
    if (this.counted) {
      this.stored += bytes.length;
      return;
    }
    // Each write goes into a Blob of its own at once, which the browser may keep outside the worker's
    // heap: WebKitGTK took 100 MB more at its peak over 33 MB of picture when the writes were copied
    // into arrays and then into one Blob (bench/README.md).
    this.parts.push(new Blob([bytes]));
  }

  // The file given up, and its bytes so far read back into Blobs, or only counted on.
  giveUpFile() {
    const access = this.access;
    this.access = null;
    try {
      for (let at = 0; !this.counted && at < this.stored; at += batchBytes) {
        const chunk = new Uint8Array(Math.min(batchBytes, this.stored - at));
        access.read(chunk, { at });
        this.parts.push(new Blob([chunk]));
      }
    } finally {
      try { access.close(); } catch { /* gone already */ }
      this.handle = null;
    }
  }

  // graph.png as a File or a Blob, { bytes, writtenAgain: true } where it was only counted, or null
  // where the program never opened it. Never throws: a file that cannot be given back is read into
  // Blobs (or counted).
  async close() {
    if (!this.opened) return null;
    if (this.access) {
      try {
        this.access.flush();
        this.access.close();
        this.access = null;
        return await this.handle.getFile();
      } catch {
        if (this.access) this.giveUpFile();
      }
    }
    if (this.counted) return { bytes: this.stored, writtenAgain: true };
    return new Blob(this.parts, { type: "image/png" });
  }
}
