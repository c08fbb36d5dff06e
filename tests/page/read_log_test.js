// The page's log reader (page/read-log.js) under Node, without a browser:
// it keeps no DOM, so its cases run here in a moment. Run with `node --test`.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");

const { readLog, logReader, logPathBeside, daysFromCivil, facts } = require("./page_scripts.js");
const { record } = require("./records.js");

const bytes = (text) => Uint8Array.from(text, (ch) => ch.charCodeAt(0));
const day = (d, m, y) => daysFromCivil(y, m, d);

// The odd logs a real disk may hold, which the browser tests read too; the
// fixture's "about" says how a row is written.
const ODD_LOGS = JSON.parse(fs.readFileSync(path.join(__dirname, "odd_logs.json"), "utf-8")).logs;

// A fixture's pieces one after another, as a text whose characters are a
// log's bytes, or as a shown text.
function joined(pieces) {
  if (pieces === null || typeof pieces === "string") return pieces;
  return pieces.map((piece) => {
    if (typeof piece === "string") return piece;
    if ("record" in piece) return record(piece.record, piece.short_by);
    if ("repeat" in piece) return joined([piece.repeat]).repeat(piece.times);
    return Buffer.from(piece.utf8, "utf-8").toString("latin1");
  }).join("");
}

test("a log's lines, starts, days and what was not read, whatever its line ends", () => {
  const cases = [
    { what: "CR LF, as startlog writes", log: `${record("05/03/2024 09:07:03")}\r\n${record("05/03/2024 10:00:00")}\r\n`,
      lines: 2, starts: 2, days: [[day(5, 3, 2024), 2]], unread: 0 },
    { what: "LF alone", log: `${record("05/03/2024 09:07:03")}\n${record("06/03/2024 07:00:00")}\n`,
      lines: 2, starts: 2, days: [[day(5, 3, 2024), 1], [day(6, 3, 2024), 1]], unread: 0 },
    { what: "CR alone", log: `${record("05/03/2024 09:07:03")}\r${record("06/03/2024 07:00:00")}\r`,
      lines: 2, starts: 2, days: [[day(5, 3, 2024), 1], [day(6, 3, 2024), 1]], unread: 0 },
    { what: "a last line cut short by a full disk", log: `${record("05/03/2024 09:07:03")}\r\n${record("06/03/2024 07:00:00", 11)}`,
      lines: 2, starts: 1, days: [[day(5, 3, 2024), 1]], unread: 1 },
    { what: "no day 31 in February, and a line of no record",
      log: `${record("31/02/2024 08:00:00")}\r\nbasura\r\n${record("01/03/2024 08:00:00")}\r\n`,
      lines: 3, starts: 1, days: [[day(1, 3, 2024), 1]], unread: 2 },
    { what: "a record with more behind it", log: `${record("05/03/2024 09:07:03")} más\r\n`,
      lines: 1, starts: 0, days: [], unread: 1 },
    { what: "nothing at all", log: "", lines: 0, starts: 0, days: [], unread: 0 },
  ];
  for (const c of cases) {
    const result = readLog(bytes(c.log));
    assert.deepEqual({ lines: result.lines, starts: result.starts, unread: result.unreadCount,
      days: result.days.map((entry) => [entry.day, entry.count]) },
    { lines: c.lines, starts: c.starts, unread: c.unread, days: c.days }, c.what);
  }
});

test("the odd logs a real disk may hold, as the browsers read them", async (t) => {
  for (const row of ODD_LOGS) {
    await t.test(row.name, () => {
      const log = joined(row.log);
      assert.ok(!/[^\0-\xff]/.test(log), "each character of a log is one byte");
      const result = readLog(new Uint8Array(Buffer.from(log, "latin1")));
      const expected = row.unread.map(([line, reason, text]) => [line, reason, joined(text)]);
      // A text the row leaves null is not checked.
      const unread = result.unread.map((u, i) =>
        [u.line, u.reason, expected[i] && expected[i][2] === null ? null : u.text]);
      assert.deepEqual({ starts: result.starts, days: result.days.length, unread },
        { starts: row.starts, days: row.days, unread: expected });
    });
  }
});

