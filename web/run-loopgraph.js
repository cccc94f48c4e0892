// The page's side of a run: a fresh worker (worker.js) for each, ended as soon as the run is over, so that
// all the memory the run took goes with it.
//
// runLoopgraph(data, { module, fonts, reportFile, signal, onProgress, onReport }) -> Promise<end>
// settles once, however the run ends, and never rejects:
//   { type: "end", status, diagnostic, report, picture, ... }   the program ran (worker.js says what is in it)
//   { type: "failed", message }                                  it could not run, or the worker broke down
//   { type: "cancelled" }                                        signal was aborted first
// data (a Uint8Array of Data.txt) is handed over: its buffer goes to the worker, transferred rather than
// copied, and is empty here afterwards. reportFile is what reportFiles.next() gave: { name, why }.
// onProgress and onReport hear the worker's progress and report messages until then, and never after.

export function runLoopgraph(data, { module, fonts, reportFile = { name: null, why: null }, signal, onProgress = () => {}, onReport = () => {} }) {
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
      worker.terminate();
      signal?.removeEventListener("abort", cancel);
      resolve(end);
    };
    const cancel = () => settle({ type: "cancelled" });
    signal?.addEventListener("abort", cancel);
    worker.onmessage = ({ data: message }) => {
      if (settled) return;
      if (message.type === "progress") onProgress(message);
      else if (message.type === "report") onReport(message);
      else settle(message.type === "end" ? message : failed(message.message));
    };
    // A worker that cannot be loaded (a file missing after an update, a syntax the browser lacks) or that
    // throws outside the run's own handling.
    worker.onerror = (event) => {
      event.preventDefault();
      settle(failed(event.message ? `the program's worker failed: ${event.message}` : "the program's worker could not be loaded"));
    };
    worker.onmessageerror = () => settle(failed("a message from the program's worker could not be read"));
    worker.postMessage({ data, module, fonts, reportFile }, [data.buffer]);
  });
}

function failed(message) {
  return { type: "failed", message };
}
