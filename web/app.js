// The page's main thread: it only draws the page. The program itself runs in a worker (worker.js), a
// fresh one for every run, which the page ends when the run is over or cancelled.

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
// A link carries at most this much data; browsers and chat programs cut longer addresses.
const shareableChars = 8000;
const fragmentKey = "#data=";

const encoder = new TextEncoder();
const number = new Intl.NumberFormat("en");

// What the next run reads as Data.txt: the text box's text, or the bytes of a file too large for it.
let dataBytes = null;
let worker = null;
let runs = 0;
let urls = [];

// Loaded once: the program compiled, and its two faces. Each run's worker gets them from here, so
// runs after the first cost no download or compilation, and need no network.
const assets = Promise.all([
  WebAssembly.compileStreaming(fetch("loopgraph-web.wasm")),
  fetch("fonts/DejaVuSans.ttf").then((r) => r.arrayBuffer()),
  fetch("fonts/DejaVuSans-Bold.ttf").then((r) => r.arrayBuffer()),
]).then(([module, normal, bold]) => ({ module, fonts: { normal, bold } }));

function setData(text, note = "") {
  ui.data.value = text;
  dataBytes = null;
  ui.dataNote.textContent = note;
}

async function initialData() {
  if (location.hash.startsWith(fragmentKey)) {
    try {
      setData(decodeURIComponent(location.hash.slice(fragmentKey.length)), "The data came with the link.");
      return;
    } catch {
      ui.dataNote.textContent = "The link's data could not be read; here is the worked example instead.";
    }
  }
  ui.data.value = await (await fetch("example.txt")).text();
}

async function openFile(file) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  if (bytes.length <= editableBytes) {
    setData(new TextDecoder().decode(bytes), `Opened ${file.name}.`);
    if (encoder.encode(ui.data.value).length !== bytes.length) dataBytes = bytes;  // not UTF-8: run as it is
  } else {
    setData("", `Opened ${file.name} (${number.format(bytes.length)} bytes): it runs as it is, too large to show here. Type here to run your own text instead.`);
    dataBytes = bytes;
  }
}

function share() {
  const text = ui.data.value;
  ui.shareBox.hidden = false;
  if (dataBytes || text.length > shareableChars) {
    ui.shareLink.value = "";
    ui.shareLink.placeholder = `Only data of up to ${number.format(shareableChars)} characters can travel in a link.`;
    return;
  }
  const url = new URL(location.href);
  url.hash = fragmentKey.slice(1) + encodeURIComponent(text);
  history.replaceState(null, "", url);
  ui.shareLink.value = url.href;
  ui.shareLink.focus();
  ui.shareLink.select();
}

function forgetOutputs() {
  urls.forEach((url) => URL.revokeObjectURL(url));
  urls = [];
  for (const element of [ui.reportDownload, ui.pictureDownload, ui.picture, ui.reportGap, ui.reportTail, ui.diagnostic])
    element.hidden = true;
  ui.reportHead.textContent = ui.reportTail.textContent = ui.diagnostic.textContent = "";
  ui.picture.removeAttribute("src");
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

// Bytes cut out of a report may end or start inside a character or a line: show whole lines.
function showReport({ bytes, head, tail }) {
  const decode = (part) => new TextDecoder().decode(part);
  ui.reportSize.textContent = `${number.format(bytes)} bytes printed.`;
  ui.reportHead.textContent = decode(head);
  if (tail) {
    const text = decode(tail);
    ui.reportTail.textContent = text.slice(text.indexOf("\n") + 1);
    ui.reportGap.textContent = `… the middle of the report is in the download …`;
  }
  ui.reportTail.hidden = ui.reportGap.hidden = !tail;
}

function finish(end) {
  worker.terminate();
  worker = null;
  ui.run.disabled = false;
  ui.cancel.disabled = true;
  const ok = end.status === 0;
  ui.status.textContent = end.status === null ? "The run failed." :
    `${ok ? "Finished" : "Stopped"}: exit status ${end.status}.`;
  if (end.diagnostic) {
    ui.diagnostic.textContent = end.diagnostic;
    ui.diagnostic.hidden = false;
  }
  if (end.report) {
    ui.reportDownload.href = urlOf(end.report);
    ui.reportDownload.textContent = `Download the whole report (report.txt, ${number.format(end.report.size)} bytes)`;
    ui.reportDownload.hidden = false;
  }
  if (end.picture) {
    const size = `${number.format(end.width)} x ${number.format(end.height)} pixels`;
    ui.pictureDownload.href = urlOf(end.picture);
    ui.pictureDownload.textContent = `Download graph.png (${size}, ${number.format(end.picture.size)} bytes)`;
    ui.pictureDownload.hidden = false;
    if (end.preview) {
      ui.pictureSize.textContent = `graph.png is ${size}, taller than a browser can show: here are its top ${number.format(end.previewRows)} rows; the download holds it whole.`;
      ui.picture.src = urlOf(end.preview);
      ui.picture.alt = `The top ${number.format(end.previewRows)} rows of graph.png: the graph, its loops and the start of the loop list`;
    } else {
      ui.pictureSize.textContent = `graph.png is ${size}.`;
      ui.picture.src = urlOf(end.picture);
      ui.picture.alt = "graph.png: the graph's nodes on a circle, their links, the good loops and the list of loops";
    }
    ui.picture.hidden = false;
  } else {
    ui.pictureSize.textContent = "No picture was drawn.";
  }
}

async function run() {
  if (worker) return;
  ui.run.disabled = true;
  ui.cancel.disabled = false;
  forgetOutputs();
  ui.status.textContent = "Running…";
  ui.progress.value = 0;
  ui.progressLabel.textContent = "Starting";
  const data = dataBytes ?? encoder.encode(ui.data.value);
  const { module, fonts } = await assets;
  worker = new Worker("worker.js", { type: "module" });
  worker.onmessage = ({ data: message }) => {
    if (message.type === "progress") showProgress(message);
    else if (message.type === "report") showReport(message);
    else if (message.type === "end") finish(message);
  };
  worker.onerror = (event) => finish({ status: null, diagnostic: `the worker failed: ${event.message}` });
  worker.postMessage({ run: ++runs, data, module, fonts });
}

function cancel() {
  if (!worker) return;
  worker.terminate();
  worker = null;
  ui.run.disabled = false;
  ui.cancel.disabled = true;
  ui.status.textContent = "Cancelled.";
  ui.progressLabel.textContent = "Cancelled";
  ui.run.focus();
}

ui.run.addEventListener("click", run);
ui.cancel.addEventListener("click", cancel);
ui.share.addEventListener("click", share);
ui.data.addEventListener("input", () => { dataBytes = null; ui.dataNote.textContent = ""; });
ui.file.addEventListener("change", () => { if (ui.file.files[0]) openFile(ui.file.files[0]); });
document.addEventListener("dragover", (event) => { event.preventDefault(); document.body.classList.add("dragging"); });
document.addEventListener("dragleave", () => document.body.classList.remove("dragging"));
document.addEventListener("drop", (event) => {
  event.preventDefault();
  document.body.classList.remove("dragging");
  const file = event.dataTransfer.files[0];
  if (file) openFile(file);
});

await initialData();
await assets;
ui.run.disabled = false;
document.body.dataset.ready = "true";

// Once loaded the page needs no network: the service worker keeps a copy of its files. It is asked for
// only now, so that its copying does not hold up the page's own first loads.
if ("serviceWorker" in navigator) navigator.serviceWorker.register("sw.js").catch(() => {});
