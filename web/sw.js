// Keeps a copy of the page's own files, so that the page loads and runs without a network once it has
// loaded once. The network comes first, so a new build is seen at once; the copy answers when it fails.
const cacheName = "loopgraph";

self.addEventListener("install", () => self.skipWaiting());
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
