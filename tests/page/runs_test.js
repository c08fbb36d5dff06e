// The page's runs of days (page/runs.js) under Node: the days without a
// start, with and without weekends, and the spans the calendar shows. Run
// with `node --test`.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");

const { daysFromCivil, firstIndexFrom, daysBetween, daysWithoutStart, longestGap, runsOf, daysIn, daysOff, yearSpan,
  yearsOf, dayIn, openSpell, longestSpell } = require("./page_scripts.js");

const day = (d, m, y) => daysFromCivil(y, m, d);
const entries = (...days) => days.map((d) => ({ day: d }));
// Starts on Saturday 2 and Sunday 3 March 2024, and on Thursday 7.
const MARCH = entries(day(2, 3, 2024), day(3, 3, 2024), day(7, 3, 2024));

test("where a day is, or would go, among the days with a start", () => {
  const cases = [[day(1, 3, 2024), 0], [day(2, 3, 2024), 0], [day(3, 3, 2024), 1], [day(4, 3, 2024), 2],
    [day(7, 3, 2024), 2], [day(8, 3, 2024), 3]];
  for (const [d, at] of cases) assert.equal(firstIndexFrom(MARCH, d), at, String(d));
  assert.deepEqual(daysBetween(MARCH, day(3, 3, 2024), day(7, 3, 2024)), MARCH.slice(1));
  assert.deepEqual(daysBetween(MARCH, day(4, 3, 2024), day(6, 3, 2024)), []);
});

test("the runs of days without a start, within the span asked", () => {
  const cases = [
    ["a span around the starts", day(1, 3, 2024), day(9, 3, 2024),
      [[day(1, 3, 2024), day(1, 3, 2024)], [day(4, 3, 2024), day(6, 3, 2024)], [day(8, 3, 2024), day(9, 3, 2024)]]],
    ["a span of starts alone", day(2, 3, 2024), day(3, 3, 2024), []],
    ["a span without a start", day(4, 3, 2024), day(5, 3, 2024), [[day(4, 3, 2024), day(5, 3, 2024)]]],
  ];
  for (const [what, from, to, runs] of cases) {
    assert.deepEqual(daysWithoutStart(MARCH, from, to), runs.map(([a, b]) => ({ from: a, to: b })), what);
  }
});

test("without weekends a run begins and ends on a weekday and counts weekdays alone", () => {
  // From Friday 1 March to Tuesday 12 March 2024.
  const from = day(1, 3, 2024), to = day(12, 3, 2024);
  const cases = [
    [false, [[day(1, 3, 2024), day(1, 3, 2024), 1], [day(4, 3, 2024), day(6, 3, 2024), 3],
      [day(8, 3, 2024), day(12, 3, 2024), 5]]],
    [true, [[day(1, 3, 2024), day(1, 3, 2024), 1], [day(4, 3, 2024), day(6, 3, 2024), 3],
      [day(8, 3, 2024), day(12, 3, 2024), 3]]],
  ];
  for (const [workdays, runs] of cases) {
    const found = runsOf(MARCH, from, to, workdays);
    assert.deepEqual(found, runs.map(([a, b, n]) => ({ from: a, to: b, n })), `workdays ${workdays}`);
    assert.equal(daysIn(found), runs.reduce((sum, run) => sum + run[2], 0));
  }
  // A weekend alone is no absence.
  assert.deepEqual(runsOf(entries(day(8, 3, 2024), day(11, 3, 2024)), day(8, 3, 2024), day(11, 3, 2024), true), []);
});

test("a log's days off between its first start and its last, and its longest run", () => {
  const result = { days: MARCH, firstStart: { day: day(2, 3, 2024) }, lastStart: { day: day(7, 3, 2024) } };
  assert.deepEqual([daysOff(result, false), daysOff(result, true)], [3, 3]);
  const cases = [
    [MARCH, { from: day(4, 3, 2024), to: day(6, 3, 2024), length: 3 }],
    [entries(day(1, 1, 2024), day(3, 1, 2024), day(5, 1, 2024)),
      { from: day(2, 1, 2024), to: day(2, 1, 2024), length: 1 }],
    [entries(day(1, 1, 2024), day(2, 1, 2024)), null],
    [[], null],
  ];
  for (const [days, gap] of cases) assert.deepEqual(longestGap(days), gap);
});

