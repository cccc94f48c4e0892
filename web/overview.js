// The whole picture scaled down, for the viewer's overview (worker side, for a run's session and for a
// graph.png from disk alike): row j of an overview of height rows stands for the picture's row at the
// middle of its stretch, and each of its pixels is the mean of the pixels it stands for in that row.
//
//   middleRow(j, height, pictureHeight) -> the picture's row that overview row j shows
//   shrinkRow(row, out, j, width)       row (RGBA, the picture's width) into row j of out (RGBA, width wide)

export function middleRow(j, height, pictureHeight) {
  return Math.min(pictureHeight - 1, Math.floor(((j + 0.5) * pictureHeight) / height));
}

export function shrinkRow(row, out, j, width) {
  const columns = row.length / 4;
  for (let x = 0; x < width; x++) {
    const from = Math.floor((x * columns) / width), to = Math.max(from + 1, Math.floor(((x + 1) * columns) / width));
    let r = 0, g = 0, b = 0;
    for (let c = from; c < to; c++) {
      r += row[4 * c];
      g += row[4 * c + 1];
      b += row[4 * c + 2];
    }
    const n = to - from, at = 4 * (j * width + x);
    out[at] = r / n;
    out[at + 1] = g / n;
    out[at + 2] = b / n;
    out[at + 3] = 255;
  }
}
