// The page's main thread: it only draws the page. The program itself runs in a worker, a fresh one for
// every run (run-loopgraph.js), which the page ends when the run is over or cancelled.

import { loadAssets } from "./assets.js";
import { asTheBoxShowsIt, diagnosticNote, textOf } from "./data-text.js";
import { dataOfLink, linkChars, linkTo } from "./link.js";
import { reportFiles } from "./report-files.js";
import { headBytes, reportEnds } from "./report-view.js";
import { runLoopgraph } from "./run-loopgraph.js";
import { whyUnable } from "./support.js";
import { pageUpdated } from "./updates.js";

const $ = (id) => document.getElementById(id);
const ui = {
  file: $("file"), data: $("data"), dataNote: $("data-note"), run: $("run"), cancel: $("cancel"),
  share: $("share"), shareBox: $("share-box"), shareLink: $("share-link"),
  progress: $("progress"), progressLabel: $("progress-label"), status: $("status"), diagnostic: $("diagnostic"),
  diagnosticNote: $("diagnostic-note"),
  reportSize: $("report-size"), reportHead: $("report-head"), reportGap: $("report-gap"),
  reportTail: $("report-tail"), reportDownload: $("report-download"),
  pictureSize: $("picture-size"), pictureDownload: $("picture-download"), picture: $("picture"),
};

// A file larger than this is run as it is but not put in the text box: laying out its text holds up the
// page, in Chromium for about 0.4 s at 256 KiB and seconds past a megabyte (bench/web_text_box.py).
const editableBytes = 256 << 10;
const encoder = new TextEncoder();
const number = new Intl.NumberFormat("en");

// What the next run reads as Data.txt. A text box gives its text back with every line end made a line
// feed, and a file need not be UTF-8, so a file runs as its bytes and a link as its text, and only typing
// in the box makes the box's text the data:
//   { kind: "box" }            the text box's text
//   { kind: "file", file }     the file picked or dropped, read again at every Run: a file that cannot
//                              be read then fails the run, and never runs the data read before it
//   { kind: "link", text }     the text that came with the link
let source = { kind: "box" };

// The run under way, or whose end is being shown: { controller, progressed }. A run that is no
// longer this one is stale, and touches the page no more.
let current = null;
let shownUrls = [];  // the object URLs of what the page shows, revoked when it shows something else

function whyNotLoaded(error) {
  return `the program could not be loaded (${error.message || error}); if the page has been updated ` +
         "meanwhile, reload it, or else press Run to try again";
}

function setData(text, note, next) {
  ui.data.value = text;
  source = next;
  ui.dataNote.textContent = note;
}

// The page's first data: the link's, or else the worked example, fetched from the build. Without either
// the box stays empty, and says why.
async function initialData() {
  try {
    const text = dataOfLink(location.hash);
    if (text !== null) return setData(text, "The data came with the link.", { kind: "link", text });
  } catch {
    ui.dataNote.textContent = "The link's data could not be read; here is the worked example instead.";
  }
  try {
    const response = await fetch(new URL("example.txt", import.meta.url));
    if (!response.ok) throw new Error(`HTTP ${response.status}`);
    ui.data.value = await response.text();
  } catch (error) {
    ui.data.value = "";
    ui.dataNote.textContent = `The worked example could not be loaded (${error.message || error.name}): ` +
                              "open a Data.txt, drop one on the page, or type one here.";
  }
}

function unreadable(file, error) {
  const size = file.size >= 1 << 30 ? `, and a browser may refuse one of its size (${number.format(file.size)} bytes)` : "";
  return `${file.name} could not be read (${error.name}): a file that was changed, moved or removed since it ` +
         `was opened cannot be read${size}. Open it again, or another`;
}

// A file is read here only to show it in the box; each Run reads it again, as it then is.
async function openFile(file) {
  const next = { kind: "file", file };
  source = next;
  if (file.size > editableBytes) {
    return setData("", `Opened ${file.name} (${number.format(file.size)} bytes): it runs as it is, too large to show here. ` +
                       "Type here to run your own text instead.", next);
  }
  let bytes;
  try {
    bytes = new Uint8Array(await file.arrayBuffer());
  } catch (error) {
    if (source === next) setData("", `${unreadable(file, error)}.`, next);
    return;
  }
  if (source !== next) return;  // another file, or typing, came first
  const text = textOf(bytes);
  if (text !== null) setData(text, `Opened ${file.name}: its bytes are the data, as the console program reads them. Typing here makes the box's text the data instead.`, next);
  else setData("", `Opened ${file.name}: it is not UTF-8 text, so it runs as it is, as the console program reads it. Type here to run your own text instead.`, next);
}

