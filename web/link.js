// A Data.txt that travels in a link: its text in the part of the address after #, which no server sees.
// Plain functions of text, with no page in them, so that tests/web/views.test.mjs holds them to their
// cases under Node.

// A link carries at most this many characters, the address as a whole; browsers and chat programs cut
// longer ones.
export const linkChars = 8000;
export const fragmentKey = "#data=";

// The link that opens the page at pageUrl with text as its data, or null where it would be too long.
export function linkTo(pageUrl, text) {
  const url = new URL(pageUrl);
  url.hash = fragmentKey.slice(1) + encodeURIComponent(text);
  return url.href.length <= linkChars ? url.href : null;
}

// The data that a link carries, or null where it carries none; throws where it is not a link's encoding.
export function dataOfLink(hash) {
  return hash.startsWith(fragmentKey) ? decodeURIComponent(hash.slice(fragmentKey.length)) : null;
}
