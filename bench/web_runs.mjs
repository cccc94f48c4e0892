// The page's WebAssembly run again and again in one Node.js process, on one Data.txt, each run's time
// printed: what a run costs once the engine has optimised the code it runs, against the first run, which
// also pays for the compiling. The module is compiled once, as the page has it, and each run gets a
// fresh instance, memory and files through the page's own set-up (program.js), as a run in the page does.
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
// The build's files lie in the one folder of the page that holds the program.
const page = path.resolve(pageDir);
const version = fs.readdirSync(page).find((name) => fs.existsSync(path.join(page, name, "loopgraph-web.js")));
if (!version) {
  console.error(`no build of the page in ${page}`);
  process.exit(2);
}
const assets = path.join(page, version);
globalThis.importScripts = () => {};
globalThis.self = globalThis;
globalThis.location = { href: pathToFileURL(assets + "/").href };

const load = (name) => import(pathToFileURL(path.join(assets, name)).href);
const { default: createLoopgraph } = await load("loopgraph-web.js");
const { runProgram } = await load("program.js");
const module = await WebAssembly.compile(fs.readFileSync(path.join(assets, "loopgraph-web.wasm")));
const data = fs.readFileSync(dataFile);
const face = (name) => fs.readFileSync(path.join(assets, "fonts", name));
const fonts = { normal: face("DejaVuSans.ttf"), bold: face("DejaVuSans-Bold.ttf") };

for (let run = 1; run <= runs; ++run) {
  // Standard output and the picture only counted, as the page's worker hands them on without holding them.
  let reported = 0, drawn = 0;
  const start = performance.now();
  const { status } = await runProgram({
    createLoopgraph, module, fonts, data,
    onReport(bytes) { reported += bytes.length; },
    onDiagnostic() {},
    onPicture(bytes) { drawn += bytes.length; },
  });
  const ms = performance.now() - start;
  console.log(`run ${run}: ${ms.toFixed(1)} ms, exit status ${status}, ${reported} bytes of report, ${drawn} of graph.png`);
}