// A file that cannot be read at Run: the run fails with this, and never runs other data in its place.
class Unreadable extends Error {}

// The bytes that a run reads, new for each run, since they go to the worker and are gone from here.
async function dataForRun() {
  if (source.kind === "box") return encoder.encode(ui.data.value);
  if (source.kind === "link") return encoder.encode(source.text);
  const file = source.file;
  let bytes;
  try {
    bytes = new Uint8Array(await file.arrayBuffer());
  } catch (error) {
    throw new Unreadable(unreadable(file, error));
  }
  // A browser that reads a changed file as it now is: the box shows what runs.
  const text = bytes.length <= editableBytes ? textOf(bytes) : null;
  if (text !== null && source.file === file && asTheBoxShowsIt(text) !== ui.data.value) {
    ui.data.value = text;
    ui.dataNote.textContent = `${file.name} has changed since it was opened: this run reads it as it is now.`;
  }
  return bytes;
}

async function share() {
  let text = ui.data.value;
  if (source.kind === "link") text = source.text;
  if (source.kind === "file") {
    try {
      text = textOf(new Uint8Array(await source.file.arrayBuffer()));
    } catch (error) {
      return showLink(null, `${unreadable(source.file, error)}.`);
    }
  }
  if (text === null) return showLink(null, "Only UTF-8 text can travel in a link.");
  const link = linkTo(location.href, text);
  showLink(link, `Only data whose link fits in ${number.format(linkChars)} characters can travel in a link.`);
}

function showLink(link, why) {
  ui.shareBox.hidden = false;
  if (!link) {
    ui.shareLink.value = "";
    ui.shareLink.placeholder = why;
    return;
  }
  history.replaceState(null, "", link);
  ui.shareLink.value = link;
  ui.shareLink.focus();
  ui.shareLink.select();
}

function forgetOutputs() {
  shownUrls.forEach((url) => URL.revokeObjectURL(url));
  shownUrls = [];
  for (const element of [ui.reportDownload, ui.pictureDownload, ui.picture, ui.reportGap, ui.reportTail, ui.diagnostic, ui.diagnosticNote])
    element.hidden = true;
  for (const element of [ui.reportHead, ui.reportTail, ui.diagnostic, ui.diagnosticNote, ui.reportGap]) element.textContent = "";
  for (const element of [ui.reportDownload, ui.pictureDownload]) element.removeAttribute("href");
  ui.picture.width = ui.picture.height = 0;  // what it held goes at once
  ui.reportSize.textContent = "Nothing printed yet.";
  ui.pictureSize.textContent = "No picture yet.";
}

function urlOf(blob) {
  const url = URL.createObjectURL(blob);
  shownUrls.push(url);
  return url;
}

function showProgress({ stage, done, total }) {
  ui.progress.max = Math.max(total, 1);
  ui.progress.value = done;
  const what = stage === "candidates" ? "Candidate loops tested" : "Rows of the picture written";
  ui.progressLabel.textContent = `${what}: ${number.format(done)} of ${number.format(total)}`;
}

function showReport({ bytes, head, tail }) {
  const ends = reportEnds(bytes, head, tail);
  ui.reportSize.textContent = `${number.format(bytes)} bytes printed.`;
  ui.reportHead.textContent = ends.head;
  ui.reportTail.textContent = ends.tail;
  ui.reportGap.textContent = ends.gap ? `… ${number.format(ends.hidden)} bytes of the middle are not shown here …` : "";
  ui.reportTail.hidden = ui.reportGap.hidden = !ends.gap;
}

function showStatus(text, diagnostic = "") {
  ui.status.textContent = text;
  ui.diagnostic.textContent = diagnostic;
  ui.diagnostic.hidden = !diagnostic;
  ui.diagnosticNote.textContent = diagnosticNote(diagnostic);
  ui.diagnosticNote.hidden = !ui.diagnosticNote.textContent;
}

