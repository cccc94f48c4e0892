// The page's WebAssembly run again and again in one Node.js process, on one Data.txt, each run's time
// printed: what a run costs once the engine has optimised the code it runs, against the first run, which
// also pays for the compiling. The module is compiled once, as the page's worker has it, and each run
// gets a fresh instance, memory and files, as a run in the page does.
//
//   node bench/web_runs.mjs build/web path/to/Data.txt [runs]      (scripts/web-build.sh builds build/web)
//
// The script the page loads is built for a Web Worker; the few names it looks for there are given here.
import fs from "fs";
import path from "path";
import { pathToFileURL } from "url";

const [pageDir, dataFile, runsArg] = process.argv.slice(2);
if (!pageDir || !dataFile) {
  console.error("usage: node bench/web_runs.mjs build/web path/to/Data.txt [runs]");
  process.exit(2);
}
const runs = Number(runsArg ?? 5);
const page = path.resolve(pageDir);
globalThis.importScripts = () => {};
globalThis.self = globalThis;
globalThis.location = { href: pathToFileURL(page + "/").href };

const { default: createLoopgraph } = await import(pathToFileURL(path.join(page, "loopgraph-web.js")).href);
const module = await WebAssembly.compile(fs.readFileSync(path.join(page, "loopgraph-web.wasm")));
const data = fs.readFileSync(dataFile);
const faces = ["DejaVuSans.ttf", "DejaVuSans-Bold.ttf"].map((name) => [name, fs.readFileSync(path.join(page, "fonts", name))]);

// Standard output to a device that only counts, as the page's worker hands it on without holding it.
function countingOutput(FS) {
  let bytes = 0;
  const device = FS.makedev(64, 0);
  FS.registerDevice(device, {
    open() {},
    close() {},
    read() { return 0; },
    write(stream, buffer, offset, length) { bytes += length; return length; },
  });
  FS.mkdev("/dev/report", device);
  FS.close(FS.streams[1]);
  FS.open("/dev/report", "w");
  return () => bytes;
}

for (let run = 1; run <= runs; ++run) {
  let status = null;
  const program = await createLoopgraph({
    fontFolder: "/fonts",
    onExit(code) { status = code; },
    instantiateWasm(imports, done) {
      WebAssembly.instantiate(module, imports).then((instance) => done(instance, module));
      return {};
    },
  });
  const FS = program.FS;
  FS.mkdir("/fonts");
  for (const [name, bytes] of faces) FS.writeFile(`/fonts/${name}`, bytes);
  FS.mkdir("/run");
  FS.chdir("/run");
  FS.writeFile("/run/Data.txt", data);
  const reported = countingOutput(FS);
  const start = performance.now();
  const returned = program.callMain([]);
  const ms = performance.now() - start;
  console.log(`run ${run}: ${ms.toFixed(1)} ms, exit status ${status ?? returned}, ${reported()} bytes of report`);
}