test("a log read in pieces counts as the same log read whole, wherever the pieces break", () => {
  const log = bytes(`${record("05/03/2024 09:07:03")}\r\n\r\nx\r${record("06/03/2024 07:00:00")}\n${record("07/03/2024 23:59:59")}\r\n`);
  const whole = readLog(log);
  for (const size of [1, 2, 3, 7, 26, 27, 28]) {
    const reader = logReader();
    let result = null;
    for (let at = 0; at < log.length; at += size) {
      const end = Math.min(at + size, log.length);
      result = reader.read(log.subarray(at, end), end === log.length);
    }
    assert.deepEqual(result, whole, `pieces of ${size}`);
  }
});


test("a log's longest run without a start and its clock set back", () => {
  const result = readLog(bytes(`${record("01/03/2024 09:00:00")}\r\n${record("05/03/2024 08:00:00")}\r\n` +
    `${record("04/03/2024 07:00:00")}\r\n`));
  assert.deepEqual(result.longestGap, { from: day(2, 3, 2024), to: day(3, 3, 2024), length: 2 });
  assert.deepEqual(result.notes, [{ line: 3, text: record("04/03/2024 07:00:00"), after: 2,
    afterText: record("05/03/2024 08:00:00") }]);
  assert.deepEqual([result.firstStart.day, result.lastStart.day], [day(1, 3, 2024), day(5, 3, 2024)]);
});

test("the first and the last start, the clock set back and impossible records, in any year Windows gives", () => {
  const at = (d, m, y, second) => ({ valid: true, day: day(d, m, y), second });
  const cases = [
    { what: "before 1970, set back to 1601", log: "31/12/1969 a las 23:59:59\r\n01/01/1601 a las 00:00:00\r\n",
      first: at(1, 1, 1601, 0), last: at(31, 12, 1969, 86399), reasons: [],
      notes: [{ line: 2, text: "01/01/1601 a las 00:00:00", after: 1, afterText: "31/12/1969 a las 23:59:59" }] },
    { what: "no hour 24, on a day already read", log: "05/03/2024 a las 09:00:00\r\n05/03/2024 a las 24:00:00\r\n",
      first: at(5, 3, 2024, 32400), last: at(5, 3, 2024, 32400), reasons: ["impossible"], notes: [] },
    { what: "no 29 February in 2023, after one in 2024", log: "29/02/2024 a las 09:00:00\r\n29/02/2023 a las 09:00:00\r\n",
      first: at(29, 2, 2024, 32400), last: at(29, 2, 2024, 32400), reasons: ["impossible"], notes: [] },
    { what: "no year before 1601", log: "01/01/1600 a las 00:00:00\r\n", first: null, last: null,
      reasons: ["impossible"], notes: [] },
    { what: "the same moment twice, the last the latest", log: "05/03/2024 a las 09:00:00\r\n05/03/2024 a las 09:00:00\r\n",
      first: at(5, 3, 2024, 32400), last: at(5, 3, 2024, 32400), reasons: [], notes: [] },
  ];
  for (const c of cases) {
    const result = readLog(bytes(c.log));
    assert.deepEqual({ first: result.firstStart, last: result.lastStart,
      reasons: result.unread.map((item) => item.reason), notes: result.notes },
    { first: c.first, last: c.last, reasons: c.reasons, notes: c.notes }, c.what);
  }
});

test("every start's time of day kept by its day, in the log's order", () => {
  const result = readLog(bytes(`${record("05/03/2024 18:00:00")}\r\nbasura\r\n${record("05/03/2024 08:00:05")}\r\n` +
    `${record("06/03/2024 07:00:00")}\r\n${record("05/03/2024 18:00:00")}\r\n`));
  assert.deepEqual([...result.times], [[day(5, 3, 2024), [64800, 28805, 64800]], [day(6, 3, 2024), [25200]]]);
});

test("the log is looked for beside the page, as a path the file dialog takes", () => {
  const name = facts.log_name;
  const cases = [
    ["file:///C:/Program%20Files%20(x86)/startlog/Historial.html", `C:\\Program Files (x86)\\startlog\\${name}`],
    ["file://servidor/registros/PC01/h.html", `\\\\servidor\\registros\\PC01\\${name}`],
    ["file:///home/ana/h.html", `/home/ana/${name}`],
    ["file:///C:/a%ZZ/h.html", `C:\\a%ZZ\\${name}`],
    ["http://localhost:8000/page/page.html", `http://localhost:8000/page/${name}`],
  ];
  for (const [href, expected] of cases) assert.equal(logPathBeside(href), expected, href);
});