// The one place a run's end shows, however it ended. The status comes last, with Run given back: once it
// says the run is over, everything the run made is in place. Only the current run's end shows: live()
// is asked after every wait, and once it says no, nothing more of this end reaches the page.
async function show(end, thisRun) {
  const live = () => current === thisRun;
  if (end.type === "cancelled") {
    ui.progressLabel.textContent = "Cancelled";
    return giveBack("Cancelled.");
  }
  if (end.type === "failed") {
    const updated = await pageUpdated();
    if (!live()) return;
    ui.progressLabel.textContent = "Failed";
    return giveBack(updated ? "The run failed: loopgraph has been updated since this page was opened. Reload the page to run the new version."
                            : `The run failed: ${end.message}.`);
  }
  // The progress as it stood when the program stopped, or its end where it never told of any.
  if (end.status !== 0) ui.progressLabel.textContent = thisRun.progressed ? `Stopped at ${ui.progressLabel.textContent}` : "Stopped";
  else if (!thisRun.progressed) ui.progressLabel.textContent = "Finished";
  try {
    showReportFile(end.report);
    if (end.picture) await showPicture(end, live);
    else ui.pictureSize.textContent = "No picture was drawn.";
  } finally {
    if (live()) giveBack(`${end.status === 0 ? "Finished" : "Stopped"}: exit status ${end.status}.`, end.diagnostic);
  }
}

function giveBack(status, diagnostic = "") {
  showStatus(status, diagnostic);
  current = null;
  ui.run.disabled = false;
  ui.cancel.disabled = true;
  // Run was disabled while the run went on, which leaves a keyboard user's focus nowhere.
  if (!document.activeElement || document.activeElement === document.body) ui.run.focus();
}

function showReportFile({ whole, lost }) {
  if (whole) {
    ui.reportDownload.href = urlOf(whole);
    ui.reportDownload.textContent = `Download the whole report (report.txt, ${number.format(whole.size)} bytes)`;
    ui.reportDownload.hidden = false;
  } else {
    ui.reportSize.textContent += ` The whole report is not kept: ${lost}. Its first and last ${number.format(headBytes >> 10)} KiB show here, and the console program prints it whole.`;
  }
}

// graph.png is offered first, whatever becomes of the picture on screen.
async function showPicture(end, live) {
  ui.pictureDownload.href = urlOf(end.picture);
  ui.pictureDownload.textContent = `Download graph.png (${number.format(end.picture.size)} bytes)`;
  ui.pictureDownload.hidden = false;
  if (!end.width) {
    ui.pictureSize.textContent = "graph.png was cut short; the download holds what was drawn.";
    return;
  }
  const size = `${number.format(end.width)} x ${number.format(end.height)} pixels`;
  if (end.previewNote) {
    ui.pictureSize.textContent = `graph.png is ${size}, taller than a browser can show, and ${end.previewNote}; the download holds it whole.`;
    return;
  }
  try {
    if (!await draw(end.preview ?? end.picture, live)) return;
  } catch (error) {
    if (!live()) return;
    ui.pictureSize.textContent = end.preview
      ? `graph.png is ${size}, taller than a browser can show, and this browser could not draw its top here (${error.message}); the download holds it whole.`
      : `graph.png is ${size}, and this browser could not draw it here (${error.message}); the download holds it.`;
    return;
  }
  if (end.preview) {
    ui.pictureSize.textContent = `graph.png is ${size}, taller than a browser can show: here are its top ${number.format(end.previewRows)} rows; the download holds it whole.`;
    ui.picture.setAttribute("aria-label", "The top rows of graph.png: the graph, its loops and the start of the loop list");
  } else {
    ui.pictureSize.textContent = `graph.png is ${size}.`;
    ui.picture.setAttribute("aria-label", "graph.png: the graph's nodes on a circle, their links, the good loops and the list of loops");
  }
  ui.picture.hidden = false;
}

