// A file written again by the run's session as it downloads, served by the service worker (page side):
// where the browser keeps no file of an output, the page offers it under report-stream/ID/NAME of its
// scope, and the service worker (sw.js) pulls its chunks from this page over a MessageChannel as the
// browser saves them, with the exact length. The report (report-download.js) and graph.png
// (picture-download.js) are offered so. It works while this page is open: a page that goes, or an offer
// withdrawn, cuts its downloads off, and the browser shows them as failed.
//
//   await servedHere()                 -> whether a service worker controls the page and serves streams
//   const offer = offerStream({ name, bytes, chunks, onProgress })
//     name: the file's name, report.txt or graph.png; bytes: its exact size
//     chunks(): a new async generator of the file's bytes for each download, which takes the buffer of
//               a chunk written out back as next(spare), for the next chunk
//     onProgress(): a download of it went on, began or ended
//   offer.url                          the link's address
//   offer.streaming()                  -> { bytes, total } of its downloads under way, or null for none
//   offer.withdraw(why)                no more downloads of it; those under way fail with why

// While a stream is being written, the page tells the service worker this often that it is still there:
// Firefox ends a service worker that has heard nothing for 30 s, streaming or not, and then saves what the
// download got as if it were whole (266 of 392 MB, written 100 ms a chunk late).
const keepAliveMs = 5000;

// The files that this page offers, by their ids, and the streams of them under way. The service worker
// asks every window of the page's origin for an id whenever a download of it begins: it keeps nothing of
// its own, so that a service worker ended and started again between two downloads still finds the file.
const offered = new Map();  // id -> { name, bytes, chunks, onProgress }
const writing = new Set();  // the streams under way: { bytes, total, offer, end(message) }
let keepAlive = 0;

function listen() {
  const container = navigator.serviceWorker;
  if (!container) return;
  container.addEventListener("message", (event) => {
    const message = event.data;
    if (message?.type !== "file-stream" || !event.ports[0]) return;
    const offer = offered.get(message.id);
    serve(offer?.name === message.name ? offer : null, event.ports[0]);
  });
  container.startMessages?.();
}

// One download of one file: the service worker asks for each chunk on port, and hears of the file's
// end, or why it cannot be had; it says "cancel" where the browser gave the download up.
function serve(offer, port) {
  if (!offer) {
    port.postMessage({ type: "unknown" });
    port.close();
    return;
  }
  const chunks = offer.chunks();
  const stream = { bytes: 0, total: offer.bytes, offer, ended: false };
  stream.end = (message) => {
    if (stream.ended) return;
    stream.ended = true;
    writing.delete(stream);
    if (message) port.postMessage(message);
    port.close();
    chunks.return().catch(() => {});
    offer.onProgress?.();
    if (!writing.size) {
      clearInterval(keepAlive);
      keepAlive = 0;
    }
  };
  writing.add(stream);
  if (!keepAlive) keepAlive = setInterval(() => navigator.serviceWorker.controller?.postMessage({ type: "keep-alive" }), keepAliveMs);
  port.onmessage = async ({ data }) => {
    if (stream.ended) return;
    if (data.type === "cancel") return stream.end(null);
    try {
      // The buffer of a chunk that the service worker has passed on comes back, for the next chunk (the
      // first request has none, and a generator's first next() takes no value anyway).
      const next = await chunks.next(data.spare ?? null);
      if (stream.ended) return;
      if (next.done) return stream.end({ type: "end" });
      stream.bytes += next.value.length;
      port.postMessage({ type: "bytes", bytes: next.value }, [next.value.buffer]);
      offer.onProgress?.();
    } catch (error) {
      stream.end({ type: "failed", message: `${error.message || error}` });
    }
  };
  port.postMessage({ type: "open", bytes: stream.total });
}

listen();

// Whether a service worker controls the page and serves streams: a link that it does not serve would take
// the page itself to the server's answer, and the run with it.
export async function servedHere() {
  if (!navigator.serviceWorker?.controller) return false;
  try {
    return (await fetch(new URL("report-stream/", document.baseURI), { method: "HEAD" })).status === 204;
  } catch {
    return false;
  }
}

export function offerStream({ name, bytes, chunks, onProgress }) {
  const id = crypto.randomUUID();
  const offer = { name, bytes, chunks, onProgress };
  offered.set(id, offer);
  return {
    id,
    url: new URL(`report-stream/${id}/${name}`, document.baseURI).href,
    streaming() {
      const own = [...writing].filter((stream) => stream.offer === offer);
      if (!own.length) return null;
      return { bytes: own.reduce((sum, stream) => sum + stream.bytes, 0), total: own.reduce((sum, stream) => sum + stream.total, 0) };
    },
    withdraw(why) {
      offered.delete(id);
      for (const stream of [...writing]) if (stream.offer === offer) stream.end({ type: "failed", message: why });
    },
  };
}
