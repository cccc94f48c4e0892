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
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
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