// Draws a picture on the page's canvas: a PNG (the whole picture, or the worker's preview of its top), or
// the preview's pixels where the worker had no canvas to make a PNG of them. Every decoded bitmap is
// closed once drawn: an <img> of each run's object URL left every decoded picture in Chromium's image
// cache, 3.4 MiB a run of the worked example that the tab never gave back (bench/README.md). false where
// the run went stale meanwhile, and nothing was drawn; throws where the browser cannot draw it.
async function draw(picture, live) {
  const bitmap = picture instanceof Blob ? await createImageBitmap(picture, { colorSpaceConversion: "none" }) : null;
  try {
    if (!live()) return false;
    const canvas = ui.picture;
    canvas.width = bitmap ? bitmap.width : picture.width;
    canvas.height = bitmap ? bitmap.height : picture.rows;
    const context = canvas.getContext("2d");
    if (!context) throw new Error("the page was given no canvas to draw on");
    if (bitmap) context.drawImage(bitmap, 0, 0);
    else context.putImageData(new ImageData(picture.pixels, picture.width, picture.rows), 0, 0);
    return true;
  } finally {
    bitmap?.close();
  }
}

async function run() {
  if (current) return;
  const thisRun = current = { controller: new AbortController(), progressed: false };
  const live = () => current === thisRun;
  const signal = thisRun.controller.signal;
  ui.run.disabled = true;
  ui.cancel.disabled = false;
  forgetOutputs();
  showStatus("Running…");
  ui.progress.value = 0;
  ui.progressLabel.textContent = "Starting";
  let end;
  try {
    const data = await dataForRun();
    const { module, fonts } = await loadAssets();
    const reportFile = await reportFiles.next();
    end = signal.aborted ? { type: "cancelled" } : await runLoopgraph(data, {
      module, fonts, reportFile, signal,
      onProgress(progress) { thisRun.progressed = true; showProgress(progress); },
      onReport: showReport,
    });
  } catch (error) {
    end = { type: "failed", message: error instanceof Unreadable ? error.message : whyNotLoaded(error) };
  }
  if (live()) await show(end, thisRun);
}

function cancel() {
  current?.controller.abort();
}

// Only a drag of files is the page's: text dragged into the text box is the browser's to drop. The
// outline stays while the drag is anywhere over the page: entering a child leaves its parent first.
let dragDepth = 0;
const carriesFiles = (event) => event.dataTransfer?.types.includes("Files");
document.addEventListener("dragenter", (event) => {
  if (!carriesFiles(event)) return;
  dragDepth++;
  document.body.classList.add("dragging");
});
document.addEventListener("dragleave", (event) => {
  if (carriesFiles(event) && --dragDepth <= 0) {
    dragDepth = 0;
    document.body.classList.remove("dragging");
  }
});
document.addEventListener("dragover", (event) => { if (carriesFiles(event)) event.preventDefault(); });
document.addEventListener("drop", (event) => {
  if (!carriesFiles(event)) return;
  event.preventDefault();
  dragDepth = 0;
  document.body.classList.remove("dragging");
  const file = event.dataTransfer.files[0];
  if (file) openFile(file);
});

ui.run.addEventListener("click", run);
ui.cancel.addEventListener("click", cancel);
ui.share.addEventListener("click", share);
// Typing makes the box's text the data, in place of a file's bytes or a link's text: the note says so once.
ui.data.addEventListener("input", () => {
  if (source.kind === "box") return;
  ui.dataNote.textContent = `The box's text is the data now, in place of ${source.kind === "file" ? `the bytes of ${source.file.name}` : "the link's data"}.`;
  source = { kind: "box" };
});
// The picker is emptied once its file is taken, so that picking the same file again, changed meanwhile,
// is a change too; the note names the file that the data came from.
ui.file.addEventListener("change", () => {
  const file = ui.file.files[0];
  if (!file) return;
  ui.file.value = "";
  openFile(file);
});

await initialData();
const unable = whyUnable();
if (unable) {
  showStatus(unable);
} else {
  try {
    await loadAssets();
  } catch (error) {
    showStatus(`Not ready: ${whyNotLoaded(error)}.`);
  }
  ui.run.disabled = false;
}
document.body.dataset.ready = "true";

// Once loaded the page needs no network: the service worker keeps a copy of its files. It is asked for
// only now, so that its copying does not hold up the page's own first loads.
navigator.serviceWorker?.register("sw.js").catch(() => {});
