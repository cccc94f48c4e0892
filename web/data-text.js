// Data.txt as the page shows it, and what the page adds to the program's own words about it: plain
// functions of bytes and text, with no page in them, so that tests/web/views.test.mjs holds them to their
// cases under Node.

// Data.txt's bytes as the text box's text, or null where they are not UTF-8 as the program reads it:
// nothing replaced and a byte-order mark kept, so that the text, encoded again, is the same bytes.
export function textOf(bytes) {
  try {
    return new TextDecoder("utf-8", { fatal: true, ignoreBOM: true }).decode(bytes);
  } catch {
    return null;
  }
}

// What a text box makes of a text: a textarea gives its text back with every carriage return, alone or
// before a line feed, made a line feed.
export function asTheBoxShowsIt(text) {
  return text.replace(/\r\n?/g, "\n");
}

// The program quotes a malformed field with what cannot be seen made visible: \r a carriage return, \t a
// tab, \xHH any other byte outside printable ASCII, \\ and \" a backslash and a quote.
const quotedField = /"((?:[^"\\]|\\.)*)": [a-z]/;
const escapes = /\\(?:x([0-9A-F]{2})|(.))/g;
const escaped = { r: 0x0d, t: 0x09 };

// The bytes of the field that a diagnostic quotes, or null where it quotes none.
function fieldOf(diagnostic) {
  const quoted = quotedField.exec(diagnostic)?.[1];
  if (quoted === undefined) return null;
  const bytes = [];
  let at = 0;
  for (const match of quoted.matchAll(escapes)) {
    for (const c of quoted.slice(at, match.index)) bytes.push(c.charCodeAt(0));
    bytes.push(match[1] ? parseInt(match[1], 16) : escaped[match[2]] ?? match[2].charCodeAt(0));
    at = match.index + match[0].length;
  }
  for (const c of quoted.slice(at)) bytes.push(c.charCodeAt(0));
  return bytes;
}

// A plain word on a diagnostic that the text box cannot explain: a field that holds a carriage return or
// starts with a byte-order mark, neither of which the box shows. "" for any other diagnostic.
export function diagnosticNote(diagnostic) {
  const field = fieldOf(diagnostic);
  if (!field) return "";
  if (field[0] === 0xef && field[1] === 0xbb && field[2] === 0xbf)
    return "The field starts with a byte-order mark (the bytes EF BB BF, written \\xEF\\xBB\\xBF above), which " +
           "some Windows editors put at the start of a file saved as UTF-8: the program reads it as part of " +
           "the first number, and the text box does not show it. Save the file as UTF-8 without a byte-order " +
           "mark, or type the data in the box.";
  if (field.includes(0x0d))
    return "The field holds a carriage return (\\r above): the lines of a file saved on Windows end in a " +
           "carriage return and a line feed, and the program reads the carriage return as part of the " +
           "number, while the text box does not show it. Save the file with Unix line ends (a line feed " +
           "alone), or type the data in the box.";
  return "";
}
