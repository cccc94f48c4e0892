// A run of the WebAssembly program kept as a session, for the page's worker: the run prints its report,
// diagnostic and graph.png through the same devices as runProgram's (program.js), and then answers for
// any part of them, computed from the run's model exactly as the program wrote it there, so that no
// output need be kept whole. Data.txt is handed over to the program's memory, not its file system.
//
//   const program = await loadProgram({ createLoopgraph, module, fonts: { normal, bold },
//                                       onReport(bytes), onDiagnostic(bytes), onPicture(bytes),
//                                       onProgress(stage, done, total), onCounted(counts) });
//       onCounted hears, once Data.txt is read and before the first candidate is printed, what the run
//       will print and draw: { candidates, goodLoops, reportLines, reportBytes, pictureHeight }.
//   program.predict(data)  -> { candidates, goodLoops, reportLines, reportBytes, pictureHeight, status }
//       what a run on data (a Uint8Array: Data.txt's bytes) would print and draw, counted before it from
//       the table and the path alone (milliseconds, however long the report): the page warns of a
//       35.9 GB report before the run. A picture that fails to draw (no font) cannot be foreseen.
//   program.open(data)     -> Session: runs the program on data, calling the handlers as it goes; data
//                             is a Uint8Array, copied in, or a room that room(size) gave, filled
//   program.room(size)     -> { size, write(at, bytes) }: room in the program's memory for Data.txt's
//                             size bytes, which the caller fills (from a File's slices, say), so that
//                             the bytes are held once, by the program, which takes them over at open
//   openSession({ ...the options of loadProgram, data }) -> Promise<Session>: both at once
//
// One module instance runs one session at a time; a worker that ends frees everything anyway. Handlers
// get views into the program's memory, valid only during the call, as runProgram's do.
//
// A Session (every count is a Number, exact up to 2^53; an id is a BigInt, or a Number or decimal
// String that is turned into one; a direction is 1, forward, or -1, backward):
//   status, diagnostic        the exit status (0, or 101 for a stop) and the stop's words ("" for none)
//   loopListRows              { first, pitch }: line k of the loop list (0 the heading) has the rows of
//                             graph.png from first + k x pitch, pitch of them
//   counts                    { candidates, goodLoops, reportLines, reportBytes, pictureHeight, status,
//                               reached }: of the report as far as the run got (reached: 0 nothing,
//                               1 "Starting...", 2 the candidates, 3 the loop list, 4 graph.png saved,
//                               5 done); pictureHeight 0 when no picture was drawn
//   reportLines(first, end, into) -> Uint8Array: report lines [first, end), each with its line feed, cut
//                               to what the run printed; in into's buffer where it has room for them (a
//                               buffer used again, chunk after chunk, costs no new memory). Line 0 is "Starting...", candidate k has lines
//                               1 + 3k (header), 2 + 3k (verdict), 3 + 3k (empty); then "List of loops:",
//                               a line per good loop, an empty line, "Graph saved to graph.png",
//                               "Job done...". Costs the bytes returned.
//   candidates(first, end)    -> Uint8Array: the lines of candidates [first, end)
//   verdict(k)                -> "good loop" | "no node" | "point reused" | "no link", or null
//   loops(first, end)         -> [{ candidate, ids }]: good loops [first, end), each with its candidate
//                               number and its ids (BigInts), closing id included
//   loopLines(first, end)     -> Uint8Array: their loop list lines, each with its line feed
//   countCandidatesHolding(id), countLoopsHolding(id) -> Number: the candidates, the good loops that
//                               hold the id (a candidate holds every id of its stretch)
//   candidatesHolding(id, from, direction) -> Number | null: the first candidate numbered from or after
//                               (1) that holds the id, or the last numbered from or before (-1)
//   loopsHolding(id, from, direction)      -> Number | null: the same among the good loops, from a
//                               candidate number; the loop's index in the loop list
//   rows(first, end, { alpha, into }) -> Uint8ClampedArray: graph.png's rows [first, end), red, green,
//                               blue, and with alpha: true an alpha of 255 (for ImageData); costs the
//                               rows. into: a Uint8ClampedArray to fill where it has the room
//   loopAloneHeight(i), loopAloneRows(i, first, end, { alpha }), loopAlonePng(i) -> Uint8Array,
//   loopAloneFailure(i) -> String: loop i alone in graph.png's layout: every link and node as there, that
//                               loop's segments and discs in its colours there, and a loop list of the
//                               heading and its line. The last one asked for is kept, so its rows cost
//                               only themselves; another costs a chart's drawing. A picture that fails
//                               to draw part way is the picture as far as it got; the failure says why.
//   openPicture() -> handle, pictureBytes(handle, atLeast, into) -> Uint8Array, closePicture(handle):
//                               graph.png written again, byte for byte the run's file, at least atLeast
//                               bytes a call but at its end (then empty), in into's buffer where it has
//                               room; only a picture saved whole; several at once, each by its handle
//   close()                   frees the session; any later call throws
// A query that cannot be answered (no memory for the rows, say) throws an Error with the program's words.

