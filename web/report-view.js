// What the page shows of a report and of a link: plain functions of bytes and text, with no page in
// them, so that tests/web/views.test.mjs holds them to their cases under Node.

// What the page keeps of the report on screen; the whole of it goes to a file.
export const headBytes = 64 << 10;
export const tailBytes = 64 << 10;
// Without a private file system the report is kept whole in memory up to this size, and past it only
// its first and last bytes: 487 MB of report would otherwise sit in the tab, twice over.
export const memoryReportBytes = 32 << 20;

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

// Data.txt's bytes as the text box's text, or null where they are not UTF-8 as the program reads it:
// nothing replaced and a byte-order mark kept, so that the text, encoded again, is the same bytes.
export function textOf(bytes) {
  try {
    return new TextDecoder("utf-8", { fatal: true, ignoreBOM: true }).decode(bytes);
  } catch {
    return null;
  }
}

// A link carries at most this many characters, the address as a whole; browsers and chat programs cut
// longer ones.
export const linkChars = 8000;
export const fragmentKey = "#data=";

// The link that opens the page at pageUrl with text as its data, or null where it would be too long.
export function linkTo(pageUrl, text) {
  const url = new URL(pageUrl);
  url.hash = fragmentKey.slice(1) + encodeURIComponent(text);
  return url.href.length <= linkChars ? url.href : null;
}

// The data that a link carries, or null where it carries none; throws where it is not a link's encoding.
export function dataOfLink(hash) {
  return hash.startsWith(fragmentKey) ? decodeURIComponent(hash.slice(fragmentKey.length)) : null;
}
