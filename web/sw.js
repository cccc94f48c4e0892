// Keeps a copy of the page's own files, so that the page loads and runs without a network once it has
// loaded once. The network comes first, so a new build is seen at once; the copy answers when it fails.
const cacheName = "loopgraph";

// Everything a run needs, fetched at once: a file that the page asks for only at its first run, such as
// the worker, must be here before the network goes.
const files = ["./", "index.html", "style.css", "app.js", "worker.js", "png-top.js", "loopgraph-web.js",
               "loopgraph-web.wasm", "fonts/DejaVuSans.ttf", "fonts/DejaVuSans-Bold.ttf", "example.txt", "icon.svg"];

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(cacheName).then((cache) => cache.addAll(files)).then(() => self.skipWaiting()));
});
self.addEventListener("activate", (event) => event.waitUntil(self.clients.claim()));
self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(cacheName);
    try {
      const response = await fetch(request);
      if (response.ok) await cache.put(request, response.clone());
      return response;
    } catch (error) {
      const copy = await cache.match(request);
      if (copy) return copy;
      throw error;
    }
  })());
});
