// The picture, in view (page side): every row of a picture of any height at full scale, one pixel of the
// picture to one pixel of the canvas, drawn from rows that its source computes on demand. No decoded copy
// of the whole picture exists: the view keeps a few bands of rows around the place it shows, and an
// overview of the whole height, scaled down, beside it.
//
//   const view = new PictureView({ canvas, overview, place, onPlace });
//   view.show(source, row)    source: { width, height, rows(first, end, into) -> Promise<Uint8ClampedArray>
//                             (RGBA, (end - first) x width x 4 bytes; into: an ArrayBuffer of a band let
//                             go, for the source to fill, or null), overview(width, height) ->
//                             Promise<Uint8ClampedArray> (RGBA, optional) }; row: the first row to show
//   view.goTo(row, { quiet }) the top row of the view, clamped to the picture; quiet: onPlace is not told
//   view.clear()
// The canvas is the view: its height is the rows shown, and it takes the keyboard (arrows, Page Up and
// Page Down, Home and End), the wheel and a drag. The overview takes a click, a drag and the keyboard.
// onPlace(row) hears where the view stands once it has moved. While rows are missing the canvas says
// so in data-shown, which names the top row once every row in view is drawn.

import { NearPieces } from "./near-pieces.js";

// Rows fetched at once: a band costs 800 KB of RGBA at graph.png's width, and one answer from the worker.
const bandRows = 256;
// Bands kept, nearest the place shown first: 24 bands are 20 MB at graph.png's width, over 6,000 rows,
// room for a view of 2,048 rows and the bands either side of it. A band let go gives its buffer to the
// next one fetched, so that a scroll through the whole picture allocates no more than these: a new buffer
// for every band left the engines' collectors hundreds of MB behind.
const keptBands = 24;
const pooledBuffers = 8;
// What an arrow key moves: one line of graph.png's loop list.
const stepRows = 40;

export class PictureView {
  constructor({ canvas, overview, place, onPlace = () => {} }) {
    this.canvas = canvas;
    this.context = canvas.getContext("2d");
    this.overview = overview;
    this.overviewContext = overview?.getContext("2d") ?? null;  // without one, no overview
    this.place = place;
    this.onPlace = onPlace;
    this.source = null;
    this.top = 0;
    this.pool = [];              // buffers of bands let go, for the next ones
    this.bands = new NearPieces({
      size: bandRows, kept: keptBands,
      fetch: (first, end) => {
        const { width } = this.source;
        return this.source.rows(first, end, this.pool.pop() ?? null).then((pixels) => new ImageData(pixels, width, end - first));
      },
      forget: (image) => {
        const buffer = image.data.buffer;
        if (this.pool.length < pooledBuffers && buffer.byteLength >= bandRows * image.width * 4) this.pool.push(buffer);
      },
      onReady: () => {
        this.bands.keepNear(this.top);
        this.redraw();
      },
      onFailed: (message) => { this.canvas.dataset.failed = message; },
    });
    this.generation = 0;         // a new picture makes an overview on its way for an older one moot
    this.frame = 0;
    this.overviewImage = null;
    this.placeTimer = 0;
    this.listen();
  }

  get rows() {
    return this.canvas.height;
  }

  // Shows source from row on; false where the page has no canvas to draw on (a browser that has run out
  // of them gives no context), and nothing is shown.
  show(source, row = 0) {
    this.clear();
    this.context ??= this.canvas.getContext("2d");
    if (!this.context) return false;
    this.source = source;
    this.bands.reset(source.height);
    this.canvas.width = source.width;
    this.fit();
    this.goTo(row);
    this.drawOverview();
    // The place, and the slider's values, hold from the start, before the first frame draws its rows: the
    // page never moves under a pointer once it has said that the run is over.
    this.showPlace();
    this.overview?.setAttribute("aria-valuenow", String(this.top));
    this.overview?.setAttribute("aria-valuemax", String(Math.max(0, source.height - this.rows)));
    return true;
  }

  clear() {
    this.generation++;
    this.source = null;
    this.bands.reset(0);
    this.pool = [];
    this.overviewImage = null;
    this.top = 0;
    delete this.canvas.dataset.shown;
  }

  // The view's height follows the room the page gives the canvas, in CSS pixels, never more rows than
  // the picture has.
  fit() {
    if (!this.source) return;
    const rows = Math.max(1, Math.min(this.source.height, Math.round(this.canvas.clientHeight) || 600));
    if (rows !== this.canvas.height) {
      // A canvas given a new size is blank until it is drawn again.
      this.canvas.height = rows;
      delete this.canvas.dataset.shown;
      // A view grown at the picture's end moves up, so that it never reaches past the last row: a view made
      // while the viewer was hidden had 600 rows, and one at the end kept its top when it grew to 640. The
      // address keeps the place it names (a loop's, say): the view moved for its size, not to a new place.
      if (this.top > this.source.height - rows) this.top = Math.max(0, this.source.height - rows);
      this.redraw();
    }
  }

  // quiet: the page moved the view itself, and has said where to already; onPlace is not told.
  goTo(row, { quiet = false } = {}) {
    if (!this.source) return;
    const last = Math.max(0, this.source.height - this.rows);
    const top = Math.min(last, Math.max(0, Math.round(row)));
    clearTimeout(this.placeTimer);
    if (!quiet) this.placeTimer = setTimeout(() => this.onPlace(this.top), 150);
    if (top === this.top && this.canvas.dataset.shown === String(top)) return;
    this.top = top;
    this.redraw();
  }

  redraw() {
    if (this.frame) return;
    this.frame = requestAnimationFrame(() => {
      this.frame = 0;
      this.draw();
    });
  }

