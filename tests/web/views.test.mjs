// What the page shows of a report and of a link, how it decides that a file is UTF-8 and what it adds to
// a diagnostic, held to their cases under Node: web/report-view.js, data-text.js and link.js have no page
// in them.
//
//   node --test tests/web/            (LOOPGRAPH_NATIVE names the native program for the UTF-8 table)

import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import test from "node:test";
import { fileURLToPath } from "node:url";

import { diagnosticNote, textOf } from "../../web/data-text.js";
import { dataOfLink, linkChars, linkTo } from "../../web/link.js";
import { headBytes, reportEnds, tailBytes } from "../../web/report-view.js";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const native = process.env.LOOPGRAPH_NATIVE ?? path.join(root, "build/test-plain/loopgraph");
const encode = (text) => new TextEncoder().encode(text);

// The first and last bytes of a report, as the worker sends them.
function ends(report) {
  const bytes = encode(report);
  return reportEnds(bytes.length, bytes.subarray(0, headBytes), bytes.subarray(Math.max(0, bytes.length - tailBytes)));
}

// Numbered lines of about 40 bytes, "line 000001 ... •\n", to `size` bytes or a little more.
function lines(size) {
  let text = "";
  for (let n = 1; text.length < size; n++) text += `line ${String(n).padStart(6, "0")} of the report • ok\n`;
  return text;
}

test("a report that fits the two ends shows whole, with no gap", () => {
  for (const size of [0, 10, headBytes - 1, headBytes, headBytes + 1, headBytes + 5000, headBytes + tailBytes - 100]) {
    const report = lines(size);
    if (encode(report).length > headBytes + tailBytes) continue;
    const shown = ends(report);
    assert.equal(shown.head, report, `${size} bytes`);
    assert.equal(shown.gap, false);
    assert.equal(shown.tail, "");
  }
  // Exactly head and tail, meeting inside a line and inside a character.
  const report = "x".repeat(headBytes - 1) + "•" + "y".repeat(tailBytes - 2);
  assert.equal(encode(report).length, headBytes + tailBytes);
  assert.deepEqual(ends(report), { head: report, tail: "", gap: false, hidden: 0 });
});

test("a longer report shows whole lines at both ends, and the gap counts exactly what is missing", () => {
  const report = lines(3 * headBytes);
  const shown = ends(report);
  assert.equal(shown.gap, true);
  assert.ok(report.startsWith(shown.head) && shown.head.endsWith("\n"));
  assert.ok(report.endsWith(shown.tail) && report.at(-shown.tail.length - 1) === "\n");
  assert.ok(encode(shown.head).length > headBytes - 100 && encode(shown.tail).length > tailBytes - 100);
  assert.equal(shown.hidden, encode(report).length - encode(shown.head).length - encode(shown.tail).length);
});

test("a line longer than either end is cut at a whole character", () => {
  // A single line of two-byte characters: every cut of an odd offset falls inside one.
  const report = "é".repeat(headBytes) + "\n";
  const shown = ends(report);
  assert.equal(shown.gap, true);
  assert.ok(/^é+$/.test(shown.head) && /^é+\n$/.test(shown.tail));
  assert.equal(shown.hidden, encode(report).length - encode(shown.head).length - encode(shown.tail).length);
});

test("text is UTF-8 only as the program reads it, and round-trips to the same bytes", () => {
  for (const bytes of [encode("1:2\n1,2,1\n"), Uint8Array.of(0xef, 0xbb, 0xbf, 0x31), encode("€ 𝄞 ü")]) {
    const text = textOf(bytes);
    assert.notEqual(text, null);
    assert.deepEqual(encode(text), bytes);
  }
});

// Each sequence ends the path line of a Data.txt whose graph has a good loop: the program either reads
// the file (and prints that loop) or treats it as unreadable (an empty run). The page must decide as it
// does, so that the bytes it runs give the same report.
const sequences = {
  "truncated four-byte (F0 9F 98)": [0xf0, 0x9f, 0x98],
  "lone continuation": [0x80],
  "overlong slash (C0 AF)": [0xc0, 0xaf],
  "overlong three-byte (E0 80 80)": [0xe0, 0x80, 0x80],
  "surrogate (ED A0 80)": [0xed, 0xa0, 0x80],
  "past U+10FFFF (F4 90 80 80)": [0xf4, 0x90, 0x80, 0x80],
  "FF": [0xff],
  "FE": [0xfe],
  "two-byte cut (C3)": [0xc3],
  "five-byte lead (F8 88 80 80 80)": [0xf8, 0x88, 0x80, 0x80, 0x80],
  "valid four-byte (F0 9F 98 80)": [0xf0, 0x9f, 0x98, 0x80],
  "valid last (F4 8F BF BF)": [0xf4, 0x8f, 0xbf, 0xbf],
  "noncharacter (EF BF BF)": [0xef, 0xbf, 0xbf],
  "byte-order mark alone": [0xef, 0xbb, 0xbf],
};

