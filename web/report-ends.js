// The first and last bytes of the report, kept by the worker as the report goes by and posted to the page
// now and then as it grows: { type: "report", bytes, head, tail }. The page shows them in whole lines
// (report-view.js, which sets their sizes).

import { headBytes, tailBytes } from "./report-view.js";

export class ReportEnds {
  // post: how the ends reach the page; every: the least time between two posts, in milliseconds.
  constructor(post, every) {
    this.bytes = 0;
    this.head = new Uint8Array(headBytes);
    this.tail = new Uint8Array(tailBytes);  // a ring: byte i of the report at i % tailBytes
    this.lastPost = 0;
    this.send = post;
    this.every = every;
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
    if (!force && now - this.lastPost < this.every) return;
    this.lastPost = now;
    this.send({ type: "report", bytes: this.bytes, head: this.head.slice(0, Math.min(this.bytes, headBytes)),
                tail: this.tailInOrder() });
  }
}
