// The download of the whole report (page side). Where the browser holds the report whole (a file of the
// private file system, or a report of up to 32 MiB in memory), the link is that file's. Where it holds
// none (no private file system, a report refused as too large, a storage full), the run's session writes
// the report again as it downloads (report-chunks.js), since it is a function of the run's model:
//   1. through the service worker, which serves it as a file under report-stream/ID/report.txt of the
//      page's scope and pulls its chunks from this page over a MessageChannel (stream-offers.js, sw.js);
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
import { offerStream, servedHere } from "./stream-offers.js";
import { headBytes } from "./report-view.js";
import { memoryReportBytes } from "./report-store.js";

const number = new Intl.NumberFormat("en");

// The session's report lines, written into a spare buffer where there is one, which goes to the worker.
function askOf(session) {
  return (first, end, spare) => session.askWith(spare ? [spare.buffer] : [], "reportText", first, end, spare);
}

export class ReportDownload {
  constructor({ link, save, cancel, saving, progress, note, size }) {
    Object.assign(this, { link, save, cancel, savingBox: saving, progress, note, size });
    this.shown = null;  // { report, session, counts, offer, url }
    this.saving = null;  // { controller } of the save under way
    save.addEventListener("click", () => this.saveToPicked());
    cancel.addEventListener("click", () => this.saving?.controller.abort());
    // A page loaded for the first time is controlled by its service worker only a moment after: a report
    // offered without one is offered through it from then on.
    navigator.serviceWorker?.addEventListener("controllerchange", () => {
      if (this.shown && !this.shown.report.whole && !this.shown.offer && !this.saving) this.offer();
    });
  }

  async show(report, session, counts) {
    this.clear();
    this.shown = { report, session, counts, offer: null, url: null };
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
      this.shown.offer = offerStream({ name: "report.txt", bytes: counts.reportBytes,
                                       chunks: () => reportChunks(askOf(session), counts),
                                       onProgress: () => this.showStreams() });
      this.link.href = this.shown.offer.url;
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
    const streaming = this.shown?.offer?.streaming();
    if (!this.shown?.offer) return;
    if (streaming) {
      this.say(`Writing report.txt for its download: ${number.format(streaming.bytes)} of ${number.format(streaming.total)} bytes. ` +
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
    this.shown?.offer?.withdraw("the run's session was closed");
    this.saving?.controller.abort();
    this.shown = null;
    this.link.hidden = this.save.hidden = this.cancel.hidden = this.savingBox.hidden = this.note.hidden = true;
    this.link.removeAttribute("href");
    this.note.textContent = "";
  }
}