test("the page's UTF-8 decision matches the native program's, sequence by sequence", { skip: !fs.existsSync(native) && `no native program at ${native}` }, () => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "loopgraph-utf8-"));
  const run = (data) => {
    fs.writeFileSync(path.join(folder, "Data.txt"), data);
    fs.rmSync(path.join(folder, "graph.png"), { force: true });
    return execFileSync(native, [], { cwd: folder }).toString("latin1");
  };
  try {
    const emptyRun = run(Uint8Array.of(0xff));
    assert.ok(!emptyRun.includes("Testing Path"), "an unreadable file gives an empty run");
    for (const [name, sequence] of Object.entries(sequences)) {
      const data = Uint8Array.from([...encode("1:2\n2:3\n3:1\n1,2,3\n# "), ...sequence, 0x0a]);
      const readable = run(data) !== emptyRun;
      assert.equal(textOf(data) !== null, readable, `${name}: the page and the program disagree`);
    }
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
});

test("a link holds its data whole, and is refused once its address would pass the limit", () => {
  const page = "http://127.0.0.1:8000/";
  for (const text of ["1:2\n2:3\n3:1\n1,2,3\n", "é€ #%&?+\r\n", ""]) {
    const link = linkTo(page, text);
    assert.equal(dataOfLink(new URL(link).hash), text);
  }
  // Every "é" takes six characters of the link: 8,000 of them would make 48,000.
  assert.equal(linkTo(page, "é".repeat(2000)), null);
  const fits = "a".repeat(linkChars - page.length - "#data=".length);
  assert.equal(linkTo(page, fits)?.length, linkChars);
  assert.equal(linkTo(page, fits + "a"), null);
  assert.equal(dataOfLink("#other"), null);
  assert.throws(() => dataOfLink("#data=%E0%A4%A"));
});

// Each Data.txt stops the native program with a malformed number; the page adds its word only where the
// field holds what the text box cannot show.
const diagnostics = {
  "line ends of a file saved on Windows": { data: "1:2\r\n2:3\r\n3:1\r\n1,2,3\r\n", note: /carriage return \(\\r above\).*saved on Windows/ },
  "a carriage return in a path id": { data: "1:2\n2:3\n3:1\n1,2\r,3\n", note: /carriage return/ },
  "a byte-order mark": { data: "\ufeff1:2\n2:3\n3:1\n1,2,3\n", note: /byte-order mark \(the bytes EF BB BF/ },
  "a byte-order mark before Windows line ends": { data: "\ufeff1:2\r\n1,2\r\n", note: /byte-order mark/ },
  "a letter": { data: "1:2x\n1,2,1\n", note: null },
  "a backslash and an r, typed": { data: "1:2\\r\n1,2,1\n", note: null },
  "a tab": { data: "1:2\t\n1,2,1\n", note: null },
  "a number too large": { data: "1:18446744073709551616\n1,2,1\n", note: null },
};

test("a diagnostic gets a word on a carriage return or a byte-order mark, and on nothing else", { skip: !fs.existsSync(native) && `no native program at ${native}` }, () => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "loopgraph-diagnostic-"));
  try {
    for (const [name, { data, note }] of Object.entries(diagnostics)) {
      fs.writeFileSync(path.join(folder, "Data.txt"), data);
      let stderr = null;
      try {
        execFileSync(native, [], { cwd: folder, stdio: ["ignore", "ignore", "pipe"] });
      } catch (error) {
        assert.equal(error.status, 101, name);
        stderr = error.stderr.toString();
      }
      assert.ok(stderr, `${name}: the program did not stop`);
      if (note) assert.match(diagnosticNote(stderr), note, `${name}: ${stderr}`);
      else assert.equal(diagnosticNote(stderr), "", `${name}: ${stderr}`);
    }
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
  assert.equal(diagnosticNote(""), "");
  assert.equal(diagnosticNote("Failed to draw graph: no font"), "");
});
