// The download of the whole report (page side). Where the browser holds the report whole (a file of the
// private file system, or a report of up to 32 MiB in memory), the link is that file's. Where it holds
// none (no private file system, a report refused as too large, a storage full), the run's session writes
// the report again as it downloads (report-chunks.js), since it is a function of the run's model:
//   1. through the service worker, which serves it as a file under report-stream/ID/report.txt of the
//      page's scope and pulls its chunks from this page over a MessageChannel (sw.js);
//   2. where no service worker controls the page, into a file that the user picks (showSaveFilePicker),
//      with progress and Cancel;
//   3. where neither exists, the page says that the whole report cannot be downloaded, and what it keeps.
// Either way it works while this page is open, and the page says so.
//
//   const download = new ReportDownload({ link, save, cancel, saving, progress, note, size });
//     saving: what holds the save's progress bar
//   download.show({ whole, lost }, session, counts)   after a run: worker.js's report, the run's session
//   download.clear()                                  the run is gone: its stream ends, its link goes

import { reportChunks } from "./report-chunks.js";
import { headBytes } from "./report-view.js";
import { memoryReportBytes } from "./report-store.js";

const number = new Intl.NumberFormat("en");
// While a stream is being written, the page tells the service worker this often that it is still there:
// Firefox ends a service worker that has heard nothing for 30 s, streaming or not, and then saves what the
// download got as if it were whole (266 of 392 MB, written 100 ms a chunk late).
const keepAliveMs = 5000;

// The reports that this page offers through the service worker, by their ids, and the streams of them
// under way. The service worker asks every window of the page's origin for an id whenever a download of it
// begins: it keeps nothing of its own, so that a service worker ended and started again between two
// downloads still finds the report.
const offered = new Map();  // id -> { ask, counts, onProgress }
const writing = new Set();  // the streams under way: { bytes, total, offer, ended }
let keepAlive = 0;

function listen() {
  const container = navigator.serviceWorker;
  if (!container) return;
  container.addEventListener("message", (event) => {
    const message = event.data;
    if (message?.type !== "report-stream" || !event.ports[0]) return;
    serve(offered.get(message.id), event.ports[0]);
  });
  container.startMessages?.();
}

// One download of one report: the service worker asks for each chunk on port, and hears of the report's
// end, or why it cannot be had; it says "cancel" where the browser gave the download up.
function serve(offer, port) {
  if (!offer) {
    port.postMessage({ type: "unknown" });
    port.close();
    return;
  }
  const chunks = reportChunks(offer.ask, offer.counts);
  const stream = { bytes: 0, total: offer.counts.reportBytes, offer, ended: false };
  const end = (message) => {
    if (stream.ended) return;
    stream.ended = true;
    writing.delete(stream);
    if (message) port.postMessage(message);
    port.close();
    chunks.return().catch(() => {});
    offer.onProgress?.();
    if (!writing.size) {
      clearInterval(keepAlive);
      keepAlive = 0;
    }
  };
  stream.end = end;
  writing.add(stream);
  if (!keepAlive) keepAlive = setInterval(() => navigator.serviceWorker.controller?.postMessage({ type: "keep-alive" }), keepAliveMs);
  port.onmessage = async ({ data }) => {
    if (stream.ended) return;
    if (data.type === "cancel") return end(null);
    try {
      // The buffer of a chunk that the service worker has passed on comes back, for the next chunk (the
      // first request has none, and a generator's first next() takes no value anyway).
      const next = await chunks.next(data.spare ?? null);
      if (stream.ended) return;
      if (next.done) return end({ type: "end" });
      stream.bytes += next.value.length;
      port.postMessage({ type: "bytes", bytes: next.value }, [next.value.buffer]);
      offer.onProgress?.();
    } catch (error) {
      end({ type: "failed", message: `${error.message || error}` });
    }
  };
  port.postMessage({ type: "open", bytes: stream.total });
}

listen();

// Whether a service worker controls the page and serves reports: a link that it does not serve would take
// the page itself to the server's answer, and the run with it.
async function servedHere() {
  if (!navigator.serviceWorker?.controller) return false;
  try {
    return (await fetch(new URL("report-stream/", document.baseURI), { method: "HEAD" })).status === 204;
  } catch {
    return false;
  }
}

// The session's report lines, written into a spare buffer where there is one, which goes to the worker.
function askOf(session) {
  return (first, end, spare) => session.askWith(spare ? [spare.buffer] : [], "reportText", first, end, spare);
}

export class ReportDownload {
  constructor({ link, save, cancel, saving, progress, note, size }) {
    Object.assign(this, { link, save, cancel, savingBox: saving, progress, note, size });
    this.shown = null;  // { report, session, counts, id, url }
    this.saving = null;  // { controller } of the save under way
    save.addEventListener("click", () => this.saveToPicked());
    cancel.addEventListener("click", () => this.saving?.controller.abort());
    // A page loaded for the first time is controlled by its service worker only a moment after: a report
    // offered without one is offered through it from then on.
    navigator.serviceWorker?.addEventListener("controllerchange", () => {
      if (this.shown && !this.shown.report.whole && !this.shown.id && !this.saving) this.offer();
    });
  }

  async show(report, session, counts) {
    this.clear();
    this.shown = { report, session, counts, id: null, url: null };
    if (report.whole) {
      this.link.href = URL.createObjectURL(report.whole);
      this.shown.url = this.link.href;
      this.link.setAttribute("download", "report.txt");
      this.link.textContent = `Download the whole report (report.txt, ${number.format(report.whole.size)} bytes)`;
      this.link.hidden = false;
      return;
    }
    this.size.textContent += ` The whole report is not kept: ${report.lost}.`;
    await this.offer();
  }