import { instantiateProgram, setUpFolder } from "./program.js";

const verdicts = ["good loop", "no node", "point reused", "no link"];
const countNames = ["candidates", "goodLoops", "reportLines", "reportBytes", "pictureHeight", "status"];

export async function loadProgram({ createLoopgraph, module, fonts, onReport, onDiagnostic, onPicture,
                                    onProgress = () => {}, onCounted = () => {} }) {
  const program = await instantiateProgram({ createLoopgraph, module, onProgress, onCounted });
  setUpFolder(program.FS, { fonts, onReport, onDiagnostic, onPicture });
  return new Program(program);
}

export async function openSession(options) {
  return (await loadProgram(options)).open(options.data);
}

class Program {
  constructor(program) {
    this.program = program;
  }

  predict(data) {
    const p = this.program;
    const bytes = copyIn(p, data);
    const counts = p._malloc(8 * countNames.length);
    try {
      if (p._loopgraph_predict(bytes, data.length, counts) < 0) throw new Error("out of memory");
      const values = new Float64Array(p.memory.buffer, counts, countNames.length);
      return Object.fromEntries(countNames.map((name, i) => [name, values[i]]));
    } finally {
      p._free(counts);
      p._free(bytes);
    }
  }

  open(data) {
    // The program takes the bytes over and frees them once read.
    const room = data instanceof Room ? data.taken() : { at: copyIn(this.program, data), size: data.length };
    const handle = this.program._loopgraph_session_run(room.at, room.size);
    if (!handle) throw new Error("out of memory");
    return new Session(this.program, handle);
  }

  room(size) {
    const at = this.program._malloc(Math.max(1, size));
    if (!at) throw new Error(`out of memory for ${size} bytes of data`);
    return new Room(this.program, at, size);
  }
}

// Room for Data.txt's bytes in the program's memory, filled by the caller before the run takes it over.
class Room {
  constructor(program, at, size) {
    Object.assign(this, { program, at, size });
  }

  write(offset, bytes) {
    if (!this.program) throw new Error("the room was taken over");
    if (offset < 0 || offset + bytes.length > this.size) throw new RangeError("past the room's end");
    heap(this.program).set(bytes, this.at + offset);
  }

  taken() {
    const room = { at: this.at, size: this.size };
    this.program = null;
    return room;
  }
}

// The program's memory as bytes, taken anew for each use: its buffer changes where it grows.
function heap(program) {
  return new Uint8Array(program.memory.buffer);
}

// data in the program's memory, which it allocated.
function copyIn(program, data) {
  const at = program._malloc(Math.max(1, data.length));
  if (!at) throw new Error("out of memory");
  heap(program).set(data, at);
  return at;
}

// An id as its high and low 32 bits.
function idHalves(id) {
  const value = BigInt(id);
  if (value < 0n || value >= 1n << 64n) throw new RangeError(`${id} is not an id (0 to 18446744073709551615)`);
  return [Number(value >> 32n), Number(value & 0xffffffffn)];
}

class Session {
  constructor(program, handle) {
    this.program = program;
    this.handle = handle;
    this.counts = Object.fromEntries([...countNames, "reached"].map((name, i) => [name, this.call("count", i)]));
    this.status = this.counts.status;
    // Where line k of the loop list stands in graph.png: its strip of rows begins at first + k * pitch.
    this.loopListRows = { first: program._loopgraph_loop_list_rows(0), pitch: program._loopgraph_loop_list_rows(1) };
    this.diagnostic = new TextDecoder().decode(this.answer(this.call("diagnostic")));
  }

