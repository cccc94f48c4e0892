// The page's main thread: it only draws the page. The program itself runs in a worker, a fresh one for
// every run (run-loopgraph.js), which the page ends when the run is over or cancelled.

import { loadAssets } from "./assets.js";
import { asTheBoxShowsIt, diagnosticNote, textOf } from "./data-text.js";
import { dataOfLink, linkChars, linkTo } from "./link.js";
import { PictureDownload } from "./picture-download.js";
import { ReportDownload } from "./report-download.js";
import { runFiles } from "./run-files.js";
import { reportEnds } from "./report-view.js";
import { PictureView } from "./picture-view.js";
import { placeOf, withPlace } from "./place.js";
import { ReportLinesView } from "./report-lines-view.js";
import { Session, runLoopgraph } from "./run-loopgraph.js";
import { servedHere } from "./stream-offers.js";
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
  clear: $("clear"), summary: $("summary"), reportViewer: $("report-viewer"), reportLines: $("report-lines"),
  search: $("search"), searchKind: $("search-kind"), searchText: $("search-text"), searchPrevious: $("search-previous"),
  searchCancel: $("search-cancel"), searchResult: $("search-result"),
  pictureViewer: $("picture-viewer"), pictureText: $("picture-text"), go: $("go"), goRow: $("go-row"), goLoop: $("go-loop"),
  openPng: $("open-png"),
  loopSection: $("loop-section"), loopIds: $("loop-ids"), loopFull: $("loop-full"), loopAlone: $("loop-alone"),
  loopCaption: $("loop-caption"), loopDownload: $("loop-download"),
};

// What the page shows of a finished run or an opened graph.png: the session it asks, and the run's counts
// (none for a graph.png). Closed, with everything shown of it, by the next run, Clear, or another file.
let shown = null;

const pictureView = new PictureView({
  canvas: ui.picture, overview: $("picture-overview"), place: $("picture-place"),
  onPlace(row) {
    setPlace({ kind: "row", number: row });
    showLinesInView(row);
  },
});
const reportDownload = new ReportDownload({
  link: ui.reportDownload, save: $("report-save"), cancel: $("report-save-cancel"), saving: $("report-saving"),
  progress: $("report-save-progress"), note: $("report-download-note"), size: ui.reportSize,
});
const pictureDownload = new PictureDownload({ link: ui.pictureDownload });
const reportView = new ReportLinesView({
  region: ui.reportLines, lines: ui.reportLines, gutter: $("report-gutter"), track: $("report-track"),
  thumb: $("report-thumb"), place: $("report-place"),
  onPlace(line) {
    const candidate = Math.floor((line - 1) / 3);
    if (shown?.counts && line >= 1 && candidate < shown.counts.candidates) setPlace({ kind: "candidate", number: candidate + 1 });
  },
});

// A file larger than this is run as it is but not put in the text box: laying out its text holds up the
// page, in Chromium for about 0.4 s at 256 KiB and seconds past a megabyte (bench/web_text_box.py).
const editableBytes = 256 << 10;
// The most Data.txt that a run may take: the program's memory ends at 2 GiB (emscripten's bound, without
// which every pointer past 2 GiB would need care), and the table and the path need room beside the file.
// A file under it may still need more than there is, and then stops with "out of memory".
const dataLimitBytes = 1.75 * 2 ** 30;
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
  if (file.size > dataLimitBytes) {
    throw new Unreadable(`${file.name} holds ${number.format(file.size)} bytes, and the page's program holds at most ` +
                         `${number.format(dataLimitBytes)} (${dataLimitBytes / 2 ** 30} GiB) of data: its memory, as ` +
                         "WebAssembly's, ends at 2 GiB. The console program reads a file of any size");
  }
  // A file too large for the box goes to the worker as it is, which reads it straight into the program's
  // memory: its bytes are never held here as well.
  if (file.size > editableBytes) return file;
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
  shown?.session.close();
  shown = null;
  pictureView.clear();
  reportView.clear();
  reportDownload.clear();
  pictureDownload.clear();
  for (const element of [ui.reportGap, ui.reportTail, ui.diagnostic,
                         ui.diagnosticNote, ui.summary, ui.reportViewer, ui.pictureViewer, ui.loopSection])
    element.hidden = true;
  ui.reportHead.hidden = false;
  for (const element of [ui.reportHead, ui.reportTail, ui.diagnostic, ui.diagnosticNote, ui.reportGap, ui.summary,
                         ui.searchResult, ui.pictureText, ui.loopIds])
    element.textContent = "";
  ui.loopDownload.removeAttribute("href");
  for (const canvas of [ui.loopFull, ui.loopAlone]) canvas.width = canvas.height = 0;  // what they held goes at once
  ui.reportSize.textContent = "Nothing printed yet.";
  ui.pictureSize.textContent = "No picture yet.";
  ui.clear.disabled = true;
}

