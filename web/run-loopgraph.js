// The page's side of a run: a fresh worker (worker.js) for each, which after the run keeps it as a session
// that answers for any part of what it printed and drew, until the page closes it (at the next run, at
// Clear) or the tab goes. All the memory the run took goes with its worker.
//
// runLoopgraph(data, { module, fonts, files, signal, onProgress, onCounted, onReport }) -> Promise<end>
// settles once, however the run ends, and never rejects:
//   { type: "end", status, diagnostic, counts, report, picture, width, height, session }
//        the program ran (worker.js says what is in it); session asks its worker (Session below)
//   { type: "failed", message, unreadable }   it could not run, or the worker broke down; unreadable: the
//                                    error's name, where a File given as data could not be read
//   { type: "cancelled" }            signal was aborted first
// data is a Uint8Array of Data.txt, handed over: its buffer goes to the worker, transferred rather than
// copied, and is empty here afterwards; or a File, which the worker reads itself. files is what
// runFiles.next() gave: { report, picture, why }. onProgress, onCounted and onReport hear the worker's messages
// of those kinds until the run ends, and never after. Only a failed or cancelled run ends its worker.

export function runLoopgraph(data, { module, fonts, files = { report: null, picture: null, why: null }, signal,
                                     onProgress = () => {}, onCounted = () => {}, onReport = () => {} }) {
  return new Promise((resolve) => {
    if (signal?.aborted) return resolve({ type: "cancelled" });
    let worker;
    try {
      worker = new Worker(new URL("worker.js", import.meta.url), { type: "module" });
    } catch (error) {
      return resolve(failed(`the browser could not start the program's worker (${error.message})`));
    }
    let settled = false;
    const settle = (end) => {
      if (settled) return;
      settled = true;
      signal?.removeEventListener("abort", cancel);
      if (end.type === "end") end.session = new Session(worker);
      else worker.terminate();
      resolve(end);
    };
    const cancel = () => settle({ type: "cancelled" });
    signal?.addEventListener("abort", cancel);
    worker.onmessage = ({ data: message }) => {
      if (settled) return;
      if (message.type === "progress") onProgress(message);
      else if (message.type === "counted") onCounted(message.counts);
      else if (message.type === "report") onReport(message);
      else if (message.type === "end") settle(message);
      else if (message.type === "failed") settle({ ...failed(message.message), unreadable: message.unreadable });
    };
    // A worker that cannot be loaded (a file missing after an update, a syntax the browser lacks) or that
    // throws outside the run's own handling.
    worker.onerror = (event) => {
      event.preventDefault();
      settle(failed(event.message ? `the program's worker failed: ${event.message}` : "the program's worker could not be loaded"));
    };
    worker.onmessageerror = () => settle(failed("a message from the program's worker could not be read"));
    worker.postMessage({ data, module, fonts, files }, data instanceof Blob ? [] : [data.buffer]);
  });
}

function failed(message) {
  return { type: "failed", message };
}

// A finished run's worker, asked for parts of what the run made (session-answers.js names the questions):
// ask(method, ...args) -> Promise of the answer, which rejects with the program's words where it cannot be
// had, and once the session is closed; askWith(transfer, method, ...args) the same, with the buffers of
// transfer handed over rather than copied. close() ends the worker and everything it held.
export class Session {
  constructor(worker) {
    this.worker = worker;
    this.asked = new Map();  // id -> { resolve, reject }
    this.nextId = 1;
    worker.onmessage = ({ data: message }) => {
      const waiting = this.asked.get(message.id);
      if (message.type !== "answer" || !waiting) return;
      this.asked.delete(message.id);
      if ("error" in message) waiting.reject(new Error(message.error));
      else waiting.resolve(message.value);
    };
    worker.onerror = (event) => {
      event.preventDefault();
      this.close(`the program's worker failed: ${event.message || "it broke down"}`);
    };
  }

  get open() {
    return this.worker !== null;
  }

  // An ArrayBuffer among the args goes to the worker transferred: a buffer for it to fill and send back.
  ask(method, ...args) {
    return this.askWith(args.filter((arg) => arg instanceof ArrayBuffer), method, ...args);
  }

  askWith(transfer, method, ...args) {
    if (!this.worker) return Promise.reject(new Error("the run is over: its session is closed"));
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      this.asked.set(id, { resolve, reject });
      this.worker.postMessage({ type: "ask", id, method, args }, transfer);
    });
  }

  close(why = "the run is over: its session is closed") {
    this.worker?.terminate();
    this.worker = null;
    for (const { reject } of this.asked.values()) reject(new Error(why));
    this.asked.clear();
  }
}
