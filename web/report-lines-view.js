// The report, in view (page side): every line of a report of any size, a screenful at a time, each line
// asked of the run's session when it comes into view, exactly as the console program printed it there.
// Nothing holds the whole report: the view keeps a few blocks of lines around the place it shows.
//
//   const view = new ReportLinesView({ region, lines, gutter, track, thumb, place, onPlace });
//   view.show(source, line)   source: { lines: the report's count of lines, text(first, end) ->
//                             Promise<string> (lines [first, end), each with its line feed) }; line:
//                             the first line to show, counted from 0
//   view.goTo(line, { mark, quiet })  the top line of the view; mark: a line to mark (a search's match);
//                             quiet: onPlace is not told
//   view.clear()
// The region takes the keyboard (arrows, Page Up and Page Down, Home and End) and the wheel; the track
// beside it, a click or a drag. The lines on screen are text in the page, for a screen reader and for a
// copy. onPlace(line) hears where the view stands once it has moved; data-shown names the top line once
// every line in view is there.

import { NearPieces } from "./near-pieces.js";

// Lines fetched at once. A line of a long path's report is long (a 3,000-id path's headers hold 24 KB),
// so a block stays small; blocks kept, nearest the place first.
const blockLines = 64;
const keptBlocks = 48;
const number = new Intl.NumberFormat("en");

export class ReportLinesView {
  constructor({ region, lines, gutter, track, thumb, place, onPlace = () => {} }) {
    Object.assign(this, { region, linesElement: lines, gutter, track, thumb, place, onPlace });
    this.source = null;
    this.top = 0;
    this.mark = null;
    // Each line keeps its line feed on screen, so that the text read or copied is the report's own.
    this.blocks = new NearPieces({
      size: blockLines, kept: keptBlocks,
      fetch: (first, end) => this.source.text(first, end).then((text) => text.match(/[^\n]*\n|[^\n]+$/g) ?? []),
      onReady: () => {
        this.blocks.keepNear(this.top);
        this.redraw();
      },
      onFailed: (message) => { this.region.dataset.failed = message; },
    });
    this.frame = 0;
    this.placeTimer = 0;
    this.rows = 20;
    this.listen();
  }

  show(source, line = 0) {
    this.clear();
    this.source = source;
    this.blocks.reset(source.lines);
    this.fit();
    this.goTo(line);
    // The place is said at once, before the first frame draws the lines: the page below it never moves.
    this.showPlace(Math.min(source.lines, this.top + this.rows));
  }

  clear() {
    this.source = null;
    this.blocks.reset(0);
    this.top = 0;
    this.mark = null;
    this.linesElement.textContent = "";
    if (this.gutter) this.gutter.textContent = "";
    delete this.region.dataset.shown;
  }

  // As many lines as the region has room for.
  fit() {
    const style = getComputedStyle(this.linesElement);
    const lineHeight = parseFloat(style.lineHeight) || 1.2 * parseFloat(style.fontSize) || 18;
    const rows = Math.max(1, Math.floor(this.region.clientHeight / lineHeight) || 20);
    if (rows !== this.rows) {
      this.rows = rows;
      delete this.region.dataset.shown;
      this.redraw();
    }
  }

  get lastTop() {
    return Math.max(0, (this.source?.lines ?? 0) - this.rows);
  }

  // quiet: the page moved the view itself, and has said where to already; onPlace is not told.
  goTo(line, { mark = null, quiet = false } = {}) {
    if (!this.source) return;
    this.mark = mark;
    this.top = Math.min(this.lastTop, Math.max(0, Math.round(line)));
    delete this.region.dataset.shown;
    this.redraw();
    clearTimeout(this.placeTimer);
    if (!quiet) this.placeTimer = setTimeout(() => this.onPlace(this.top), 150);
  }

  redraw() {
    if (this.frame) return;
    this.frame = requestAnimationFrame(() => {
      this.frame = 0;
      this.draw();
    });
  }

