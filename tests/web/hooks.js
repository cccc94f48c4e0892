// The tests' hooks, which the test server (page_server.py) runs first in the page, in its module worker
// and in its service worker, before any of the page's own code: a classic script in the page and the
// service worker, a module in the worker, so it uses neither import nor export.
//
// 1. It takes away the features named in `without` (the server writes the list), in every realm alike, so
//    that the page meets a browser that lacks them.
// 2. It tells the page's realm, over a BroadcastChannel, what each realm saw: which features it had once
//    the hooks had run, the resources it fetched, the policy violations and errors it met. The page keeps
//    them in globalThis.testHooks.events for the tests to read.
(() => {
  const without = /*WITHOUT*/[];
  const realm = typeof document !== "undefined" ? "page" :
    typeof ServiceWorkerGlobalScope !== "undefined" && self instanceof ServiceWorkerGlobalScope ? "service worker" :
    "worker";

  const forget = (owner, name) => { if (owner) delete owner[name]; };
  const navigators = () => [globalThis.Navigator?.prototype, globalThis.WorkerNavigator?.prototype];

  // What a browser without each feature looks like to a script.
  const takeAway = {
    // No navigator.storage at all, as in WebKitGTK 2.50.
    storage() { for (const proto of navigators()) forget(proto, "storage"); },
    // navigator.storage without getDirectory: no origin private file system.
    opfs() { forget(globalThis.StorageManager?.prototype, "getDirectory"); },
    // The private file system without synchronous access handles, which only workers have.
    syncAccessHandle() { forget(globalThis.FileSystemFileHandle?.prototype, "createSyncAccessHandle"); },
    OffscreenCanvas() { forget(globalThis, "OffscreenCanvas"); forget(globalThis, "OffscreenCanvasRenderingContext2D"); },
    DecompressionStream() { forget(globalThis, "DecompressionStream"); },
    serviceWorker() { for (const proto of navigators()) forget(proto, "serviceWorker"); },
    // WebAssembly without SIMD, in which every module of the program fails to compile: validate says
    // no, and every way to compile one fails with a CompileError.
    simd() {
      const wasm = globalThis.WebAssembly;
      const refusal = () => new wasm.CompileError("WebAssembly.Module doesn't parse: SIMD unsupported");
      wasm.validate = () => false;
      for (const name of ["compile", "compileStreaming", "instantiate", "instantiateStreaming"])
        wasm[name] = () => Promise.reject(refusal());
      wasm.Module = new Proxy(wasm.Module, { construct() { throw refusal(); } });
    },
    // Faults rather than missing features (page_server.FAULTS).
    // A module that fails to instantiate in the worker, as one whose imports do not match would.
    instantiate() {
      if (realm === "worker") WebAssembly.instantiate = () => Promise.reject(new WebAssembly.LinkError("import object field 'env' is not an Object"));
    },
    // A storage that is full: every write to the origin's private file system refused.
    quota() {
      const handle = globalThis.FileSystemSyncAccessHandle?.prototype;
      if (handle) handle.write = () => { throw new DOMException("The quota has been exceeded.", "QuotaExceededError"); };
    },
    // A cache that can keep nothing, in the service worker.
    cachePut() {
      if (globalThis.Cache) Cache.prototype.put = () => Promise.reject(new DOMException("The quota has been exceeded.", "QuotaExceededError"));
    },
    // The worker reaching for another origin, which the page's policy must refuse there too.
    foreignFetch() {
      // The same port on another address of this machine, where the test listens: another origin.
      if (realm === "worker") fetch(`http://127.0.0.2:${location.port}/from-the-worker`).catch(() => {});
    },
  };
  const present = {
    storage: () => "storage" in navigator,
    opfs: () => !!globalThis.StorageManager?.prototype.getDirectory,
    syncAccessHandle: () => !!globalThis.FileSystemFileHandle?.prototype.createSyncAccessHandle,
    OffscreenCanvas: () => "OffscreenCanvas" in globalThis,
    DecompressionStream: () => "DecompressionStream" in globalThis,
    serviceWorker: () => "serviceWorker" in navigator,
    // A module of one SIMD instruction: (func (result v128) v128.const i32x4 0 0 0 0).
    simd: () => WebAssembly.validate(new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3,
      2, 1, 0, 10, 22, 1, 20, 0, 253, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 11])),
  };
  for (const name of without) {
    if (!takeAway[name]) throw new Error(`the test hooks cannot take away ${name}`);
    takeAway[name]();
  }

  const channel = new BroadcastChannel("loopgraph-test-hooks");
  const events = [];
  const tell = (kind, detail) => {
    const event = { realm, kind, ...detail };
    if (realm === "page") events.push(event);
    else channel.postMessage(event);
  };
  if (realm === "page") {
    globalThis.testHooks = { without, events };
    channel.onmessage = ({ data }) => events.push(data);
  }

  const features = {};
  for (const [name, has] of Object.entries(present)) {
    try { features[name] = has(); } catch { features[name] = false; }
  }
  tell("loaded", { features, url: String(location) });
  addEventListener("securitypolicyviolation", (event) =>
    tell("violation", { directive: event.effectiveDirective, blocked: event.blockedURI }));
  addEventListener("error", (event) => tell("error", { message: String(event.message) }));
  addEventListener("unhandledrejection", (event) => tell("unhandledrejection", { message: String(event.reason) }));
  // A module worker has fetched its whole module graph before its first module runs: those entries are
  // read at once, as a worker may be ended before an observer hears of them.
  const seen = new Set();
  const resources = (entries) => {
    for (const entry of entries) {
      if (seen.has(entry)) continue;
      seen.add(entry);
      tell("resource", { url: entry.name });
    }
  };
  resources(performance.getEntriesByType("resource"));
  new PerformanceObserver((list) => resources(list.getEntries())).observe({ type: "resource", buffered: true });
})();
