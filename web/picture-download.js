// The download of graph.png (page side). Where the browser holds the file (a file of the private file
// system, or Blobs), the link is that file's. Where it holds none, because the page had the store only
// count its bytes (picture-store.js), the run's session writes graph.png again as it downloads, byte for
// byte the file the run wrote (picture-chunks.js), served by the service worker under
// report-stream/ID/graph.png of the page's scope (stream-offers.js, sw.js), while this page is open.
//
//   const download = new PictureDownload({ link });
//   download.show(picture, session, counts) -> false where there is nothing to offer: picture is the
//       worker's (a Blob, or { bytes, writtenAgain }), session the run's, counts its counts
//   download.clear()                        the run is gone: its stream ends, its link goes

import { pictureChunks } from "./picture-chunks.js";
import { offerStream } from "./stream-offers.js";

const number = new Intl.NumberFormat("en");
// How far a run has got once graph.png was saved whole (session-program.js's counts.reached).
const savedWhole = 4;

// The session's copy of graph.png, each chunk written into the spare buffer where there is one.
function askOf(session) {
  return {
    open: () => session.ask("pictureOpen"),
    next: (handle, atLeast, spare) => session.askWith(spare ? [spare.buffer] : [], "pictureBytes", handle, atLeast, spare),
    close: (handle) => session.ask("pictureClose", handle).catch(() => {}),
  };
}

export class PictureDownload {
  constructor({ link }) {
    this.link = link;
    this.url = null;
    this.offer = null;
  }

  show(picture, session, counts) {
    this.clear();
    if (picture instanceof Blob) {
      this.url = this.link.href = URL.createObjectURL(picture);
      this.link.setAttribute("download", "graph.png");
      this.link.textContent = `Download graph.png (${number.format(picture.size)} bytes)`;
    } else {
      // A picture that failed part way was counted, not kept, and its session cannot write it again.
      if (counts.reached < savedWhole) return false;
      this.offer = offerStream({ name: "graph.png", bytes: picture.bytes,
                                 chunks: () => pictureChunks(askOf(session), picture.bytes) });
      this.link.href = this.offer.url;
      // As the report's: a link with a download attribute is fetched past the service worker (Chromium).
      this.link.removeAttribute("download");
      this.link.textContent = `Download graph.png (${number.format(picture.bytes)} bytes)`;
    }
    this.link.hidden = false;
    return true;
  }

  clear() {
    if (this.url) URL.revokeObjectURL(this.url);
    this.offer?.withdraw("the run's session was closed");
    this.url = this.offer = null;
    this.link.hidden = true;
    this.link.removeAttribute("href");
  }
}
