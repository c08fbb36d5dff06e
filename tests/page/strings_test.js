// The page's text helpers (page/strings.js) under Node, with the page's
// words. Run with `node --test`.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");

const { TEXTS, strings } = require("./page_scripts.js");

test("a whole number written as the language's own formatter writes it", () => {
  const numbers = [0, 7, 999, 1000, 9999, 10000, 123456, 1234567, 191863, 1000000000, -1234, -12345];
  for (const lang of Object.keys(TEXTS)) {
    const t = TEXTS[lang], format = new Intl.NumberFormat(t.locale);
    for (const n of numbers) assert.equal(strings.wholeNumber(n, t), format.format(n), `${n} in ${lang}`);
  }
});

test("a whole number in each language, as the page shows it", () => {
  const cases = [["es", 1000, "1000"], ["es", 10000, "10.000"], ["es", 1234567, "1.234.567"], ["en", 1000, "1,000"],
    ["en", 1234567, "1,234,567"], ["en", 12, "12"]];
  for (const [lang, n, shown] of cases) assert.equal(strings.wholeNumber(n, TEXTS[lang]), shown, `${n} in ${lang}`);
});