function urlOf(blob) {
  const url = URL.createObjectURL(blob);
  shownUrls.push(url);
  return url;
}

function showProgress({ stage, done, total }) {
  ui.progress.max = Math.max(total, 1);
  ui.progress.value = done;
  const what = { candidates: "Candidate loops tested", rows: "Rows of the picture written",
                 file: "Bytes of the file read" }[stage];
  ui.progressLabel.textContent = `${what}: ${number.format(done)} of ${number.format(total)}`;
}

// What the run will print, said before it prints it: a report of a gigabyte or more takes its time, and
// where it is more than the browser lets the page store, the report is not stored (its every line can be
// viewed all the same).
function showCounted(counts) {
  if (counts.reportBytes < 1 << 30) return;
  ui.summary.textContent = `This run tests ${number.format(counts.candidates)} candidate loops and prints a report of ` +
    `${number.format(counts.reportBytes)} bytes (${(counts.reportBytes / 2 ** 30).toFixed(1)} GiB), which takes a while: ` +
    "Cancel ends it at once.";
  ui.summary.hidden = false;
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
    shown = { session: end.session, counts: end.counts, layout: end.loopListRows };
    await reportDownload.show(end.report, end.session, end.counts);
    if (!live()) return;
    showSummary(end.counts);
    showReportLines(end.counts);
    if (end.picture) showPicture(end);
    else ui.pictureSize.textContent = "No picture was drawn.";
    goToPlace();
  } finally {
    if (live()) giveBack(`${end.status === 0 ? "Finished" : "Stopped"}: exit status ${end.status}.`, end.diagnostic);
  }
}

// In one line, what the run tested and found, and how long its report is.
function showSummary(counts) {
  const some = (count, one, many) => `${number.format(count)} ${count === 1 ? one : many}`;
  const report = `its report has ${some(counts.reportLines, "line", "lines")}, ${some(counts.reportBytes, "byte", "bytes")}`;
  ui.summary.textContent = counts.candidates || counts.goodLoops
    ? `Tested ${some(counts.candidates, "candidate loop", "candidate loops")}: ` +
      `${number.format(counts.goodLoops)} ${counts.goodLoops === 1 ? "is a good loop" : "are good loops"}; ${report}.`
    // A run that stopped as its data was read never came to the path.
    : counts.status !== 0 ? `The run stopped before it tested any candidate loop; ${report}.`
    : `No candidate loop to test: a path needs three ids or more; ${report}.`;
  ui.summary.hidden = false;
}

// The whole report in view, each line asked of the session when it comes into sight; the ends shown while
// the run went on give way to it.
function showReportLines(counts) {
  if (!counts.reportLines) return;
  const decoder = new TextDecoder();
  const session = shown.session;
  reportView.show({
    lines: counts.reportLines,
    text: async (first, end) => decoder.decode(await session.ask("reportText", first, end)),
  });
  for (const element of [ui.reportHead, ui.reportGap, ui.reportTail]) element.hidden = true;
  ui.reportViewer.hidden = false;
  ui.clear.disabled = false;
}

function giveBack(status, diagnostic = "") {
  showStatus(status, diagnostic);
  current = null;
  ui.run.disabled = false;
  ui.cancel.disabled = true;
  // Run was disabled while the run went on, which leaves a keyboard user's focus nowhere.
  if (!document.activeElement || document.activeElement === document.body) ui.run.focus();
}

