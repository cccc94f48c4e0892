// The place a view shows, in the address (page side): the part after #, as key=value pairs joined by &,
// beside the data a link carries (data=..., see link.js). A place is one of
//   row=N        a row of graph.png, counted from 0 at the top, as in the file
//   candidate=K  a candidate loop of the report, counted from 1 in the report's order
//   loop=L       a good loop, counted from 1 in the loop list's order
// Plain functions of strings, with no page in them, so that tests/web/views.test.mjs holds them to their
// cases under Node.

export const placeKinds = ["row", "candidate", "loop"];

// The pairs of a fragment ("#a=1&b=2", or "" for none) in their order, their values still encoded.
export function fragmentPairs(hash) {
  const text = hash.startsWith("#") ? hash.slice(1) : hash;
  if (!text) return [];
  return text.split("&").map((pair) => {
    const at = pair.indexOf("=");
    return at < 0 ? [pair, ""] : [pair.slice(0, at), pair.slice(at + 1)];
  });
}

// The place that a fragment names, { kind, number }, or null where it names none or its number is not a
// whole number in range (rows from 0, candidates and loops from 1).
export function placeOf(hash) {
  let place = null;
  for (const [key, value] of fragmentPairs(hash)) {
    if (!placeKinds.includes(key) || !/^\d{1,16}$/.test(value)) continue;
    const number = Number(value);
    if (!Number.isSafeInteger(number) || (key !== "row" && number < 1)) continue;
    place = { kind: key, number };
  }
  return place;
}

// The fragment with its place replaced by this one (or removed, for null), its other pairs kept in order.
export function withPlace(hash, place) {
  const kept = fragmentPairs(hash).filter(([key]) => !placeKinds.includes(key));
  if (place) kept.push([place.kind, String(place.number)]);
  return kept.length ? "#" + kept.map(([key, value]) => `${key}=${value}`).join("&") : "";
}
