// One run of loopgraph, in a worker of its own, kept afterwards as a session that answers for any part of
// what the run printed and drew: the page starts a fresh worker for every run and ends it at the next run,
// at Clear or at Cancel, so that all the memory a run took goes with it. run-loopgraph.js is the page's
// side of this protocol. What the run prints goes to the report's store (report-store.js) and its ends to
// the screen (report-ends.js); graph.png goes to its store (picture-store.js); the program keeps its model
// for the views (session-program.js), whose questions session-answers.js answers.
//
// In:  { data: Uint8Array (Data.txt, its buffer transferred) or a File (read here in slices, straight into
//        the program's memory), module: WebAssembly.Module, fonts: { normal, bold } (ArrayBuffers),
//        files: { report, picture, why, pictureWrittenAgain }: the files in the origin's private file
//        system that the report and graph.png go to, or nulls and why not (run-files.js), and whether the
//        page will have the session write graph.png again for its download where there is no file }
//      then any number of { type: "ask", id, method, args }
// Out: { type: "progress", stage: "candidates" | "rows", done, total }
//      { type: "counted", counts }              what the run will print and draw, before it prints it
//      { type: "report", bytes, head, tail }    the report so far: its size, its first and last bytes
//      { type: "end", status, diagnostic, counts, loopListRows, report: { whole, lost }, picture, width,
//        height }                               picture: a File or Blob, { bytes, writtenAgain: true }
//                                               where it was only counted, or null
//      { type: "failed", message, unreadable }  the run could not be run at all; unreadable: the name of
//                                               the error that reading a File gave, where that was why
//      { type: "answer", id, value } or { type: "answer", id, error }

import createLoopgraph from "./loopgraph-web.js";
import { loadProgram } from "./session-program.js";
import { ReportEnds } from "./report-ends.js";
import { PictureStore } from "./picture-store.js";
import { ReportStore } from "./report-store.js";
import { answer } from "./session-answers.js";

// How often the page hears of progress and of the report while a run goes on.
const postEveryMs = 100;
// A File is read into the program's memory this many bytes at a time.
const sliceBytes = 4 << 20;
const pictureWidth = 800;

let session = null;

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

// What the browser still lets this page store, in bytes, or Infinity where it does not say.
async function storageRoom() {
  try {
    const { quota, usage } = await navigator.storage.estimate();
    return Number.isFinite(quota) ? Math.max(0, quota - (usage ?? 0)) : Infinity;
  } catch {
    return Infinity;
  }
}

// Data.txt in the program's memory: the bytes the page handed over, or a File read into it piece by piece,
// so that no copy of a large file is ever held here beside the program's.
async function dataFor(program, data) {
  if (!(data instanceof Blob)) return data;
  const room = program.room(data.size);
  try {
    await readInto(room, data);
  } catch (error) {
    throw new Unreadable(error.name);
  }
  return room;
}

// One buffer of sliceBytes goes round: the file's byte stream reads into it again and again, and each
// piece is copied into the room. A new buffer for every slice (Blob.slice().arrayBuffer()) is garbage once
// copied, which Firefox collected only long after: a file of 256 MiB took the browser 560 MiB above its
// start read so, and 304 read as a stream (Chromium: 371 and 315). WebKitGTK holds what it reads of a File
// either way (552 to 572 MiB in slices, 818 to 844 as a stream, its network process alone 160 MiB more),
// which is its own. Where the stream cannot read into a buffer of ours, slices it is.
async function readInto(room, file) {
  let reader = null;
  try {
    reader = file.stream().getReader({ mode: "byob" });
  } catch {
    // no byte stream of a Blob in this browser
  }
  if (!reader) {
    for (let at = 0; at < file.size; at += sliceBytes) room.write(at, new Uint8Array(await file.slice(at, at + sliceBytes).arrayBuffer()));
    return;
  }
  let buffer = new ArrayBuffer(sliceBytes), at = 0;
  for (;;) {
    const { value, done } = await reader.read(new Uint8Array(buffer, 0, Math.min(sliceBytes, Math.max(1, file.size - at))));
    if (done) break;
    if (at + value.length > file.size) throw new DOMException("the file grew as it was read", "NotReadableError");
    room.write(at, value);
    at += value.length;
    buffer = value.buffer;
  }
  // The room is the size the file had when it was picked: one that ends short was changed meanwhile.
  if (at !== file.size) throw new DOMException("the file shrank as it was read", "NotReadableError");
}

// A File that cannot be read (changed, moved or removed since it was picked): the page says so in its words.
class Unreadable extends Error {}

async function run({ data, module, fonts, files }) {
  const store = await ReportStore.open(files.report, files.why);
  const picture = await PictureStore.open(files.picture, { writtenAgain: files.pictureWrittenAgain });
  const room = files.report ? await storageRoom() : Infinity;
  const ends = new ReportEnds((message) => postMessage(message), postEveryMs);
  const diagnostic = [];
  const program = await loadProgram({
    createLoopgraph, module, fonts,
    onProgress: progressPoster(),
    onCounted(counts) {
      postMessage({ type: "counted", counts });
      // A report the browser cannot store is never begun: it would fill the disk, and then fail.
      if (counts.reportBytes > room) {
        store.refuse(`at ${counts.reportBytes.toLocaleString("en")} bytes it is more than the ` +
                     `${Math.floor(room).toLocaleString("en")} that the browser lets this page store`);
      }
    },
    onReport(bytes) { store.write(bytes); ends.write(bytes); },
    onDiagnostic(bytes) { diagnostic.push(bytes.slice()); },
    onPicture(bytes) { picture.write(bytes); },
  });
  session = program.open(await dataFor(program, data));
  ends.post(true);

  // From here on the program has run: whatever goes wrong with its outputs, the end is posted with what
  // there is, and the page shows it.
  const { counts } = session;
  const end = { type: "end", status: session.status, counts, loopListRows: session.loopListRows,
                diagnostic: new TextDecoder().decode(await new Blob(diagnostic).arrayBuffer()),
                report: await store.close(), picture: await picture.close(), width: 0, height: 0 };
  // graph.png is 800 pixels wide, whatever it shows; the session has its every row.
  if (end.picture && counts.pictureHeight) Object.assign(end, { width: pictureWidth, height: counts.pictureHeight });
  postMessage(end);
}

onmessage = (event) => {
  const message = event.data;
  if (message.type === "ask") {
    const { id, method, args } = message;
    try {
      const { value, transfer } = answer(session, method, args);
      postMessage({ type: "answer", id, value }, transfer);
    } catch (error) {
      postMessage({ type: "answer", id, error: `${error.message || error}` });
    }
    return;
  }
  run(message).catch((error) => postMessage({ type: "failed", message: `${error.message || error}`,
                                              unreadable: error instanceof Unreadable ? error.message : undefined }));
};
