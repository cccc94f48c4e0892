// The page's main thread: it only draws the page. The program itself runs in a worker, a fresh one for
// every run (run-loopgraph.js), which the page ends when the run is over or cancelled.

import { runLoopgraph } from "./run-loopgraph.js";
import { dataOfLink, headBytes, linkChars, linkTo, reportEnds, textOf } from "./report-view.js";
import { reportFiles } from "./report-files.js";

const $ = (id) => document.getElementById(id);
const ui = {
  file: $("file"), data: $("data"), dataNote: $("data-note"), run: $("run"), cancel: $("cancel"),
  share: $("share"), shareBox: $("share-box"), shareLink: $("share-link"),
  progress: $("progress"), progressLabel: $("progress-label"), status: $("status"), diagnostic: $("diagnostic"),
  reportSize: $("report-size"), reportHead: $("report-head"), reportGap: $("report-gap"),
  reportTail: $("report-tail"), reportDownload: $("report-download"),
  pictureSize: $("picture-size"), pictureDownload: $("picture-download"), picture: $("picture"),
};

// A file larger than this is run as it is but not put in the text box: laying out its text holds up the
// page, in Chromium for about 0.4 s at 256 KiB and seconds past a megabyte (bench/web_text_box.py).
const editableBytes = 256 << 10;
const asset = (name) => new URL(name, import.meta.url);
const encoder = new TextEncoder();
const number = new Intl.NumberFormat("en");

// What the next run reads as Data.txt: null for the text box's text, or the exact bytes of the file or
// link it came from. A text box gives its text back with every line end made a line feed, and a file
// need not be UTF-8, so a file runs as its bytes, and only typing in the box makes the box's text the data.
let dataBytes = null;
let running = null;  // the AbortController of the run under way
let urls = [];

// The smallest module that uses WebAssembly's vector instructions: a function that returns i8x16.splat of
// 0. The program needs them, and a browser that lacks them refuses the program only when it compiles it.
const simdProbe = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0,
                                  10, 8, 1, 6, 0, 65, 0, 253, 15, 11]);
const noSimd = "This browser cannot run loopgraph: it lacks WebAssembly's vector instructions (SIMD). " +
               "Chrome, Edge and other Chromium browsers from version 91, Firefox from 89 and Safari from 16.4 have them.";

// The program compiled and its two faces, loaded once: each run's worker gets them from here, so runs
// after the first cost no download or compilation and need no network. A load that fails is tried again
// at the next Run.
let assets = null;
function loadAssets() {
  assets ??= Promise.all([
    WebAssembly.compileStreaming(fetch(asset("loopgraph-web.wasm"))),
    fetchBytes(asset("fonts/DejaVuSans.ttf")),
    fetchBytes(asset("fonts/DejaVuSans-Bold.ttf")),
  ]).then(([module, normal, bold]) => ({ module, fonts: { normal, bold } }));
  assets.catch(() => { assets = null; });
  return assets;
}

async function fetchBytes(url) {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`${url.pathname.split("/").pop()}: HTTP ${response.status}`);
  return response.arrayBuffer();
}

function whyNotLoaded(error) {
  return `the program could not be loaded (${error.message || error}); if the page has been updated ` +
         "meanwhile, reload it, or else press Run to try again";
}

function setData(text, note, bytes = null) {
  ui.data.value = text;
  dataBytes = bytes;
  ui.dataNote.textContent = note;
}

async function initialData() {
  try {
    const text = dataOfLink(location.hash);
    if (text !== null) return setData(text, "The data came with the link.", encoder.encode(text));
  } catch {
    ui.dataNote.textContent = "The link's data could not be read; here is the worked example instead.";
  }
  ui.data.value = await (await fetch(asset("example.txt"))).text();
}

async function openFile(file) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  const text = bytes.length <= editableBytes ? textOf(bytes) : null;
  if (text !== null) setData(text, `Opened ${file.name}.`, bytes);
  else if (bytes.length <= editableBytes) setData("", `Opened ${file.name}: it is not UTF-8 text, so it runs as it is, as the console program reads it. Type here to run your own text instead.`, bytes);
  else setData("", `Opened ${file.name} (${number.format(bytes.length)} bytes): it runs as it is, too large to show here. Type here to run your own text instead.`, bytes);
}

function share() {
  const text = dataBytes ? textOf(dataBytes) : ui.data.value;
  const link = text === null ? null : linkTo(location.href, text);
  ui.shareBox.hidden = false;
  if (!link) {
    ui.shareLink.value = "";
    ui.shareLink.placeholder = text === null ? "Only UTF-8 text can travel in a link."
                                             : `Only data whose link fits in ${number.format(linkChars)} characters can travel in a link.`;
    return;
  }
  history.replaceState(null, "", link);
  ui.shareLink.value = link;
  ui.shareLink.focus();
  ui.shareLink.select();
}

