// A Data.txt that travels in a link: its text in the part of the address after #, which no server sees,
// as the pair data=... beside the place that a view shows there (place.js). Plain functions of text,
// with no page in them, so that tests/web/views.test.mjs holds them to their cases under Node.

import { fragmentPairs } from "./place.js";

// A link carries at most this many characters, the address as a whole; browsers and chat programs cut
// longer ones.
export const linkChars = 8000;
const dataKey = "data";

// The link that opens the page at pageUrl with text as its data, and at the place pageUrl names, if any;
// null where it would be too long. encodeURIComponent leaves no & or = in the data, which the pairs of
// the address are cut at.
export function linkTo(pageUrl, text) {
  const url = new URL(pageUrl);
  const others = fragmentPairs(url.hash).filter(([key]) => key !== dataKey);
  url.hash = [[dataKey, encodeURIComponent(text)], ...others].map(([key, value]) => `${key}=${value}`).join("&");
  return url.href.length <= linkChars ? url.href : null;
}

// The data that a link carries, or null where it carries none; throws where it is not a link's encoding.
export function dataOfLink(hash) {
  const pair = fragmentPairs(hash).find(([key]) => key === dataKey);
  return pair ? decodeURIComponent(pair[1]) : null;
}
