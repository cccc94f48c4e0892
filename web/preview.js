// The top of a picture too tall for a browser to show whole, made in the worker: a PNG where the worker
// can draw one (OffscreenCanvas), else the pixels for the page to draw. A preview that cannot be made
// leaves the picture itself as it is, with a note of why.

import { pngTop } from "./png-top.js";

// Pictures up to this height are shown whole; a taller one shows its top rows (previewRows).
export const wholePictureRows = 16384;
const previewRows = 4096;

// { preview: Blob or { width, rows, pixels }, previewRows } or { preview: null, previewNote }
export async function preview(picture) {
  try {
    const top = await pngTop(picture, previewRows);
    if (typeof OffscreenCanvas === "undefined") return { preview: top, previewRows: top.rows };
    const canvas = new OffscreenCanvas(top.width, top.rows);
    canvas.getContext("2d").putImageData(new ImageData(top.pixels, top.width, top.rows), 0, 0);
    return { preview: await canvas.convertToBlob({ type: "image/png" }), previewRows: top.rows };
  } catch (error) {
    return { preview: null, previewNote: `this browser could not show its top here (${error.message || error.name})` };
  }
}