function forgetOutputs() {
  urls.forEach((url) => URL.revokeObjectURL(url));
  urls = [];
  for (const element of [ui.reportDownload, ui.pictureDownload, ui.picture, ui.reportGap, ui.reportTail, ui.diagnostic])
    element.hidden = true;
  ui.reportHead.textContent = ui.reportTail.textContent = ui.diagnostic.textContent = ui.reportGap.textContent = "";
  for (const element of [ui.picture, ui.reportDownload, ui.pictureDownload]) element.removeAttribute(element === ui.picture ? "src" : "href");
  ui.reportSize.textContent = "Nothing printed yet.";
  ui.pictureSize.textContent = "No picture yet.";
}

function urlOf(blob) {
  const url = URL.createObjectURL(blob);
  urls.push(url);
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
}

// The one place a run's end shows, however it ended. The status comes last, with Run given back: once it
// says the run is over, everything the run made is in place.
async function show(end) {
  if (end.type === "cancelled") {
    ui.progressLabel.textContent = "Cancelled";
    return giveBack("Cancelled.");
  }
  if (end.type === "failed") {
    ui.progressLabel.textContent = "Failed";
    return giveBack(`The run failed: ${end.message}.`);
  }
  try {
    showReportFile(end.report);
    if (end.picture) await showPicture(end);
    else ui.pictureSize.textContent = "No picture was drawn.";
  } finally {
    giveBack(`${end.status === 0 ? "Finished" : "Stopped"}: exit status ${end.status}.`, end.diagnostic);
  }
}

function giveBack(status, diagnostic = "") {
  showStatus(status, diagnostic);
  running = null;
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

async function showPicture(end) {
  if (!end.width) {
    ui.pictureSize.textContent = "graph.png was cut short; the download holds what was drawn.";
  } else {
    const size = `${number.format(end.width)} x ${number.format(end.height)} pixels`;
    if (end.preview) {
      ui.pictureSize.textContent = `graph.png is ${size}, taller than a browser can show: here are its top ${number.format(end.previewRows)} rows; the download holds it whole.`;
      ui.picture.alt = "The top rows of graph.png: the graph, its loops and the start of the loop list";
      ui.picture.src = urlOf(await pngOf(end.preview));
      ui.picture.hidden = false;
    } else if (end.previewNote) {
      ui.pictureSize.textContent = `graph.png is ${size}, taller than a browser can show, and ${end.previewNote}; the download holds it whole.`;
    } else {
      ui.pictureSize.textContent = `graph.png is ${size}.`;
      ui.picture.alt = "graph.png: the graph's nodes on a circle, their links, the good loops and the list of loops";
      ui.picture.src = urlOf(end.picture);
      ui.picture.hidden = false;
    }
  }
  ui.pictureDownload.href = urlOf(end.picture);
  ui.pictureDownload.textContent = `Download graph.png (${number.format(end.picture.size)} bytes)`;
  ui.pictureDownload.hidden = false;
}

// The preview as a PNG: the worker's own, or its pixels drawn here where the worker has no canvas.
async function pngOf(preview) {
  if (preview instanceof Blob) return preview;
  const canvas = document.createElement("canvas");
  canvas.width = preview.width;
  canvas.height = preview.rows;
  canvas.getContext("2d").putImageData(new ImageData(preview.pixels, preview.width, preview.rows), 0, 0);
  return new Promise((resolve) => canvas.toBlob(resolve, "image/png"));
}

async function run() {
  if (running) return;
  const controller = running = new AbortController();
  ui.run.disabled = true;
  ui.cancel.disabled = false;
  forgetOutputs();
  showStatus("Running…");
  ui.progress.value = 0;
  ui.progressLabel.textContent = "Starting";
  const data = dataBytes ?? encoder.encode(ui.data.value);
  let end;
  try {
    const { module, fonts } = await loadAssets();
    const reportFile = await reportFiles.next();
    end = controller.signal.aborted ? { type: "cancelled" } :
      await runLoopgraph(data, { module, fonts, reportFile, signal: controller.signal, onProgress: showProgress, onReport: showReport });
  } catch (error) {
    end = { type: "failed", message: whyNotLoaded(error) };
  }
  await show(end);
}

function cancel() {
  running?.abort();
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
ui.data.addEventListener("input", () => { dataBytes = null; ui.dataNote.textContent = ""; });
// The picker is emptied once its file is read, so that picking the same file again, changed meanwhile,
// is a change too; the note names the file that the data came from.
ui.file.addEventListener("change", async () => {
  const file = ui.file.files[0];
  if (!file) return;
  await openFile(file);
  ui.file.value = "";
});

await initialData();
if (typeof WebAssembly !== "object" || !WebAssembly.validate(simdProbe)) {
  showStatus(noSimd);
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