  // Draws every band in view that is here, asks for those that are not, and says in data-shown whether
  // the whole view is drawn.
  draw() {
    if (!this.source) return;
    const { top, rows } = this;
    const end = Math.min(this.source.height, top + rows);
    let whole = true;
    for (let band = Math.floor(top / bandRows); band * bandRows < end; band++) {
      const image = this.bands.get(band);
      if (image) {
        const first = band * bandRows;
        const from = Math.max(top, first) - first;
        const to = Math.min(end, first + image.height) - first;
        this.context.putImageData(image, 0, first - top, 0, from, image.width, to - from);
      } else {
        whole = false;
        this.bands.want(band);
      }
    }
    // The bands either side, so that a scroll finds them.
    this.bands.want(Math.floor(top / bandRows) - 1);
    this.bands.want(Math.floor((end - 1) / bandRows) + 1);
    if (whole) this.canvas.dataset.shown = String(top);
    else delete this.canvas.dataset.shown;
    this.showPlace();
    this.drawMarker();
  }

  showPlace() {
    if (!this.place) return;
    const number = new Intl.NumberFormat("en");
    const last = Math.min(this.source.height, this.top + this.rows) - 1;
    this.place.textContent = `Rows ${number.format(this.top)} to ${number.format(last)} of ` +
      `${number.format(this.source.height)} (counted from 0 at the top)`;
  }

  // --- the overview: the whole height, scaled down, with the part in view marked

  async drawOverview() {
    if (!this.overview || !this.source) return;
    const generation = this.generation;
    this.overview.height = this.rows;
    const { width, height } = this.overview;
    if (!this.source.overview) return;
    try {
      const pixels = await this.source.overview(width, height);
      if (generation !== this.generation) return;
      this.overviewImage = new ImageData(pixels, width, height);
      this.drawMarker();
    } catch {
      // The overview only helps: the view works without it.
    }
  }

  drawMarker() {
    const g = this.overviewContext;
    if (!g || !this.source) return;
    const { width, height } = this.overview;
    if (this.overviewImage && this.overviewImage.height === height) g.putImageData(this.overviewImage, 0, 0);
    else g.clearRect(0, 0, width, height);
    const scale = height / this.source.height;
    const y = Math.floor(this.top * scale);
    const h = Math.max(2, Math.ceil(this.rows * scale));
    g.strokeStyle = "#f2c14e";
    g.lineWidth = 2;
    g.strokeRect(1, y + 1, width - 2, Math.min(h, height - y) - 2);
    this.overview.setAttribute("aria-valuenow", String(this.top));
    this.overview.setAttribute("aria-valuemax", String(Math.max(0, this.source.height - this.rows)));
    this.overview.setAttribute("aria-valuetext", this.place?.textContent ?? `Row ${this.top}`);
  }

  // The row the overview's point y stands for, put in the middle of the view.
  overviewRow(clientY) {
    const box = this.overview.getBoundingClientRect();
    const fraction = Math.min(1, Math.max(0, (clientY - box.top) / box.height));
    return fraction * this.source.height - this.rows / 2;
  }

  // --- input

  listen() {
    const view = this.canvas;
    view.addEventListener("keydown", (event) => {
      const moves = { ArrowDown: stepRows, ArrowUp: -stepRows, PageDown: this.rows - stepRows,
                      PageUp: stepRows - this.rows, Home: -Infinity, End: Infinity };
      if (!this.source || !(event.key in moves)) return;
      event.preventDefault();
      const move = moves[event.key];
      this.goTo(move === -Infinity ? 0 : move === Infinity ? this.source.height : this.top + move);
    });
    view.addEventListener("wheel", (event) => {
      if (!this.source) return;
      event.preventDefault();
      const unit = event.deltaMode === 1 ? stepRows : event.deltaMode === 2 ? this.rows : 1;
      this.goTo(this.top + event.deltaY * unit);
    }, { passive: false });
    let dragFrom = null;
    view.addEventListener("pointerdown", (event) => {
      dragFrom = { y: event.clientY, top: this.top };
      view.setPointerCapture(event.pointerId);
    });
    view.addEventListener("pointermove", (event) => {
      if (dragFrom) this.goTo(dragFrom.top - (event.clientY - dragFrom.y));
    });
    view.addEventListener("pointerup", () => { dragFrom = null; });
    view.addEventListener("pointercancel", () => { dragFrom = null; });

    const overview = this.overview;
    if (!overview) return;
    let dragging = false;
    overview.addEventListener("pointerdown", (event) => {
      if (!this.source) return;
      dragging = true;
      overview.setPointerCapture(event.pointerId);
      this.goTo(this.overviewRow(event.clientY));
    });
    overview.addEventListener("pointermove", (event) => {
      if (dragging) this.goTo(this.overviewRow(event.clientY));
    });
    overview.addEventListener("pointerup", () => { dragging = false; });
    overview.addEventListener("pointercancel", () => { dragging = false; });
    overview.addEventListener("keydown", (event) => {
      if (!this.source) return;
      const tenth = Math.max(this.rows, Math.round(this.source.height / 10));
      const moves = { ArrowDown: this.rows, ArrowUp: -this.rows, PageDown: tenth, PageUp: -tenth,
                      Home: -Infinity, End: Infinity };
      if (!(event.key in moves)) return;
      event.preventDefault();
      const move = moves[event.key];
      this.goTo(move === -Infinity ? 0 : move === Infinity ? this.source.height : this.top + move);
    });
    if (typeof ResizeObserver !== "undefined") new ResizeObserver(() => this.fit()).observe(view);
  }
}