  // What can still write the report whole: the service worker, the save-file picker, or neither.
  async offer() {
    const shown = this.shown;
    const { session, counts } = shown;
    const bytes = `report.txt, ${number.format(counts.reportBytes)} bytes`;
    const served = await servedHere();
    if (this.shown !== shown) return;
    this.save.hidden = this.link.hidden = this.note.hidden = true;
    if (served) {
      const id = crypto.randomUUID();
      offered.set(id, { ask: askOf(session), counts,
                        onProgress: () => this.showStreams() });
      this.shown.id = id;
      this.link.href = new URL(`report-stream/${id}/report.txt`, document.baseURI).href;
      // A link with a download attribute is fetched past the service worker (Chromium): followed as a
      // link, it is the service worker's, whose answer the browser saves as the attachment it says it is.
      this.link.removeAttribute("download");
      this.link.textContent = `Download the whole report (${bytes})`;
      this.link.hidden = false;
      this.say("This page writes the report again as it downloads, from the run it keeps: keep the page open " +
               "until the download ends.");
    } else if (typeof globalThis.showSaveFilePicker === "function") {
      this.save.textContent = `Save the whole report (${bytes})…`;
      this.save.hidden = false;
      this.say("This page writes the report again into the file you pick, from the run it keeps: keep the page " +
               "open until it is saved.");
    } else {
      this.say("This browser gives the page neither a service worker to serve the report as a file nor a " +
               "save-file picker to write it to, so it cannot be downloaded whole here: the page keeps only its " +
               `first and last ${number.format(headBytes >> 10)} KiB, and a report of up to ` +
               `${memoryReportBytes >> 20} MiB whole in memory. Every line of it shows in the view above while ` +
               "this page stays open, and the console program prints it whole.");
    }
  }

  say(text) {
    this.note.textContent = text;
    this.note.hidden = false;
  }

  // How the downloads of this report stand, while any is being written and once the last has ended.
  showStreams() {
    if (!this.shown?.id) return;
    const own = [...writing].filter((stream) => stream.offer === offered.get(this.shown.id));
    if (own.length) {
      const done = own.reduce((sum, stream) => sum + stream.bytes, 0), total = own.reduce((sum, stream) => sum + stream.total, 0);
      this.say(`Writing report.txt for its download: ${number.format(done)} of ${number.format(total)} bytes. ` +
               "Keep this page open until the download ends.");
    } else {
      this.say("This page writes the report again as it downloads, from the run it keeps: keep the page open " +
               "until the download ends.");
    }
  }

  async saveToPicked() {
    if (!this.shown || this.saving) return;
    const { session, counts } = this.shown;
    const shown = this.shown;
    let handle;
    try {
      handle = await globalThis.showSaveFilePicker({
        suggestedName: "report.txt", types: [{ description: "Text", accept: { "text/plain": [".txt"] } }] });
    } catch (error) {
      if (error.name !== "AbortError") this.say(`The report could not be saved: ${error.message || error.name}.`);
      return;
    }
    if (this.shown !== shown) return;
    const saving = this.saving = { controller: new AbortController() };
    const signal = saving.controller.signal;
    this.save.disabled = true;
    this.cancel.hidden = this.savingBox.hidden = false;
    this.progress.max = Math.max(1, counts.reportBytes);
    this.progress.value = 0;
    let writable = null, written = 0;
    try {
      writable = await handle.createWritable();
      const chunks = reportChunks(askOf(session), counts);
      // Each chunk, once written, lends its buffer to the next.
      for (let next = await chunks.next(); !next.done; next = await chunks.next(next.value)) {
        if (signal.aborted) break;
        await writable.write(next.value);
        written += next.value.length;
        this.progress.value = written;
        this.say(`Saving report.txt: ${number.format(written)} of ${number.format(counts.reportBytes)} bytes written. ` +
                 "Keep this page open until it is saved.");
      }
      if (signal.aborted) throw new DOMException("Cancelled", "AbortError");
      await writable.close();
      writable = null;
      if (this.shown === shown) this.say(`Saved the whole report: ${number.format(written)} bytes.`);
    } catch (error) {
      // The file is left as it was: a file's writes land only once it is closed.
      await writable?.abort().catch(() => {});
      if (this.shown === shown) {
        this.say(error.name === "AbortError" ? "Saving was cancelled: the file was left as it was."
                                             : `The report could not be saved: ${error.message || error.name}.`);
      }
    } finally {
      if (this.saving === saving) {
        this.saving = null;
        this.save.disabled = false;
        this.cancel.hidden = this.savingBox.hidden = true;
      }
    }
  }

  // The run is gone: its link, its offer and any stream of it end here; a stream under way ends with an
  // error, which the browser shows as a failed download.
  clear() {
    if (this.shown?.url) URL.revokeObjectURL(this.shown.url);
    if (this.shown?.id) {
      const offer = offered.get(this.shown.id);
      offered.delete(this.shown.id);
      for (const stream of [...writing]) if (stream.offer === offer) stream.end({ type: "failed", message: "the run's session was closed" });
    }
    this.saving?.controller.abort();
    this.shown = null;
    this.link.hidden = this.save.hidden = this.cancel.hidden = this.savingBox.hidden = this.note.hidden = true;
    this.link.removeAttribute("href");
    this.note.textContent = "";
  }
}
