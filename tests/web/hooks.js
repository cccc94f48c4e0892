// The tests' hooks, which the test server (page_server.py) runs first in the page, in its module worker
// and in its service worker, before any of the page's own code: a classic script in the page and the
// service worker, a module in the worker, so it uses neither import nor export.
//
// 1. It takes away the features named in `without` (the server writes the list), in every realm alike, so
//    that the page meets a browser that lacks them.
// 2. It tells the page's realm, over a BroadcastChannel, what each realm saw: which features it had once
//    the hooks had run, the resources it fetched, the policy violations and errors it met, and in the page
//    the buffers that each message to a worker transferred. The page keeps them in
//    globalThis.testHooks.events for the tests to read.
(() => {
  const without = /*WITHOUT*/[];
  const realm = typeof document !== "undefined" ? "page" :
    typeof ServiceWorkerGlobalScope !== "undefined" && self instanceof ServiceWorkerGlobalScope ? "service worker" :
    "worker";

  const forget = (owner, name) => { if (owner) delete owner[name]; };
  const navigators = () => [globalThis.Navigator?.prototype, globalThis.WorkerNavigator?.prototype];
  // Every question of the page's for method goes to the worker 100 ms late (in the page's realm).
  const askLate = (method) => {
    if (realm !== "page" || !globalThis.Worker) return;
    const post = Worker.prototype.postMessage;
    Worker.prototype.postMessage = function (message, ...rest) {
      if (message?.type !== "ask" || message.method !== method) return post.call(this, message, ...rest);
      setTimeout(() => post.call(this, message, ...rest), 100);
    };
  };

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
    // Workers that cannot be modules, as in Firefox before 114: the option `type` is never read, and every
    // worker starts classic, where an import statement is a syntax error.
    moduleWorker() {
      const Classic = globalThis.Worker;
      if (!Classic) return;
      globalThis.Worker = function Worker(url, options) { return new Classic(url, { name: options?.name }); };
      globalThis.Worker.prototype = Classic.prototype;
    },
    // No Web Locks.
    locks() { for (const proto of navigators()) forget(proto, "locks"); },
    // No save-file picker, as in Firefox and WebKitGTK.
    saveFilePicker() { forget(globalThis, "showSaveFilePicker"); },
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
    // A canvas that gives no 2-D context, as a browser does once its canvases have taken all it allows.
    getContext() {
      if (realm === "page") HTMLCanvasElement.prototype.getContext = () => null;
    },
    // A PNG that the page cannot decode, as a browser refuses one past what it can hold.
    decode() {
      if (realm === "page") globalThis.createImageBitmap = () => Promise.reject(new DOMException("The source image could not be decoded.", "InvalidStateError"));
    },
    // Pictures that take their time on the page: a PNG made of a canvas, or decoded from one, 3 s late,
    // so that a test can act while the page makes them.
    slowPictures() {
      if (realm !== "page") return;
      const late = (value) => new Promise((resolve) => setTimeout(() => resolve(value), 3000));
      const toBlob = HTMLCanvasElement.prototype.toBlob;
      HTMLCanvasElement.prototype.toBlob = function (callback, ...rest) {
        toBlob.call(this, (blob) => late(blob).then(callback), ...rest);
      };
      const decode = globalThis.createImageBitmap;
      globalThis.createImageBitmap = (...args) => decode(...args).then(late);
    },
    // Web Locks that refuse every request, as a document that is no longer fully active meets them.
    locksRequest() {
      if (globalThis.LockManager) LockManager.prototype.request = () => Promise.reject(new DOMException("The request was refused.", "InvalidStateError"));
    },
    // A report's file whose last flush fails, in the worker.
    reportFlush() {
      const handle = globalThis.FileSystemSyncAccessHandle?.prototype;
      if (handle) handle.flush = () => { throw new DOMException("The flush failed.", "UnknownError"); };
    },
    // A report's file that takes 20 ms more for every write, in the worker: a long report then lasts
    // seconds, long enough for another tab's whole run to fall inside it.
    slowReportFile() {
      const handle = globalThis.FileSystemSyncAccessHandle?.prototype;
      if (!handle) return;
      const write = handle.write;
      handle.write = function (...args) {
        for (const until = performance.now() + 20; performance.now() < until;);
        return write.apply(this, args);
      };
    },
    // A run's session that answers 2 s late, in the worker: every answer to the page's questions (lines of
    // the report, rows of the picture, a search) is posted that much later, so that a search lasts long
    // enough to be cancelled.
    slowAnswers() {
      if (realm !== "worker") return;
      const post = globalThis.postMessage;
      globalThis.postMessage = function (message, ...rest) {
        if (message?.type !== "answer") return post.call(this, message, ...rest);
        setTimeout(() => post.call(globalThis, message, ...rest), 2000);
      };
    },
    // A picked file that cannot be read, as Chromium refuses one changed since it was picked: every read
    // of a File whose name starts with "unreadable".
    fileRead() {
      if (realm !== "page") return;
      const refuse = (read) => function (...args) {
        if (this instanceof File && this.name.startsWith("unreadable"))
          return Promise.reject(new DOMException("The requested file could not be read.", "NotReadableError"));
        return read.apply(this, args);
      };
      for (const name of ["arrayBuffer", "text"]) Blob.prototype[name] = refuse(Blob.prototype[name]);
    },
    // The worked example out of reach: its fetch fails as without a network.
    exampleUnreachable() {
      if (realm !== "page") return;
      const fetchOf = globalThis.fetch;
      globalThis.fetch = function (input, ...rest) {
        if (String(input instanceof Request ? input.url : input).endsWith("/example.txt")) return Promise.reject(new TypeError("NetworkError when attempting to fetch resource."));
        return fetchOf.call(this, input, ...rest);
      };
    },
    // A browser that lets the page store little: 1 MiB of quota, none of it used, as a small disk or a
    // private window gives.
    smallQuota() {
      const storage = globalThis.StorageManager?.prototype;
      if (storage?.estimate) storage.estimate = () => Promise.resolve({ quota: 1 << 20, usage: 0 });
    },
    // A save-file picker answered at once, as a user picks a file: it gives a file of the private file
    // system, saved-report.txt, which the test then reads (headless Chromium's own picker cannot be answered).
    savePicker() {
      if (realm !== "page" || !globalThis.StorageManager?.prototype.getDirectory) return;
      globalThis.showSaveFilePicker = async () =>
        (await navigator.storage.getDirectory()).getFileHandle("saved-report.txt", { create: true });
    },
    // A report written again slowly: every question of the page's for report lines goes to the worker
    // 100 ms late, so that a download of a report of 50 MB lasts seconds, long enough to be cut off.
    slowReport() {
      askLate("reportText");
    },
    // graph.png written again slowly, as the report is by slowReport: every question of the page's for its
    // next bytes goes to the worker 100 ms late.
    slowPictureBytes() {
      askLate("pictureBytes");
    },
    // The server's own faults (page_server.py), which nothing here brings.
    wasmType() {},
    exampleMissing() {},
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
    moduleWorker: () => {
      if (typeof Worker !== "function") return false;
      let read = false;
      try { new Worker("http://[", { get type() { read = true; return "module"; } }); } catch {}
      return read;
    },
    locks: () => "locks" in navigator,
    saveFilePicker: () => typeof globalThis.showSaveFilePicker === "function",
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
  // What the page hands its workers: the size of each buffer a message transfers rather than copies.
  if (realm === "page" && globalThis.Worker) {
    const post = Worker.prototype.postMessage;
    Worker.prototype.postMessage = function (message, transfer) {
      const list = Array.isArray(transfer) ? transfer : transfer?.transfer ?? [];
      tell("posted", { transferred: list.filter((item) => item instanceof ArrayBuffer).map((buffer) => buffer.byteLength) });
      return post.apply(this, arguments);
    };
  }
  resources(performance.getEntriesByType("resource"));
  new PerformanceObserver((list) => resources(list.getEntries())).observe({ type: "resource", buffered: true });
})();