// graph.png is offered first, whatever becomes of the picture on screen, which the viewer then draws from
// the run's session, row band by row band.
function showPicture(end) {
  if (!pictureDownload.show(end.picture, shown.session, end.counts)) {
    ui.pictureSize.textContent = "graph.png was cut short as it was drawn, and this browser kept no file of it to download.";
    return;
  }
  if (!end.height) {
    ui.pictureSize.textContent = "graph.png was cut short; the download holds what was drawn.";
    return;
  }
  const size = `graph.png is ${number.format(end.width)} x ${number.format(end.height)} pixels`;
  ui.pictureSize.textContent = showInViewer({ width: end.width, height: end.height }, shown.session)
    ? `${size}, every row of it shown here at full scale.`
    : `${size}, and this browser gave the page no canvas to draw it on; the download holds it.`;
}

// The picture of a run or of a file in the viewer, from the place the address names, or its top; false
// where the page has no canvas to draw on.
function showInViewer({ width, height }, session) {
  const place = placeOf(location.hash);
  const drawn = pictureView.show({
    width, height,
    rows: (first, end, into) => session.ask("rows", first, end, into),
    overview: (overviewWidth, overviewHeight) => session.ask("overview", overviewWidth, overviewHeight),
  }, place?.kind === "row" ? place.number : 0);
  ui.pictureViewer.hidden = !drawn;
  return drawn;
}

// The lines of the loop list that stand in the rows in view, as text beside the picture: what a screen
// reader reads of the picture, each a button that shows its loop alone.
async function showLinesInView(row) {
  const run = shown;
  if (!run?.counts || !run.layout) return;
  const { first, pitch } = run.layout;
  const lines = run.counts.goodLoops + 1;
  const from = Math.max(0, Math.floor((row - first) / pitch));
  const to = Math.min(lines, Math.ceil((row + ui.picture.height - first) / pitch));
  if (to <= from) {
    ui.pictureText.textContent = "";
    return;
  }
  const loops = Math.max(0, from - 1), loopsEnd = Math.max(0, to - 1);
  const text = loopsEnd > loops ? await run.session.ask("loopLines", loops, loopsEnd) : "";
  if (shown !== run) return;
  const items = text.split("\n").slice(0, loopsEnd - loops);
  const list = document.createElement("ul");
  if (from === 0) list.append(Object.assign(document.createElement("li"), { textContent: "List of loops:" }));
  items.forEach((line, i) => {
    const button = Object.assign(document.createElement("button"), { type: "button", textContent: line.trim(), className: "link" });
    button.addEventListener("click", () => showLoop(loops + i));
    const item = document.createElement("li");
    item.append(button);
    list.append(item);
  });
  ui.pictureText.replaceChildren(list);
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
    // Where no file of graph.png is kept, the session writes it again for its download, if a service worker
    // is there to serve it; else its bytes are kept in memory, as nothing could write them again.
    const files = { ...await runFiles.next(), pictureWrittenAgain: await servedHere() };
    end = signal.aborted ? { type: "cancelled" } : await runLoopgraph(data, {
      module, fonts, files, signal,
      onProgress(progress) { thisRun.progressed = true; showProgress(progress); },
      onCounted: showCounted,
      onReport: showReport,
    });
    // A file that the worker could not read: said as the page says it of a file it reads itself.
    if (end.type === "failed" && end.unreadable && data instanceof Blob) {
      end = { type: "failed", message: unreadable(data, { name: end.unreadable }) };
    }
  } catch (error) {
    end = { type: "failed", message: error instanceof Unreadable ? error.message : whyNotLoaded(error) };
  }
  if (live()) await show(end, thisRun);
}

function cancel() {
  current?.controller.abort();
}

// Clear ends the run's session and forgets all it made, as the next run would.
function clear() {
  if (current) return;
  forgetOutputs();
  setPlace(null);
  showStatus("Cleared: press Run to start again.");
  ui.progress.value = 0;
  ui.progressLabel.textContent = "Not run yet";
}

// --- the place in the address: the views write theirs as they move, and go where an edited address says

