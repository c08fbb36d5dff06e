// The first screen's figures (page/overview.js) under Node: one machine's
// last and usual first start, several machines' first starts of the last
// days, when the logs were read. Run with `node --test`.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");

const { daysFromCivil, GRID_DAYS, median, headlineOf, nearDay, gridOf, readMoment, readDayWords, readWords, spellWords,
  TEXTS } = require("./page_scripts.js");

const day = (d, m, y) => daysFromCivil(y, m, d);
const at = (h, m) => h * 3600 + m * 60;
const TODAY = day(14, 12, 2025);
// A log's result as the reader gives it, of [day, first start] pairs in order.
const resultOf = (...days) => ({ days: days.map(([d, first]) => ({ day: d, first, count: 1, last: first })),
  lastStart: days.length ? { day: days[days.length - 1][0], second: days[days.length - 1][1] } : null });

test("the median is the middle value, the lower of two", () => {
  const cases = [[[], null], [[5], 5], [[9, 1, 5], 5], [[4, 1, 3, 2], 2], [[7, 7, 1, 7], 7]];
  for (const [values, expected] of cases) assert.equal(median(values), expected, String(values));
});

test("one machine: its last start and the median of its last 30 first starts", () => {
  // 40 days with a start: the first ten, at 06:00, are too old to count.
  const days = Array.from({ length: 40 }, (_, i) => [day(1, 11, 2025) + i, i < 10 ? at(6, 0) : at(8, i % 7)]);
  const cases = [
    ["forty days", resultOf(...days), days[39][0], at(8, 3)],
    ["two days", resultOf([day(1, 12, 2025), at(9, 0)], [day(3, 12, 2025), at(7, 30)]), day(3, 12, 2025), at(7, 30)],
    ["one day", resultOf([TODAY, at(10, 5)]), TODAY, at(10, 5)],
  ];
  for (const [what, result, lastDay, usual] of cases) {
    const { last, usual: got } = headlineOf(result);
    assert.deepEqual([last.day, got], [lastDay, usual], what);
  }
  assert.deepEqual(headlineOf(resultOf()), { last: null, usual: null });
});

test("today and yesterday by name, any other day by its date", () => {
  const cases = [[TODAY, "today"], [TODAY - 1, "yesterday"], [TODAY - 2, ""], [TODAY + 1, ""], [TODAY - 400, ""]];
  for (const [d, expected] of cases) assert.equal(nearDay(d, TODAY), expected, String(TODAY - d));
});

test("the grid: a machine's first start on each of the last days, the day read last", () => {
  const none = Array(GRID_DAYS).fill(null), firsts = (pairs) => {
    const row = none.slice();
    for (const [i, first] of pairs) row[i] = first;
    return row;
  };
  const cases = [
    // what, its days with a start, its first starts in the grid
    ["before, on the first and the last day", resultOf([TODAY - 20, at(8, 0)], [TODAY - 13, at(7, 45)],
      [TODAY - 1, at(8, 2)], [TODAY, at(8, 14)]), firsts([[0, at(7, 45)], [12, at(8, 2)], [13, at(8, 14)]])],
    ["three days before", resultOf([TODAY - 3, at(9, 30)]), firsts([[10, at(9, 30)]])],
    ["long before", resultOf([TODAY - 30, at(10, 0)]), none],
    ["never", resultOf(), none],
    // A start after the day read, from a clock set wrong, is no day of the grid.
    ["after the day read", resultOf([TODAY + 1, at(7, 0)]), none],
  ];
  for (const [what, result, expected] of cases) assert.deepEqual(gridOf(result, TODAY), expected, what);
  assert.equal(GRID_DAYS, 14);
});

test("when the logs were read, and the read day named by its date when it is not the browser's today", () => {
  const read = readMoment("14/12/2026 09:12:40"), num = String;
  assert.deepEqual(read, { day: day(14, 12, 2026), second: at(9, 12) + 40 });
  const cases = [
    // language, the browser's today, what the read day is called, when the logs were read
    ["es", day(14, 12, 2026), "hoy", "Leído el 14/12/2026 a las 09:12"],
    ["es", day(15, 12, 2026), "el 14/12", "Leído el 14/12/2026 a las 09:12"],
    ["en", day(14, 12, 2026), "today", "Read on 14/12/2026 at 09:12"],
    ["en", day(3, 1, 2027), "on 14/12", "Read on 14/12/2026 at 09:12"],
  ];
  for (const [lang, browserToday, called, said] of cases) {
    assert.equal(readDayWords(TEXTS[lang], read.day, browserToday), called, `${lang} ${browserToday}`);
    assert.equal(readWords(TEXTS[lang], read), said, lang);
  }
  const spells = [
    ["es", { from: day(16, 10, 2026), to: day(14, 12, 2026), length: 60, open: true }, "60 días, desde el 16/10/2026, sigue"],
    ["en", { from: day(16, 10, 2026), to: day(14, 12, 2026), length: 60, open: true }, "60 days, since 16/10/2026, ongoing"],
    ["es", { from: day(14, 12, 2026), to: day(14, 12, 2026), length: 1, open: true }, "1 día, desde el 14/12/2026, sigue"],
    ["es", { from: day(7, 12, 2026), to: day(10, 12, 2026), length: 4 }, "4 días, del 07/12/2026 al 10/12/2026"],
    ["en", null, "none"],
  ];
  for (const [lang, spell, said] of spells) assert.equal(spellWords(TEXTS[lang], spell, num), said, said);
});
