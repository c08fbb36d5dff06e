// The page's tallies (page/tallies.js) under Node: several machines' logs as
// one, each month's first starts, and the day table's rows and search. Run
// with `node --test`.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");

const { readLog, daysFromCivil, mergedResults, firstStartsByMonth, machineRows, matching } = require("./page_scripts.js");
const { record } = require("./records.js");

const day = (d, m, y) => daysFromCivil(y, m, d);
const at = (h, m) => h * 3600 + m * 60;
const logOf = (...lines) => readLog(Uint8Array.from(lines.map((line) => line + "\r\n").join(""), (ch) => ch.charCodeAt(0)));
const PC01 = logOf(record("05/03/2024 09:00:00"), "basura", record("07/03/2024 08:00:00"), record("06/03/2024 07:00:00"));
const PC02 = logOf(record("05/03/2024 07:30:00"), record("05/03/2024 18:00:00"), record("01/03/2024 10:00:00"));
const NONE = logOf("nada");

test("several machines' logs read as one", () => {
  const all = mergedResults([PC01, PC02, NONE]);
  assert.deepEqual(all.days, [
    { day: day(1, 3, 2024), count: 1, first: at(10, 0), last: at(10, 0) },
    { day: day(5, 3, 2024), count: 3, first: at(7, 30), last: at(18, 0) },
    { day: day(6, 3, 2024), count: 1, first: at(7, 0), last: at(7, 0) },
    { day: day(7, 3, 2024), count: 1, first: at(8, 0), last: at(8, 0) },
  ]);
  assert.deepEqual([all.lines, all.starts, all.unreadCount, all.noteCount], [8, 6, 2, 2]);
  assert.deepEqual([all.firstStart, all.lastStart], [{ valid: true, day: day(1, 3, 2024), second: at(10, 0) },
    { valid: true, day: day(7, 3, 2024), second: at(8, 0) }]);
  assert.deepEqual(all.longestGap, { from: day(2, 3, 2024), to: day(4, 3, 2024), length: 3 });
  assert.deepEqual(all.unread.map((item) => [item.m, item.line]), [[0, 2], [2, 1]]);
  assert.deepEqual(all.notes.map((note) => [note.m, note.line]), [[0, 4], [1, 3]]);
  assert.equal(all.hours[7], 2);
  assert.equal(all.weekdays.reduce((sum, n) => sum + n, 0), 6);
});

test("each month's earliest, middle and latest first start", () => {
  const days = [[1, 3, at(9, 0)], [4, 3, at(7, 0)], [5, 3, at(8, 0)], [6, 3, at(10, 0)], [2, 4, at(6, 0)]]
    .map(([d, m, first]) => ({ day: day(d, m, 2024), first }));
  const cases = [
    ["both months", day(1, 3, 2024), day(30, 4, 2024), [
      { year: 2024, month: 3, days: 4, earliest: at(7, 0), median: at(8, 0), latest: at(10, 0) },
      { year: 2024, month: 4, days: 1, earliest: at(6, 0), median: at(6, 0), latest: at(6, 0) }]],
    ["part of one", day(4, 3, 2024), day(5, 3, 2024), [
      { year: 2024, month: 3, days: 2, earliest: at(7, 0), median: at(7, 0), latest: at(8, 0) }]],
    ["none", day(1, 5, 2024), day(31, 5, 2024), []],
  ];
  for (const [what, from, to, months] of cases) assert.deepEqual(firstStartsByMonth(days, from, to), months, what);
});

test("a row for each machine's day, by day and then by machine", () => {
  assert.deepEqual(machineRows([PC01, PC02]).map((row) => [row.day, row.m, row.count]), [
    [day(1, 3, 2024), 1, 1], [day(5, 3, 2024), 0, 1], [day(5, 3, 2024), 1, 2], [day(6, 3, 2024), 0, 1],
    [day(7, 3, 2024), 0, 1]]);
});