let placeLater = 0;  // a place that the browser refused to write yet, written once it allows

function setPlace(place) {
  clearTimeout(placeLater);
  const hash = withPlace(location.hash, place);
  if (hash === location.hash) return;
  // Browsers allow only so many changes of the address in 10 seconds, which a search stepped through
  // quickly reaches: past 100 WebKit throws a SecurityError, past 200 Chromium leaves the address as it
  // was. The view goes on as ever, and the address takes its place once the browser allows it again.
  try {
    history.replaceState(null, "", hash || location.pathname + location.search);
  } catch {
    // refused: tried again below
  }
  if (location.hash !== hash) placeLater = setTimeout(() => setPlace(place), 1000);
}

function goToPlace() {
  const place = placeOf(location.hash);
  if (!place || !shown) return;
  if (place.kind === "row") pictureView.goTo(place.number);
  else if (place.kind === "candidate" && shown.counts) showCandidate(place.number - 1);
  else if (place.kind === "loop" && shown.counts) showLoop(place.number - 1);
}

// --- finding things in the report

// Candidate k (from 0) at the top of the report's view but for a line above it, its header marked.
function showCandidate(k, note = "") {
  if (!shown?.counts || k < 0 || k >= shown.counts.candidates) return false;
  const line = 1 + 3 * k;
  reportView.goTo(line - 1, { mark: line, quiet: true });
  setPlace({ kind: "candidate", number: k + 1 });
  if (note) ui.searchResult.textContent = note;
  return true;
}

// The id of the search box, or null where it is none (0 to 18446744073709551615, plain digits).
function searchedId(text) {
  if (!/^\d{1,20}$/.test(text)) return null;
  const id = BigInt(text);
  return id < 1n << 64n ? id.toString() : null;
}

// The first candidate whose header is in the report's view, from 0: the view shows a line above a candidate
// it goes to, the empty line of the one before, which is not in view for this.
function candidateInView() {
  return Math.max(0, Math.ceil((reportView.top - 1) / 3));
}

let searching = null;  // the search under way: { cancelled }
let lastMatch = null;  // { query, candidate } of the last match shown, where the next search goes on from

async function search(direction) {
  const run = shown;
  if (!run?.counts || current) return;
  const kind = ui.searchKind.value, text = ui.searchText.value.trim();
  const query = `${kind} ${text}`;
  const say = (words) => { ui.searchResult.textContent = words; };
  if (kind === "line") {
    const line = /^\d{1,16}$/.test(text) ? Number(text) : 0;
    if (line < 1 || line > run.counts.reportLines) return say(`There is no line ${text || "of that number"}: the report has lines 1 to ${number.format(run.counts.reportLines)}.`);
    reportView.goTo(line - 2, { mark: line - 1, quiet: true });
    return say(`Line ${number.format(line)}.`);
  }
  if (kind === "candidate") {
    const k = /^\d{1,16}$/.test(text) ? Number(text) : 0;
    if (k < 1 || k > run.counts.candidates) return say(`There is no candidate ${text || "of that number"}: the report has candidates 1 to ${number.format(run.counts.candidates)}.`);
    showCandidate(k - 1);
    return say(`Candidate ${number.format(k)}, line ${number.format(3 * k - 1)}.`);
  }
  const id = kind === "loops" ? null : searchedId(text);
  if (kind !== "loops" && id === null) return say("Give an id: plain digits, 0 to 18446744073709551615.");
  // From the last match of the same search on, or else from the candidate in view on (Next) or before it
  // (Previous).
  const at = lastMatch?.query === query ? lastMatch.candidate : candidateInView() - (direction > 0 ? 1 : 0);
  const from = at + direction;
  const thisSearch = searching = { cancelled: false };
  const slow = setTimeout(() => { if (searching === thisSearch) ui.searchCancel.hidden = false; }, 300);
  say("Searching…");
  try {
    let found, counted;
    if (kind === "id-candidates") {
      [counted, found] = await Promise.all([run.session.ask("countHolding", id),
                                            run.session.ask("candidateHolding", id, Math.max(0, from), direction)]);
      if (from < 0) found = null;
    } else if (kind === "id-loops") {
      [counted, found] = await Promise.all([run.session.ask("countHolding", id),
                                            run.session.ask("loopHolding", id, Math.max(0, from), direction)]);
      if (from < 0) found = null;
      found = found?.candidate ?? null;
    } else {
      found = from < 0 ? null : (await run.session.ask("loopFrom", from, direction))?.candidate ?? null;
    }
    if (thisSearch.cancelled || shown !== run) return;
    const what = kind === "loops" ? "good loop" : kind === "id-loops" ? `good loop that holds ${id}` : `candidate that holds ${id}`;
    const total = kind === "loops" ? `${number.format(run.counts.goodLoops)} good loops in all`
      : `${number.format(counted.candidates)} candidates and ${number.format(counted.loops)} good loops hold ${id}`;
    if (found === null) return say(`No ${direction > 0 ? "further" : "earlier"} ${what}: ${total}.`);
    lastMatch = { query, candidate: found };
    showCandidate(found, `Candidate ${number.format(found + 1)}, line ${number.format(3 * found + 2)}, is the ${direction > 0 ? "next" : "previous"} ${what}; ${total}.`);
  } catch (error) {
    if (!thisSearch.cancelled) say(`The search failed: ${error.message}.`);
  } finally {
    clearTimeout(slow);
    if (searching === thisSearch) {
      searching = null;
      ui.searchCancel.hidden = true;
    }
  }
}

