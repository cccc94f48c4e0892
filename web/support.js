// What a browser must have to run loopgraph at all, found out before anyone presses Run: each lack named
// with the browsers that have it, since without it every run would fail, and only once pressed. Each test
// asks for the feature itself, never for the browser's name.

// The smallest module that uses WebAssembly's vector instructions: a function that returns i8x16.splat of
// 0. The program needs them, and a browser that lacks them refuses the program only when it compiles it.
const simdProbe = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0,
                                  10, 8, 1, 6, 0, 65, 0, 253, 15, 11]);
const noSimd = "This browser cannot run loopgraph: it lacks WebAssembly's vector instructions (SIMD). " +
               "Chrome, Edge and other Chromium browsers from version 91, Firefox from 89 and Safari from 16.4 have them.";
const noModuleWorkers = "This browser cannot run loopgraph: its workers cannot load JavaScript modules, which the " +
                        "program's worker is. Chrome, Edge and other Chromium browsers from version 80, Firefox " +
                        "from 114 and Safari from 15 can.";

// Whether a worker can be a module. A browser that knows module workers reads `type` from the options
// while it takes them in, before it looks at the address; one that does not never reads it, and starts
// a classic worker, in which the program's first import fails. The address cannot be parsed, so no
// worker starts and nothing is fetched.
function moduleWorkers() {
  let read = false;
  try {
    new Worker("http://[", { get type() { read = true; return "module"; } });
  } catch {
    // The address is refused, as it is meant to be.
  }
  return read;
}

// Why this browser cannot run the program, or null where it can.
export function whyUnable() {
  if (typeof WebAssembly !== "object" || !WebAssembly.validate(simdProbe)) return noSimd;
  if (typeof Worker !== "function" || !moduleWorkers()) return noModuleWorkers;
  return null;
}
