// The page's side of the PNG index bench (bench/png_index_bench.py): the file picked goes to a worker
// that opens it with web/png-index.js; then bands of rows are asked for at random places and drawn, each
// timed from the request to the band on the canvas. Results land in window.bench for the driver.
const worker = new Worker(new URL("bench-worker.js", import.meta.url), { type: "module" });
const canvas = document.getElementById("view");
const context = canvas.getContext("2d");
const status = document.getElementById("status");
let pending = null;
worker.onmessage = ({ data }) => { const settle = pending; pending = null; settle(data); };
const ask = (message, transfer = []) => new Promise((resolve) => { pending = resolve; worker.postMessage(message, transfer); });

window.bench = { state: "ready" };
document.getElementById("file").addEventListener("change", async (event) => {
  const file = event.target.files[0];
  const spacing = Number(new URLSearchParams(location.search).get("spacing") ?? 0);
  const jumps = Number(new URLSearchParams(location.search).get("jumps") ?? 100);
  const draw = new URLSearchParams(location.search).get("draw") !== "0";
  const rows = canvas.height;
  window.bench = { state: "opening" };
  status.textContent = "opening";
  const start = performance.now();
  const opened = await ask({ type: "open", file, spacing });
  const openMs = performance.now() - start;
  if (opened.error) {
    window.bench = { state: "failed", error: opened.error };
    return;
  }
  window.bench = { state: "jumping", openMs, ...opened };
  // Places from a generator of its own, the same in every engine.
  let seed = 12345;
  const next = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
  const times = [];
  let buffer = null;  // the band's pixels, handed back to the worker to be filled again
  for (let k = 0; k < jumps; k++) {
    const first = Math.floor(next() * (opened.height - rows));
    const t0 = performance.now();
    const band = await ask({ type: "rows", first, end: first + rows, buffer }, buffer ? [buffer] : []);
    buffer = band.pixels;
    if (draw) context.putImageData(new ImageData(new Uint8ClampedArray(buffer), opened.width, rows), 0, 0);
    await new Promise(requestAnimationFrame);
    times.push(performance.now() - t0);
  }
  window.bench = { state: "done", openMs, ...opened, jumpMs: times };
  status.textContent = "done";
});