function cancelSearch() {
  if (!searching) return;
  searching.cancelled = true;
  searching = null;
  ui.searchCancel.hidden = true;
  ui.searchResult.textContent = "The search was cancelled.";
}

// A click on a good loop's line in the report shows that loop alone.
async function loopOfLine(line) {
  const run = shown;
  if (!run?.counts || line < 1 || line > 3 * run.counts.candidates) return;
  const k = Math.floor((line - 1) / 3);
  const found = await run.session.ask("loopFrom", k, 1);
  if (shown === run && found?.candidate === k) showLoop(found.loop);
}

// --- one loop alone, beside the chart with every loop

async function showLoop(i) {
  const run = shown;
  if (!run?.counts || i < 0 || i >= run.counts.goodLoops) return;
  const { first, pitch } = run.layout;
  // Its line of the loop list (line 0 is the heading) a line below the top of the view.
  pictureView.goTo(first + i * pitch, { quiet: true });
  setPlace({ kind: "loop", number: i + 1 });
  let alone, chart;
  try {
    [alone, chart] = await Promise.all([run.session.ask("loopAlone", i), run.session.ask("rows", 0, first)]);
  } catch (error) {
    ui.loopIds.textContent = `Loop ${number.format(i + 1)} could not be drawn alone: ${error.message}.`;
    ui.loopSection.hidden = false;
    return;
  }
  if (shown !== run) return;
  // Both charts, the rows above the loop list: so the two stand side by side, row for row.
  drawPixels(ui.loopFull, chart, first);
  drawPixels(ui.loopAlone, alone.rows.subarray(0, chart.length), first);
  ui.loopIds.textContent = `Loop ${number.format(i + 1)} of ${number.format(run.counts.goodLoops)}, ` +
    `candidate ${number.format(alone.candidate + 1)}: ${alone.ids.join(", ")}` +
    (alone.failure ? `. It could not be drawn whole: ${alone.failure}` : "");
  ui.loopCaption.textContent = `Loop ${number.format(i + 1)} alone`;
  ui.loopDownload.href = urlOf(new Blob([alone.png], { type: "image/png" }));
  ui.loopDownload.download = `loop-${i + 1}.png`;
  ui.loopDownload.textContent = `Download loop ${number.format(i + 1)} alone (loop-${i + 1}.png, ${number.format(alone.png.length)} bytes)`;
  ui.loopDownload.hidden = false;
  ui.loopSection.hidden = false;
}

function drawPixels(canvas, pixels, rows) {
  canvas.width = pixels.length / 4 / rows;
  canvas.height = rows;
  canvas.getContext("2d")?.putImageData(new ImageData(pixels, canvas.width, rows), 0, 0);
}

