// Keeps a copy of the page's own files, so that the page loads and runs without a network once it has
// loaded once. The network comes first, so a new build is seen at once; the copy answers only when the
// network fails.
//
// scripts/web-build.sh puts `build` above this comment: { version, files }, the build's version (the
// hash of its files, which is also the name of the folder they are in) and every file a run needs. A new
// build is a new service worker, whose cache holds only its own version's files: a tab still open on an
// older version asks for that version's folder, which a new build no longer serves, and says so, rather
// than run one version's page with another's program.

const cacheName = `loopgraph ${build.version}`;

// A file of the build's own folder is named by the hash of what is in it, so any copy of it, the HTTP
// cache's too, is that file. Every other file (index.html and ./ above all, which name that folder) may
// change at its address with each build: those are asked of the server, past the HTTP cache, since a
// host that sends no Cache-Control lets the browser keep an old index.html for days, and the new build's
// copy would then hold the old page.
const inBuild = (url) => new URL(url, self.location.href).pathname.includes(`/${build.version}/`);
const asked = (request) => inBuild(request.url) ? request : new Request(request, { cache: "no-cache" });

self.addEventListener("install", (event) => {
  // Everything a run needs, fetched at once: a file that the page asks for only at its first run, such as
  // the worker, must be here before the network goes.
  const requests = build.files.map((file) => asked(new Request(file)));
  event.waitUntil(caches.open(cacheName).then((cache) => cache.addAll(requests)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) if (name !== cacheName) await caches.delete(name);
    await self.clients.claim();
  })());
});

self.addEventListener("fetch", (event) => {
  const request = event.request, url = new URL(request.url);
  if (url.origin === self.location.origin && url.pathname.startsWith(streamPath)) {
    // A HEAD is the page asking whether this service worker serves streams (one of an older build may not).
    event.respondWith(request.method === "HEAD" ? new Response(null, { status: 204 })
                                                : fileStream(...url.pathname.slice(streamPath.length).split("/")));
    return;
  }
  if (request.method !== "GET" || url.origin !== self.location.origin) return;
  event.respondWith((async () => {
    let response;
    try {
      response = await fetch(asked(request));
    } catch (error) {
      const copy = await (await caches.open(cacheName)).match(request);
      if (copy) return copy;
      throw error;
    }
    // The answer goes out at once; its copy is kept while the page already reads it. A copy that cannot
    // be kept (the storage full) costs only the next offline load of that file.
    if (response.ok) {
      const copy = response.clone();
      event.waitUntil(caches.open(cacheName).then((cache) => cache.put(request, copy)).catch(() => {}));
    }
    return response;
  })());
});

// --- the whole report and graph.png as downloads, written again by the page that holds the run
// (stream-offers.js, report-download.js, picture-download.js)

// report-stream/ID/NAME in the page's scope: the file NAME of ID, which a window of the page offers.
const streamPath = new URL("report-stream/", self.registration.scope).pathname;
// How long the windows have to say whether one of them holds the file asked for.
const askMs = 10000;
// How often a stream waiting for its next chunk looks whether its page is still there: a page that went
// away answers nothing, and its download must then fail rather than wait for good or end short.
const pageCheckMs = 1000;

// A message of the page's, which keeps this worker running while it writes a stream.
self.addEventListener("message", (event) => {
  if (event.data?.type === "keep-alive") event.waitUntil(Promise.resolve());
});

// The files that are written again, and what each is served as.
const streamed = {
  "report.txt": { type: "text/plain; charset=utf-8", what: "report" },
  "graph.png": { type: "image/png", what: "graph.png" },
};

