// A graph.png opened from disk, in a worker of its own, for the page's picture viewer: the one pass over
// the file (png-index.js) and then the rows asked for, in the same questions and answers as a run's
// session (session-answers.js), so that the viewer shows either the same way.
//
// In:  { type: "open", file: a File or Blob, module: the compiled program }
//      then any number of { type: "ask", id, method: "rows" | "overview", args }: rows(first, end, into),
//      into a buffer to fill and send back where it has the room
// Out: { type: "progress", done, total }      bytes of the file read by the pass so far
//      { type: "opened", width, height }      or { type: "failed", message }: why it cannot be shown
//      { type: "answer", id, value } or { type: "answer", id, error }

import { middleRow, shrinkRow } from "./overview.js";
import { openPng } from "./png-index.js";

let png = null;
let restartRows = [];

const answers = {
  rows(first, end, into = null) {
    return png.rows(first, end, into && new Uint8ClampedArray(into));
  },

  // The whole picture scaled down to width x height. Each row of the overview shows the row nearest above
  // its place that a restart point of the index begins at, which costs one row of inflating, not the
  // rows from the point on: a file's overview is a sampling of hundreds of rows, never its whole height.
  async overview(width, height) {
    const out = new Uint8ClampedArray(width * height * 4);
    const rows = new Map();
    for (let j = 0; j < height; j++) {
      const near = nearestAtOrAbove(middleRow(j, height, png.height));
      if (!rows.has(near)) rows.set(near, await png.rows(near, near + 1));
      shrinkRow(rows.get(near), out, j, width);
    }
    return out;
  },
};

// The row of the last restart point at or above row y.
function nearestAtOrAbove(y) {
  let low = 0, high = restartRows.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (restartRows[middle] <= y) low = middle + 1;
    else high = middle;
  }
  return low > 0 ? restartRows[low - 1] : 0;
}

onmessage = async ({ data: message }) => {
  if (message.type === "open") {
    try {
      png = await openPng(message.file, {
        module: message.module,
        onProgress: (done, total) => postMessage({ type: "progress", done, total }),
      });
      restartRows = [...png.stats().restartRows].sort((a, b) => a - b);
      postMessage({ type: "opened", width: png.width, height: png.height });
    } catch (error) {
      postMessage({ type: "failed", message: `${error.message || error}` });
    }
    return;
  }
  if (message.type !== "ask") return;
  const { id, method, args } = message;
  try {
    if (!png || !Object.hasOwn(answers, method)) throw new Error(`no such question: ${method}`);
    const value = await answers[method](...args);
    postMessage({ type: "answer", id, value }, [value.buffer]);
  } catch (error) {
    postMessage({ type: "answer", id, error: `${error.message || error}` });
  }
};
