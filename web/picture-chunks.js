// graph.png in chunks, written again by the run's session (page side, and under Node in its tests): what
// a download of graph.png is made of where the browser keeps no file of it. A plain function of the
// session's answers, with no page in it, beside report-chunks.js.
//
//   const chunks = pictureChunks(ask, bytes);
//   let spare = null;
//   for (let next = await chunks.next(); !next.done; next = await chunks.next(spare)) ...
//     ask: { open() -> Promise<handle>, next(handle, atLeast, spare) -> Promise<Uint8Array>,
//            close(handle) -> Promise }: the session's copy of graph.png, its next bytes (in spare's buffer
//            where it has room; empty at its end), and its end
//     bytes: the size of the run's graph.png, which the store counted as the run wrote it
//   yields graph.png's bytes from first to last, in chunks of at least chunkBytes but the last, and
//   throws where the session's bytes add up to another size than the run wrote: a download never ends
//   short. A chunk written out may go back as next(spare), and the next one is written into its buffer.
//   The copy is closed however the chunks end, a return() or a throw included.

import { chunkBytes } from "./report-chunks.js";

export async function* pictureChunks(ask, bytes, target = chunkBytes) {
  const handle = await ask.open();
  try {
    let written = 0, spare = null;
    for (;;) {
      const chunk = await ask.next(handle, target, spare);
      spare = null;
      if (!chunk.length) break;
      written += chunk.length;
      if (written > bytes) throw new Error(`the session wrote more than the ${bytes} bytes of graph.png that the run wrote`);
      spare = (yield chunk) ?? null;
    }
    if (written !== bytes) throw new Error(`the session wrote ${written} bytes of the ${bytes} of graph.png that the run wrote`);
  } finally {
    await ask.close(handle);
  }
}
