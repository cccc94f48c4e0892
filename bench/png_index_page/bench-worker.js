// The worker of the PNG index bench: opens the file it is given and reads the bands asked for, as the
// page's viewer will.
import { openPng } from "./png-index.js";

let png = null;
onmessage = async ({ data }) => {
  try {
    if (data.type === "open") {
      png = await openPng(data.file, { spacingBytes: data.spacing });
      const { points, indexBytes } = png.stats();
      postMessage({ width: png.width, height: png.height, points, indexBytes });
    } else {
      // The buffer of the band before comes back with each request, and is filled again.
      const into = data.buffer ? new Uint8ClampedArray(data.buffer) : undefined;
      const pixels = await png.rows(data.first, data.end, into);
      postMessage({ pixels: pixels.buffer }, [pixels.buffer]);
    }
  } catch (error) {
    postMessage({ error: error.message });
  }
};
