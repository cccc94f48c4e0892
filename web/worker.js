// One run of loopgraph, in a worker of its own: the page starts a fresh one for every run and ends it
// after the run or at Cancel, so that all the memory a run took goes with the worker. run-loopgraph.js
// is the page's side of this protocol. What the run makes goes to the report's store (report-store.js),
// its ends to the screen (report-ends.js), and the top of a tall picture to a preview (preview.js).
//
// In:  { data: Uint8Array (Data.txt, its buffer transferred), module: WebAssembly.Module,
//        fonts: { normal, bold } (ArrayBuffers), reportFile: { name, why }: name the file in the origin's
//        private file system that the report goes to, or null where the page gives it none, and why not }
// Out: { type: "progress", stage: "candidates" | "rows", done, total }
//      { type: "report", bytes, head, tail }    the report so far: its size, its first and last bytes
//      { type: "end", status, diagnostic, report: { whole, lost }, picture, width, height, preview, previewRows,
//        previewNote }
//      { type: "failed", message }               the run could not be run at all

import createLoopgraph from "./loopgraph-web.js";
import { runProgram } from "./program.js";
import { pngSize } from "./png-top.js";
import { preview, wholePictureRows } from "./preview.js";
import { ReportEnds } from "./report-ends.js";
import { ReportStore } from "./report-store.js";

// How often the page hears of progress and of the report while a run goes on.
const postEveryMs = 100;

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

async function run({ data, module, fonts, reportFile }) {
  const store = await ReportStore.open(reportFile.name, reportFile.why);
  const ends = new ReportEnds((message) => postMessage(message), postEveryMs);
  const diagnostic = [];
  const picture = [];
  const { status, pictureOpened } = await runProgram({
    createLoopgraph, module, fonts, data,
    onProgress: progressPoster(),
    onReport(bytes) { store.write(bytes); ends.write(bytes); },
    onDiagnostic(bytes) { diagnostic.push(bytes.slice()); },
    // Each write goes into a Blob of its own at once, which the browser may keep outside the worker's
    // heap: WebKitGTK took 100 MB more at its peak over 33 MB of picture when the writes were copied
    // into arrays and then into one Blob (bench/README.md).
    onPicture(bytes) { picture.push(new Blob([bytes])); },
  });
  ends.post(true);

  // From here on the program has run: whatever goes wrong with its outputs, the end is posted with what
  // there is, and the page shows it.
  const end = { type: "end", status, diagnostic: new TextDecoder().decode(await new Blob(diagnostic).arrayBuffer()),
                report: await store.close(), picture: null };
  if (pictureOpened) {
    end.picture = new Blob(picture, { type: "image/png" });
    try {
      Object.assign(end, await pngSize(end.picture));
      if (end.height > wholePictureRows) Object.assign(end, await preview(end.picture));
    } catch {
      // A picture cut short (the run stopped while drawing it) has no size to show; it is offered as it is.
    }
  }
  const transfer = end.preview?.pixels ? [end.preview.pixels.buffer] : [];
  postMessage(end, transfer);
}

onmessage = (event) => {
  run(event.data).catch((error) => postMessage({ type: "failed", message: `${error.message || error}` }));
};
