// The page's log reader (page/read-log.js) under Node, without a browser:
// it keeps no DOM, so its cases run here in a moment. Run with `node --test`.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const path = require("node:path");

require(path.join(__dirname, "..", "..", "page", "read-log.js"));
const { readLog, logReader, bytesOfEscaped, dayFromText, dateText, daysFromCivil, daysWithoutStart } =
  globalThis.StartLog;

const bytes = (text) => Uint8Array.from(text, (ch) => ch.charCodeAt(0));
const day = (d, m, y) => daysFromCivil(y, m, d);

test("a log's lines, starts, days and what was not read, whatever its line ends", () => {
  const cases = [
    { what: "CR LF, as startlog writes", log: "05/03/2024 a las 09:07:03\r\n05/03/2024 a las 10:00:00\r\n",
      lines: 2, starts: 2, days: [[day(5, 3, 2024), 2]], unread: 0 },
    { what: "LF alone", log: "05/03/2024 a las 09:07:03\n06/03/2024 a las 07:00:00\n",
      lines: 2, starts: 2, days: [[day(5, 3, 2024), 1], [day(6, 3, 2024), 1]], unread: 0 },
    { what: "CR alone", log: "05/03/2024 a las 09:07:03\r06/03/2024 a las 07:00:00\r",
      lines: 2, starts: 2, days: [[day(5, 3, 2024), 1], [day(6, 3, 2024), 1]], unread: 0 },
    { what: "a last line cut short by a full disk", log: "05/03/2024 a las 09:07:03\r\n06/03/2024 a l",
      lines: 2, starts: 1, days: [[day(5, 3, 2024), 1]], unread: 1 },
    { what: "no day 31 in February, and a line of no record",
      log: "31/02/2024 a las 08:00:00\r\nbasura\r\n01/03/2024 a las 08:00:00\r\n",
      lines: 3, starts: 1, days: [[day(1, 3, 2024), 1]], unread: 2 },
    { what: "a record with more behind it", log: "05/03/2024 a las 09:07:03 más\r\n",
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

test("a log read in pieces counts as the same log read whole, wherever the pieces break", () => {
  const log = bytes("05/03/2024 a las 09:07:03\r\n\r\nx\r06/03/2024 a las 07:00:00\n07/03/2024 a las 23:59:59\r\n");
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

test("an escaped block comes back byte for byte, and a wrong escape says where it is", () => {
  const good = [
    ["abc 09:07", [...bytes("abc 09:07")]],
    ["\\x0d\\x0a", [13, 10]],
    ["\\x3c/script\\x3e", [60, ...bytes("/script"), 62]],
    ["\\xff\\x00", [255, 0]],
    ["", []],
  ];
  for (const [text, expected] of good) assert.deepEqual([...bytesOfEscaped(text)], expected, text);
  const bad = [["<", 0], ["a\\x4", 1], ["\\xZZ", 0], ["\\X41", 0], ["ab\\x4G", 2], ["\\", 0], ["\"", 0]];
  for (const [text, at] of bad) {
    assert.throws(() => bytesOfEscaped(text), (error) => error.at === at, text);
  }
});

test("a typed date names its day, or none", () => {
  const cases = [
    ["05/03/2024", day(5, 3, 2024)], ["5/3/2024", day(5, 3, 2024)], [" 29/02/2024 ", day(29, 2, 2024)],
    ["29/02/2023", null], ["31/04/2024", null], ["00/01/2024", null], ["01/13/2024", null], ["2024-03-05", null],
  ];
  for (const [text, expected] of cases) assert.equal(dayFromText(text), expected, text);
  for (const d of [day(1, 1, 1970), day(29, 2, 2000), day(31, 12, 9999)]) assert.equal(dayFromText(dateText(d)), d);
});

test("the runs of days without a start, within the span asked", () => {
  const days = [day(2, 3, 2024), day(3, 3, 2024), day(7, 3, 2024)].map((d) => ({ day: d }));
  assert.deepEqual(daysWithoutStart(days, day(1, 3, 2024), day(9, 3, 2024)), [
    { from: day(1, 3, 2024), to: day(1, 3, 2024) },
    { from: day(4, 3, 2024), to: day(6, 3, 2024) },
    { from: day(8, 3, 2024), to: day(9, 3, 2024) },
  ]);
  assert.deepEqual(daysWithoutStart(days, day(2, 3, 2024), day(3, 3, 2024)), []);
});