async function fileStream(id, name) {
  const file = Object.hasOwn(streamed, name) ? streamed[name] : null;
  const source = file && await writerOf(id, name);
  if (!source) {
    return new Response(`This ${file?.what ?? "file"} is no longer open: the page that ran it was closed, or ran ` +
                        `again. Run it again to download its ${file?.what ?? "outputs"}.\n`,
                        { status: 404, headers: { "Content-Type": "text/plain; charset=utf-8" } });
  }
  let sent = 0;
  // A stream that fails ends in an error, which the browser shows as a failed download (Chromium removes
  // its file, Firefox marks it failed); a browser that keeps what it got under the file's name all the
  // same (WebKitGTK) keeps these words at its end, so that the file says it is cut off. They are read
  // before the error, which would drop them from a queue: with no chunk queued ahead (a high-water mark
  // of 0), the browser is asked for each chunk only once it waits for it, so that an enqueued chunk goes
  // straight to the read.
  const cutOff = (controller, why) => {
    controller.enqueue(new TextEncoder().encode(
      `\n\nloopgraph: this download was cut off after ${sent.toLocaleString("en")} of its ` +
      `${source.bytes.toLocaleString("en")} bytes (${why}): ` +
      `it is not the whole ${file.what}.\n`));
    controller.error(new Error(why));
  };
  const body = new ReadableStream({
    async pull(controller) {
      let answer;
      try {
        answer = await source.next();
      } catch (error) {
        return cutOff(controller, error.message);
      }
      if (answer.type === "bytes") {
        if (sent + answer.bytes.length > source.bytes) return cutOff(controller, "the page wrote more of it than it said");
        sent += answer.bytes.length;
        // A copy of this worker's own goes out, and the buffer that came goes back to the page for the
        // next chunk: a browser frees the buffers that come in messages only now and then, and a new one
        // for each chunk took 650 to 870 MiB more of Chromium's memory over a 392 MB report.
        controller.enqueue(answer.bytes.slice());
        source.spare = answer.bytes;
      } else if (answer.type === "end" && sent === source.bytes) {
        controller.close();
      } else {
        cutOff(controller, answer.type === "end" ? "the page ended it short" : answer.message);
      }
    },
    cancel() {
      source.cancel();
    },
  }, { highWaterMark: 0 });
  return new Response(body, { headers: {
    "Content-Type": file.type,
    "Content-Disposition": `attachment; filename="${name}"`,
    "Content-Length": String(source.bytes),
    "Cache-Control": "no-store",
    "X-Content-Type-Options": "nosniff",
  } });
}

// The window that holds file name of id, each asked over a channel of its own: { bytes, next(), cancel() }
// once it says so, or null once every window has said no, or kept silent for askMs.
async function writerOf(id, name) {
  const windows = await self.clients.matchAll({ type: "window", includeUncontrolled: true });
  return new Promise((resolve) => {
    let unanswered = windows.length;
    const no = () => { if (--unanswered === 0) resolve(null); };
    if (!unanswered) resolve(null);
    for (const client of windows) {
      const channel = new MessageChannel();
      const timer = setTimeout(no, askMs);
      channel.port1.onmessage = ({ data }) => {
        clearTimeout(timer);
        if (data?.type === "open") return resolve(new Writer(client.id, channel.port1, data.bytes));
        channel.port1.close();
        no();
      };
      client.postMessage({ type: "file-stream", id, name }, [channel.port2]);
    }
  });
}

class Writer {
  constructor(clientId, port, bytes) {
    Object.assign(this, { clientId, port, bytes });
    this.waiting = null;  // { resolve, reject } of the chunk asked for
    this.spare = null;  // the buffer of the last chunk, which goes back with the next request
    // What the page said unasked: that the file cannot be had any more (its session closed), which
    // the next request then hears at once.
    this.unasked = null;
    port.onmessage = ({ data }) => {
      const waiting = this.waiting;
      this.waiting = null;
      if (waiting) waiting.resolve(data);
      else this.unasked = data;
    };
  }

  // The page's next answer: { type: "bytes", bytes }, { type: "end" } or { type: "failed", message };
  // rejects once the page has gone.
  next() {
    if (this.unasked) return Promise.resolve(this.unasked);
    return new Promise((resolve, reject) => {
      const check = setInterval(async () => {
        if (!(await self.clients.get(this.clientId))) {
          this.waiting = null;
          clearInterval(check);
          reject(new Error("the page that wrote it was closed"));
        }
      }, pageCheckMs);
      this.waiting = { resolve: (data) => { clearInterval(check); resolve(data); } };
      const spare = this.spare;
      this.spare = null;
      this.port.postMessage({ type: "more", spare }, spare ? [spare.buffer] : []);
    });
  }

  cancel() {
    this.port.postMessage({ type: "cancel" });
    this.port.close();
  }
}
