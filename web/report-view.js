// What the page shows of a report: its first and last bytes in whole lines. Plain functions of bytes,
// with no page in them, so that tests/web/views.test.mjs holds them to their cases under Node. The
// worker keeps the two ends as the report goes by (report-ends.js), of the sizes set here.

// What the page keeps of the report on screen; the whole of it goes to a file.
export const headBytes = 64 << 10;
export const tailBytes = 64 << 10;

const newline = 0x0a;

// The text of the report's ends, from the first min(bytes, headBytes) bytes (head) and the last
// min(bytes, tailBytes) (tail), in whole lines: { head, tail, gap, hidden }, hidden the bytes not shown. Where head and tail meet or overlap
// the whole report is known, and it is all in head, with no gap. Otherwise head ends at its last line
// end and tail starts after its first, so that the lines cut by either edge count as the middle, which
// is what the gap is; a line longer than either edge is cut at a character instead.
export function reportEnds(bytes, head, tail) {
  if (bytes <= head.length + tail.length) {
    const whole = new Uint8Array(bytes);
    whole.set(head);
    whole.set(tail.subarray(tail.length - (bytes - head.length)), head.length);
    return { head: decode(whole), tail: "", gap: false, hidden: 0 };
  }
  const headEnd = head.lastIndexOf(newline) + 1;
  const tailStart = tail.indexOf(newline) + 1;
  const shownHead = headEnd > 0 ? head.subarray(0, headEnd) : wholeCharacters(head, "start");
  const shownTail = tailStart > 0 && tailStart < tail.length ? tail.subarray(tailStart) : wholeCharacters(tail, "end");
  return { head: decode(shownHead), tail: decode(shownTail), gap: true, hidden: bytes - shownHead.length - shownTail.length };
}

// Bytes as text; the report is UTF-8 from its first byte to its last.
function decode(bytes) {
  return new TextDecoder().decode(bytes);
}

// The whole characters of bytes cut out of UTF-8 text: the start of the text (kept: "start"), whose last
// character may be cut, or its end ("end"), whose first may be.
function wholeCharacters(bytes, kept) {
  let start = 0, end = bytes.length;
  if (kept === "end") {
    while (start < end && (bytes[start] & 0xc0) === 0x80) start++;
  } else if (end > 0) {
    let lead = end - 1;
    while (lead > 0 && (bytes[lead] & 0xc0) === 0x80) lead--;
    const length = bytes[lead] >= 0xf0 ? 4 : bytes[lead] >= 0xe0 ? 3 : bytes[lead] >= 0xc0 ? 2 : 1;
    if (lead + length > end) end = lead;
  }
  return bytes.subarray(start, end);
}
