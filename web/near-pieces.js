// The pieces of a whole too large to hold, for a view (page side): a picture's bands of rows, a report's
// blocks of lines. Each piece is fetched when the view asks for it, and only those nearest the place shown
// are kept. A new whole makes every answer still on its way for the old one moot.
//
//   const pieces = new NearPieces({ size, kept, fetch, forget, onReady, onFailed });
//     fetch(first, end) -> Promise of the piece of items [first, end); forget(piece): a piece let go
//     onReady(): a piece came; onFailed(message): one could not be had
//   pieces.reset(count)   a whole of count items (0: none)
//   pieces.get(i)         piece i, or undefined while it is not here
//   pieces.want(i)        asks for piece i, unless it is outside the whole, here, or on its way
//   pieces.keepNear(item) lets go of the pieces farthest from item, past kept of them

export class NearPieces {
  constructor({ size, kept, fetch, forget = () => {}, onReady, onFailed }) {
    Object.assign(this, { size, kept, fetch, forget, onReady, onFailed });
    this.pieces = new Map();  // piece number -> { value } once it is here, {} while it is on its way
    this.count = 0;
    this.generation = 0;
  }

  reset(count) {
    this.generation++;
    this.count = count;
    this.pieces.clear();
  }

  get(i) {
    return this.pieces.get(i)?.value;
  }

  want(i) {
    const first = i * this.size;
    if (i < 0 || first >= this.count || this.pieces.has(i)) return;
    const generation = this.generation;
    const entry = {};
    this.pieces.set(i, entry);
    this.fetch(first, Math.min(this.count, first + this.size)).then((value) => {
      if (generation !== this.generation) return;
      entry.value = value;
      this.onReady();
    }, (error) => {
      if (generation !== this.generation) return;
      this.pieces.delete(i);
      this.onFailed(`${error.message || error}`);
    });
  }

  keepNear(item) {
    if (this.pieces.size <= this.kept) return;
    const here = item / this.size;
    const far = [...this.pieces.keys()].filter((i) => this.pieces.get(i).value !== undefined)
      .sort((a, b) => Math.abs(b - here) - Math.abs(a - here));
    for (const i of far.slice(0, this.pieces.size - this.kept)) {
      const { value } = this.pieces.get(i);
      this.pieces.delete(i);
      this.forget(value);
    }
  }
}
