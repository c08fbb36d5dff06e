// The page's dates (page/dates.js) under Node: day numbers, the ways a day
// is written and a date typed. Run with `node --test`.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");

const { daysFromCivil, civilFromDays, weekdayOf, daysInMonth, dateText, isoDateText, dateTexts, timeText,
  dayFromText } = require("./page_scripts.js");

test("a date and its day number, both ways, across eras and leap days", () => {
  const cases = [
    [1970, 1, 1, 0], [1969, 12, 31, -1], [2000, 2, 29, 11016], [2000, 3, 1, 11017], [1601, 1, 1, -134774],
    [2024, 3, 5, 19787], [9999, 12, 31, 2932896], [1900, 3, 1, -25508],
  ];
  for (const [year, month, day, days] of cases) {
    assert.equal(daysFromCivil(year, month, day), days, `${day}/${month}/${year}`);
    assert.deepEqual(civilFromDays(days), { year, month, day }, String(days));
  }
});

test("weeks start on Monday, and February has its leap day when the calendar says", () => {
  const weekdays = [[1970, 1, 1, 3], [2024, 3, 4, 0], [2024, 3, 10, 6], [1969, 12, 29, 0]];
  for (const [year, month, day, weekday] of weekdays) {
    assert.equal(weekdayOf(daysFromCivil(year, month, day)), weekday, `${day}/${month}/${year}`);
  }
  const februaries = [[2024, 29], [2023, 28], [2000, 29], [1900, 28], [1600, 29]];
  for (const [year, days] of februaries) assert.equal(daysInMonth(year, 2), days, String(year));
});

test("a day written day first, as ISO, and both for the search; a time of day", () => {
  const cases = [
    [daysFromCivil(2024, 3, 5), "05/03/2024", "2024-03-05"],
    [daysFromCivil(1601, 1, 1), "01/01/1601", "1601-01-01"],
    [daysFromCivil(999, 12, 31), "31/12/0999", "0999-12-31"],
  ];
  for (const [days, text, iso] of cases) {
    assert.deepEqual([dateText(days), isoDateText(days), dateTexts(days)], [text, iso, text + "\n" + iso], text);
  }
  const times = [[0, "00:00:00"], [9 * 3600 + 7 * 60 + 3, "09:07:03"], [86399, "23:59:59"]];
  for (const [seconds, text] of times) assert.equal(timeText(seconds), text);
});

test("a typed date names its day, or none", () => {
  const day = (d, m, y) => daysFromCivil(y, m, d);
  const cases = [
    ["05/03/2024", day(5, 3, 2024)], ["5/3/2024", day(5, 3, 2024)], [" 29/02/2024 ", day(29, 2, 2024)],
    ["29/02/2023", null], ["31/04/2024", null], ["00/01/2024", null], ["01/13/2024", null], ["2024-03-05", null],
    ["01/01/0000", null], ["", null], ["05/03/24", null],
  ];
  for (const [text, expected] of cases) assert.equal(dayFromText(text), expected, text);
  for (const d of [day(1, 1, 1970), day(29, 2, 2000), day(31, 12, 9999)]) assert.equal(dayFromText(dateText(d)), d);
});
