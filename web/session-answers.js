// The questions that the page's views ask of a run's session, answered in the worker (worker.js) from the
// program's model (session-program.js): each answer is computed when it is asked for, exactly as the
// console program printed or drew that part, and costs what it returns. Numbers of candidates and loops
// count from 0 here, as the program counts them; the page shows them from 1.
//
// answer(session, method, args) -> { value, transfer }: transfer lists the buffers that go to the page
// with the value rather than being copied. Throws for a method there is not, or a question the program
// cannot answer (its words).

import { middleRow, shrinkRow } from "./overview.js";

const answers = {
  // The report's lines [first, end), each with its line feed, as bytes of UTF-8; in spare's buffer (a
  // Uint8Array handed over with the question) where it has room for them.
  reportText(session, first, end, spare = null) {
    return bytes(session.reportLines(first, end, spare));
  },

  // graph.png written again for a download: a handle of the copy, its next bytes (in spare's buffer
  // where it has room; empty once it has ended), and its end. Each copy costs a band of rows and the
  // encoder's buffers, never the file.
  pictureOpen(session) {
    return plain(session.openPicture());
  },
  pictureBytes(session, handle, atLeast, spare = null) {
    return bytes(session.pictureBytes(handle, atLeast, spare));
  },
  pictureClose(session, handle) {
    return plain(session.closePicture(handle));
  },

  // graph.png's rows [first, end), as RGBA pixels for an ImageData; into: a buffer of the page's to fill
  // and send back, where it has the room, so that the view's bands cost no new memory as it scrolls.
  rows(session, first, end, into = null) {
    return bytes(session.rows(first, end, { alpha: true, into: into && new Uint8ClampedArray(into) }));
  },

  // The whole picture scaled down to width x height, as RGBA pixels: row j shows the picture's row at the
  // middle of the stretch it stands for, each pixel the mean of the pixels it stands for in that row.
  overview(session, width, height) {
    const pictureHeight = session.counts.pictureHeight;
    const out = new Uint8ClampedArray(width * height * 4);
    if (!pictureHeight) return bytes(out);
    for (let j = 0; j < height; j++) {
      const y = middleRow(j, height, pictureHeight);
      shrinkRow(session.rows(y, y + 1, { alpha: true }), out, j, width);
    }
    return bytes(out);
  },

  // Good loops [first, end): each one's candidate and its ids (as decimal text), closing id included.
  loops(session, first, end) {
    return plain(session.loops(first, end).map(({ candidate, ids }) => ({ candidate, ids: ids.map(String) })));
  },

  // Their lines of the loop list, as text.
  loopLines(session, first, end) {
    return plain(new TextDecoder().decode(session.loopLines(first, end)));
  },

  // Loop i drawn alone: its rows as RGBA pixels for the screen and its picture as a PNG for a download,
  // its ids, and why it is not whole, where it is not.
  loopAlone(session, i) {
    const height = session.loopAloneHeight(i);
    const rows = session.loopAloneRows(i, 0, height, { alpha: true });
    const png = session.loopAlonePng(i);
    const [{ candidate, ids }] = session.loops(i, i + 1);
    return { value: { rows, png, height, candidate, ids: ids.map(String), failure: session.loopAloneFailure(i) },
             transfer: [rows.buffer, png.buffer] };
  },

  verdict(session, k) {
    return plain(session.verdict(k));
  },

  // How many candidates and how many good loops hold the id.
  countHolding(session, id) {
    return plain({ candidates: session.countCandidatesHolding(id), loops: session.countLoopsHolding(id) });
  },

  // The nearest candidate from candidate from on (direction 1) or back (-1) that holds the id, or null.
  candidateHolding(session, id, from, direction) {
    return plain(session.candidatesHolding(id, from, direction));
  },

  // The same among the good loops: { loop, candidate }, or null.
  loopHolding(session, id, from, direction) {
    return plain(loopAt(session, session.loopsHolding(id, from, direction)));
  },

  // The nearest good loop from candidate from on (direction 1) or back (-1): { loop, candidate }, or null.
  // The loops lie in the order of their candidates, so a halving search finds it.
  loopFrom(session, from, direction) {
    const count = session.counts.goodLoops;
    const candidate = (i) => session.loops(i, i + 1)[0].candidate;
    // The first loop whose candidate comes after from (forward: at or after).
    let low = 0, high = count;
    while (low < high) {
      const middle = Math.floor((low + high) / 2);
      if (direction > 0 ? candidate(middle) < from : candidate(middle) <= from) low = middle + 1;
      else high = middle;
    }
    const found = direction > 0 ? low : low - 1;
    return plain(found >= 0 && found < count ? loopAt(session, found) : null);
  },
};

function loopAt(session, i) {
  return i === null ? null : { loop: i, candidate: session.loops(i, i + 1)[0].candidate };
}

function bytes(array) {
  return { value: array, transfer: [array.buffer] };
}

function plain(value) {
  return { value, transfer: [] };
}

export function answer(session, method, args) {
  if (!session) throw new Error("there is no run to ask");
  if (!Object.hasOwn(answers, method)) throw new Error(`no such question: ${method}`);
  return answers[method](session, ...args);
}