test("a year's span, and the twelve months up to the last start's", () => {
  const cases = [
    ["a year", 2023, day(5, 3, 2024), [day(1, 1, 2023), day(31, 12, 2023)]],
    ["a leap year", 2024, 0, [day(1, 1, 2024), day(31, 12, 2024)]],
    ["up to March", 0, day(5, 3, 2024), [day(1, 4, 2023), day(31, 3, 2024)]],
    ["up to December", 0, day(31, 12, 2024), [day(1, 1, 2024), day(31, 12, 2024)]],
    ["up to January", 0, day(1, 1, 2025), [day(1, 2, 2024), day(31, 1, 2025)]],
    ["up to February in a leap year", 0, day(29, 2, 2024), [day(1, 3, 2023), day(29, 2, 2024)]],
  ];
  for (const [what, year, last, [from, to]] of cases) assert.deepEqual(yearSpan(year, last), { from, to }, what);
});

test("the years of the calendar, and where its focus goes within one", () => {
  const days = entries(day(30, 12, 2023), day(5, 1, 2024), day(6, 3, 2024));
  assert.deepEqual(yearsOf(days, 0), [2023, 2024]);
  assert.deepEqual(yearsOf([], 2020), [2020]);
  const span = yearSpan(2024, 0);
  const cases = [
    ["a day within it stays", day(6, 3, 2024), day(6, 3, 2024)],
    ["else the span's first start", day(30, 12, 2023), day(5, 1, 2024)],
  ];
  for (const [what, focus, expected] of cases) assert.equal(dayIn(days, span, focus), expected, what);
  assert.equal(dayIn(days, yearSpan(2022, 0), day(6, 3, 2024)), day(1, 1, 2022), "else its first day");
});

test("a machine that stopped starting: its open spell runs up to the day the logs were read", () => {
  // Read on Monday 14 December 2026; one start a log, `ago` days before.
  const read = day(14, 12, 2026), at = (ago) => ({ day: read - ago });
  const cases = [
    // days before the read day, the open spell's first day, its days with weekends and without
    [0, null, 0, 0],
    [1, day(14, 12, 2026), 1, 1],
    // From Monday 7 to Monday 14: Saturday 12 and Sunday 13 left out.
    [8, day(7, 12, 2026), 8, 6],
    // From Friday 16 October: eight whole weeks, that Friday and the Monday read.
    [60, day(16, 10, 2026), 60, 42],
  ];
  for (const [ago, from, n, workdaysN] of cases) {
    const last = at(ago), result = { days: [last], firstStart: last, lastStart: last, longestGap: null };
    assert.deepEqual([daysOff(result, false, read), daysOff(result, true, read)], [n, workdaysN], `${ago} days off`);
    assert.deepEqual(openSpell(result, read), from === null ? null : { from, to: read, length: n, open: true }, `${ago}`);
    assert.deepEqual(longestSpell(result, read), openSpell(result, read), `${ago} longest`);
    // The calendar's twelve months end in the read day's month, not the last start's.
    assert.deepEqual(yearSpan(0, Math.max(last.day, read)).to, day(31, 12, 2026), `${ago} calendar`);
  }
});

test("the longest spell: between two starts, or the open one when it is longer", () => {
  const read = day(14, 12, 2026), first = { day: day(1, 10, 2026) };
  const cases = [
    ["a closed spell longer", day(8, 12, 2026), { from: day(2, 10, 2026), to: day(7, 12, 2026), length: 67 }],
    ["the open spell longer", day(3, 10, 2026), { from: day(4, 10, 2026), to: read, length: 72, open: true }],
  ];
  for (const [what, lastDay, spell] of cases) {
    const days = [first, { day: lastDay }];
    const result = { days, firstStart: first, lastStart: days[1], longestGap: longestGap(days) };
    assert.deepEqual(longestSpell(result, read), spell, what);
  }
});
