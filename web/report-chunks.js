// The whole report in chunks, written again by the run's session (page side, and under Node in its
// tests): what a download of the report is made of where the browser holds no file of it. A plain
// function of the session's answers, with no page in it.
//
//   const chunks = reportChunks(ask, counts);
//   let spare = null;
//   for (let next = await chunks.next(); !next.done; next = await chunks.next(spare)) ...
//     ask(first, end, spare) -> Promise<Uint8Array>: the report's lines [first, end), as the session writes
//       them, in spare's buffer where it has room (spare may be null)
//     counts: { reportLines, reportBytes } of the run
//   yields the report's bytes from its first line to its last, in chunks of about chunkBytes, and throws
//   where the session's bytes add up to another size than the run printed: a download never ends short.
//   A chunk that has been written out may go back as next(spare), and the next chunk is written into
//   its buffer.
//
// A buffer used again costs nothing, where a new buffer for every chunk costs much: a browser collects the
// buffers that come in a message only now and then, so that a 392 MB report, handed to the service
// worker 1 MiB at a time in new buffers, took 650 to 870 MiB more of Chromium's memory (bench/README.md).

// About this much of the report a request: few enough requests that their round trips cost little
// (374 of them for a 1,000-id path), small enough that the chunks in flight cost nothing beside the report.
export const chunkBytes = 1 << 20;
// The most that the next request's count of lines grows by: a stretch of empty lines says little of the
// lines after it.
const growth = 4;

export async function* reportChunks(ask, { reportLines, reportBytes }, target = chunkBytes) {
  // The first request takes the report's mean line; each next one the mean of the lines just written.
  let lines = Math.max(1, Math.floor((target * reportLines) / Math.max(1, reportBytes)));
  let written = 0, spare = null;
  for (let line = 0; line < reportLines;) {
    const end = Math.min(reportLines, line + lines);
    const bytes = await ask(line, end, spare);
    spare = null;
    written += bytes.length;
    if (written > reportBytes) throw new Error(`the session wrote more than the ${reportBytes} bytes that the run printed`);
    lines = Math.max(1, Math.min(lines * growth, Math.floor(((end - line) * target) / Math.max(1, bytes.length))));
    line = end;
    if (bytes.length) spare = (yield bytes) ?? null;
  }
  if (written !== reportBytes) throw new Error(`the session wrote ${written} bytes of the ${reportBytes} that the run printed`);
}