  call(name, ...args) {
    if (!this.handle) throw new Error("the session is closed");
    return this.program[`_loopgraph_${name}`](this.handle, ...args);
  }

  // The answer of the last call, copied out of the program's memory, whose buffer moves as it grows.
  // into: an array of Type whose buffer to copy it into where it has the room, so that a caller that asks
  // again and again reuses its buffers; where it has not, a new one with room to spare, so that the next answer, a
  // little longer, still fits.
  answer(size, Type = Uint8Array, into = null) {
    const at = this.program._loopgraph_answer(this.handle);
    const bytes = heap(this.program);
    if (size < 0) throw new Error(new TextDecoder().decode(bytes.slice(at, bytes.indexOf(0, at))) || "no answer");
    if (!into) return new Type(bytes.slice(at, at + size).buffer);
    // The room is that of into's whole buffer: an answer given back to be used again is cut to its own size.
    const room = into.buffer.byteLength - into.byteOffset;
    const target = room >= size ? new Type(into.buffer, into.byteOffset, size) : new Type(new ArrayBuffer(2 * size), 0, size);
    target.set(bytes.subarray(at, at + size));
    return target;
  }

  reportLines(first, end, into = null) { return this.answer(this.call("report_lines", first, end), Uint8Array, into); }
  candidates(first, end) { return this.answer(this.call("candidates", first, end)); }
  verdict(k) { return verdicts[this.call("verdict", k)] ?? null; }
  loopLines(first, end) { return this.answer(this.call("loop_lines", first, end)); }

  loops(first, end) {
    const bytes = this.answer(this.call("loops", first, end));
    const view = new DataView(bytes.buffer);
    const loops = [];
    for (let at = 0; at < bytes.length;) {
      const candidate = Number(view.getBigUint64(at, true));
      const count = Number(view.getBigUint64(at + 8, true));
      const ids = [];
      for (let k = 0; k < count; ++k) ids.push(view.getBigUint64(at + 16 + 8 * k, true));
      loops.push({ candidate, ids });
      at += 16 + 8 * count;
    }
    return loops;
  }

  countCandidatesHolding(id) { return this.call("candidates_holding", ...idHalves(id)); }
  countLoopsHolding(id) { return this.call("loops_holding", ...idHalves(id)); }
  candidatesHolding(id, from, direction) { return found(this.call("candidate_holding", ...idHalves(id), from, direction >= 0 ? 1 : 0)); }
  loopsHolding(id, from, direction) { return found(this.call("loop_holding", ...idHalves(id), from, direction >= 0 ? 1 : 0)); }

  rows(first, end, { alpha = false, into = null } = {}) {
    return this.answer(this.call("rows", first, end, alpha ? 4 : 3), Uint8ClampedArray, into);
  }

  loopAloneHeight(i) { return this.checked(this.call("loop_alone_height", i)); }
  loopAloneRows(i, first, end, { alpha = false } = {}) {
    return this.answer(this.call("loop_alone_rows", i, first, end, alpha ? 4 : 3), Uint8ClampedArray);
  }
  loopAlonePng(i) { return this.answer(this.call("loop_alone_png", i)); }
  loopAloneFailure(i) { return new TextDecoder().decode(this.answer(this.call("loop_alone_failure", i))); }

  // graph.png written again, a piece at a time, byte for byte the file the run wrote: openPicture()
  // gives a handle (several may be open at once), pictureBytes(handle, atLeast, into) its next bytes, at
  // least atLeast of them but at its end (an empty array once it has ended), in into's buffer where it
  // has the room; closePicture(handle) lets it go. Only a picture saved whole can be opened.
  openPicture() { return this.checked(this.call("picture_open")); }
  pictureBytes(handle, atLeast, into = null) { return this.answer(this.call("picture_next", handle, atLeast), Uint8Array, into); }
  closePicture(handle) { if (this.handle) this.call("picture_close", handle); }

  checked(value) {
    if (value < 0) this.answer(value);  // throws with the program's words
    return value;
  }

  close() {
    if (this.handle) this.program._loopgraph_session_free(this.handle);
    this.handle = 0;
  }
}

function found(value) { return value < 0 ? null : value; }