  draw() {
    if (!this.source) return;
    const end = Math.min(this.source.lines, this.top + this.rows);
    const shown = [];
    let whole = true;
    for (let line = this.top; line < end; line++) {
      const block = this.blocks.get(Math.floor(line / blockLines));
      if (block) {
        shown.push(block[line % blockLines]);
      } else {
        whole = false;
        this.blocks.want(Math.floor(line / blockLines));
        shown.push("");
      }
    }
    this.blocks.want(Math.floor(this.top / blockLines) - 1);
    this.blocks.want(Math.floor(end / blockLines) + 1);
    this.render(shown);
    if (whole) this.region.dataset.shown = String(this.top);
    this.showPlace(end);
  }

  // The lines as text, each in an element of its own, so that a match can be marked and every line read.
  render(shown) {
    const lines = this.linesElement;
    while (lines.childElementCount > shown.length) lines.lastElementChild.remove();
    while (lines.childElementCount < shown.length) lines.append(document.createElement("span"));
    shown.forEach((text, i) => {
      const element = lines.children[i];
      if (element.textContent !== text) element.textContent = text;
      element.classList.toggle("match", this.mark === this.top + i);
    });
    if (this.gutter) {
      this.gutter.textContent = shown.map((_, i) => number.format(this.top + i + 1)).join("\n");
    }
  }

  showPlace(end) {
    const lines = this.source.lines;
    if (this.place) {
      this.place.textContent = `Lines ${number.format(this.top + 1)} to ${number.format(end)} of ${number.format(lines)}`;
    }
    if (this.thumb && this.track) {
      const height = this.track.clientHeight;
      const size = Math.max(16, height * Math.min(1, this.rows / Math.max(lines, 1)));
      const at = this.lastTop ? (height - size) * (this.top / this.lastTop) : 0;
      this.thumb.style.height = `${size}px`;
      this.thumb.style.transform = `translateY(${at}px)`;
    }
  }

  // The line that the track's point y stands for, put in the middle of the view.
  trackLine(clientY) {
    const box = this.track.getBoundingClientRect();
    const fraction = Math.min(1, Math.max(0, (clientY - box.top) / box.height));
    return fraction * this.source.lines - this.rows / 2;
  }

  listen() {
    this.region.addEventListener("keydown", (event) => {
      const moves = { ArrowDown: 1, ArrowUp: -1, PageDown: this.rows - 1, PageUp: 1 - this.rows,
                      Home: -Infinity, End: Infinity };
      if (!this.source || !(event.key in moves)) return;
      event.preventDefault();
      const move = moves[event.key];
      this.goTo(move === -Infinity ? 0 : move === Infinity ? this.source.lines : this.top + move);
    });
    this.region.addEventListener("wheel", (event) => {
      if (!this.source || event.deltaY === 0) return;
      event.preventDefault();
      const lines = event.deltaMode === 1 ? event.deltaY : event.deltaMode === 2 ? event.deltaY * this.rows
                                                                               : event.deltaY / 18;
      this.goTo(this.top + (lines > 0 ? Math.max(1, Math.round(lines)) : Math.min(-1, Math.round(lines))));
    }, { passive: false });
    if (this.track) {
      let dragging = false;
      this.track.addEventListener("pointerdown", (event) => {
        if (!this.source) return;
        dragging = true;
        this.track.setPointerCapture(event.pointerId);
        this.goTo(this.trackLine(event.clientY));
      });
      this.track.addEventListener("pointermove", (event) => {
        if (dragging) this.goTo(this.trackLine(event.clientY));
      });
      this.track.addEventListener("pointerup", () => { dragging = false; });
      this.track.addEventListener("pointercancel", () => { dragging = false; });
    }
    if (typeof ResizeObserver !== "undefined") new ResizeObserver(() => this.fit()).observe(this.region);
  }
}