test("the day table's rows newest day first, each day's machines in their order", () => {
  assert.deepEqual(machineRows([PC01, PC02], true).map((row) => [row.day, row.m]), [[day(7, 3, 2024), 0],
    [day(6, 3, 2024), 0], [day(5, 3, 2024), 0], [day(5, 3, 2024), 1], [day(1, 3, 2024), 1]]);
});

test("the day table's search, by either way of writing the date", () => {
  const rows = machineRows([PC01, PC02]), daysOf = (found) => found.rows.map((row) => row.day);
  const cases = [
    ["", rows.map((row) => row.day)], ["05/03", [day(5, 3, 2024), day(5, 3, 2024)]], ["2024-03-0", rows.map((row) => row.day)],
    [" 07/03/2024 ", [day(7, 3, 2024)]], ["1/03", [day(1, 3, 2024)]], ["08/03", []], ["03-06", [day(6, 3, 2024)]],
  ];
  for (const [query, days] of cases) assert.deepEqual(daysOf(matching(null, rows, query)), days, query);
});

test("a search that only grew looks among what the last one found, and the same one is kept", () => {
  const rows = machineRows([PC01, PC02]), first = matching(null, rows, "0");
  const narrower = matching(first, rows, "05/");
  assert.deepEqual(narrower.rows, first.rows.filter((row) => row.day === day(5, 3, 2024)));
  assert.equal(matching(narrower, rows, " 05/ "), narrower, "the same query again");
  assert.notEqual(matching(narrower, rows.slice(), "05/"), narrower, "other rows");
  // Looking only among what was found: rows that were left out stay out.
  const among = { query: "05", all: rows, rows: [] };
  assert.deepEqual(matching(among, rows, "05/").rows, []);
  assert.equal(matching(among, rows, "07").rows.length, 1, "a query that is no longer the last one's");
});

test("each day of several machines with their first starts, and how many started", () => {
  const { machineDays } = require("./page_scripts.js");
  const expected = [[day(1, 3, 2024), [at(10, 0)]], [day(5, 3, 2024), [at(7, 30), at(9, 0)]],
    [day(6, 3, 2024), [at(7, 0)]], [day(7, 3, 2024), [at(8, 0)]]].map(([d, firsts]) => ({ day: d, firsts }));
  assert.deepEqual(machineDays([PC01.days, PC02.days, NONE.days]), expected);
  const all = mergedResults([PC01, PC02, NONE]);
  assert.deepEqual([all.machineDays, all.machineCount], [expected, 3]);
  assert.deepEqual(machineDays([]), []);
});

test("the whole hours a chart of first starts spans, fitted to them unless a few stray far", () => {
  const { hoursAround, middleOf } = require("./page_scripts.js");
  const hours = (from, to) => ({ from: from * 3600, to: to * 3600 });
  const steady = Array.from({ length: 100 }, (_, i) => at(8, i % 50));
  const cases = [
    ["one start on the hour", [at(8, 0)], hours(8, 9)],
    ["one start within the hour", [at(8, 12)], hours(8, 9)],
    ["a morning", [at(7, 55), at(9, 30), at(8, 0)], hours(7, 10)],
    ["to the end of the day", [at(8, 0), 86399], hours(8, 24)],
    ["few, so none stray", [at(3, 0), at(8, 10), at(8, 20), at(8, 30)], hours(3, 9)],
    ["a stray at night among a hundred", [...steady, at(3, 0)], hours(8, 9)],
    ["strays both ways", [at(2, 0), ...steady, at(22, 0)], hours(8, 9)],
    ["a late start near the rest is no stray", [...steady, at(9, 20), at(9, 40)], hours(8, 10)],
    ["spread evenly, nothing strays", Array.from({ length: 100 }, (_, i) => at(6, 0) + i * 360), hours(6, 16)],
  ];
  for (const [what, values, span] of cases) assert.deepEqual(hoursAround(values), span, what);
  assert.deepEqual([[1], [1, 2], [1, 2, 3], [1, 2, 3, 4]].map(middleOf), [1, 1, 2, 2]);
});