// --- the Go form of the picture: a row, or a loop

function go() {
  const run = shown;
  if (!run) return;
  const row = ui.goRow.value.trim(), loop = ui.goLoop.value.trim();
  if (/^\d{1,16}$/.test(row)) pictureView.goTo(Number(row));
  else if (/^\d{1,16}$/.test(loop) && run.counts) showLoop(Number(loop) - 1);
}

// --- a graph.png from disk, in the same viewer

async function openPicture(file) {
  if (current) return;
  const thisRun = current = { controller: new AbortController(), progressed: false };
  forgetOutputs();
  ui.run.disabled = true;
  ui.cancel.disabled = false;
  showStatus(`Reading ${file.name}…`);
  let worker, opened;
  try {
    const { module } = await loadAssets();
    worker = new Worker(new URL("png-worker.js", import.meta.url), { type: "module" });
    opened = await new Promise((resolve) => {
      const cancelled = () => resolve({ type: "cancelled" });
      thisRun.controller.signal.addEventListener("abort", cancelled);
      worker.onmessage = ({ data: message }) => {
        if (message.type === "progress") {
          showProgress({ stage: "file", done: message.done, total: message.total });
        } else {
          thisRun.controller.signal.removeEventListener("abort", cancelled);
          resolve(message);
        }
      };
      worker.onerror = (event) => {
        event.preventDefault();
        resolve({ type: "failed", message: event.message || "its worker could not be loaded" });
      };
      worker.postMessage({ type: "open", file, module });
    });
  } catch (error) {
    opened = { type: "failed", message: whyNotLoaded(error) };
  }
  if (current !== thisRun) return worker?.terminate();
  if (opened.type !== "opened") {
    worker?.terminate();
    ui.progressLabel.textContent = opened.type === "cancelled" ? "Cancelled" : "Failed";
    return giveBack(opened.type === "cancelled" ? "Cancelled." : `${file.name} cannot be shown: ${opened.message}.`);
  }
  shown = { session: new Session(worker), counts: null, layout: null };
  const size = `${file.name} is ${number.format(opened.width)} x ${number.format(opened.height)} pixels, opened from disk`;
  ui.pictureSize.textContent = showInViewer(opened, shown.session) ? `${size}: every row of it is shown here at full scale.`
                                                                   : `${size}, and this browser gave the page no canvas to draw it on.`;
  ui.clear.disabled = false;
  giveBack(`Opened ${file.name}.`);
}

const isPng = (file) => file.type === "image/png" || /\.png$/i.test(file.name);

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
  if (file) (isPng(file) ? openPicture : openFile)(file);
});

ui.run.addEventListener("click", run);
ui.cancel.addEventListener("click", cancel);
ui.share.addEventListener("click", share);
ui.clear.addEventListener("click", clear);
ui.search.addEventListener("submit", (event) => { event.preventDefault(); search(1); });
ui.searchPrevious.addEventListener("click", () => search(-1));
ui.searchCancel.addEventListener("click", cancelSearch);
ui.searchKind.addEventListener("change", () => { lastMatch = null; });
ui.searchText.addEventListener("input", () => { lastMatch = null; });
ui.go.addEventListener("submit", (event) => { event.preventDefault(); go(); });
ui.reportLines.addEventListener("click", (event) => {
  const lines = [...ui.reportLines.children];
  const at = lines.indexOf(event.target.closest("span"));
  if (at >= 0) loopOfLine(reportView.top + at);
});
ui.openPng.addEventListener("change", () => {
  const file = ui.openPng.files[0];
  ui.openPng.value = "";
  if (file) openPicture(file);
});
window.addEventListener("hashchange", goToPlace);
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
// An address that names a place, with the data that came with it or the worked example, opens there: the
// run is made again, and the view goes to its place.
if (placeOf(location.hash) && source.kind !== "file" && !ui.run.disabled) run();

// Once loaded the page needs no network: the service worker keeps a copy of its files. It is asked for
// only now, so that its copying does not hold up the page's own first loads.
navigator.serviceWorker?.register("sw.js").catch(() => {});
