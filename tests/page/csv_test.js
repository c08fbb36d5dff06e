// The day table as CSV (page/csv.js) under Node. Run with `node --test`.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");

const { daysFromCivil, csvField, csvText } = require("./page_scripts.js");

test("a machine's name quoted, and kept from reading as a formula", () => {
  const cases = [
    ["PC01", '"PC01"'], ['Aula "B"', '"Aula ""B"""'], ["=1+1", "\"'=1+1\""], ["+34", "\"'+34\""], ["-x", "\"'-x\""],
    ["@SUM(A1)", "\"'@SUM(A1)\""], ["\tPC", "\"'\tPC\""], ["\rPC", "\"'\rPC\""], ["a=b", '"a=b"'], ["", '""'],
  ];
  for (const [name, field] of cases) assert.equal(csvField(name), field, JSON.stringify(name));
});

test("a line a row after the header, CR LF after each, the separator asked for, with a machine column when asked", () => {
  const rows = [{ day: daysFromCivil(2024, 3, 5), count: 2, first: 25623, last: 36000, m: 1 },
    { day: daysFromCivil(1999, 12, 31), count: 1, first: 0, last: 0, m: 0 }];
  const names = ["=PC01", "PC;02"];
  const head = ["date", "starts", "first", "last"];
  const cases = [
    ["one machine", ",", head, null,
      "\uFEFFdate,starts,first,last\r\n2024-03-05,2,07:07:03,10:00:00\r\n1999-12-31,1,00:00:00,00:00:00\r\n"],
    ["one machine, Spanish", ";", head, null,
      "\uFEFFdate;starts;first;last\r\n2024-03-05;2;07:07:03;10:00:00\r\n1999-12-31;1;00:00:00;00:00:00\r\n"],
    ["several", ",", ["machine"].concat(head), (row) => names[row.m],
      "\uFEFFmachine,date,starts,first,last\r\n\"PC;02\",2024-03-05,2,07:07:03,10:00:00\r\n" +
      "\"'=PC01\",1999-12-31,1,00:00:00,00:00:00\r\n"],
    ["several, Spanish", ";", ["equipo"].concat(head), (row) => names[row.m],
      "\uFEFFequipo;date;starts;first;last\r\n\"PC;02\";2024-03-05;2;07:07:03;10:00:00\r\n" +
      "\"'=PC01\";1999-12-31;1;00:00:00;00:00:00\r\n"],
    ["no rows", ";", ["fecha", "arranques"], null, "\uFEFFfecha;arranques\r\n"],
  ];
  for (const [what, sep, fields, nameOf, text] of cases) {
    assert.equal(csvText(fields, what === "no rows" ? [] : rows, nameOf, sep), text, what);
  }
});

test("the byte-order mark is UTF-8's three bytes, once, before anything else", () => {
  const bytes = Buffer.from(csvText(["año"], [], null, ";"), "utf-8");
  assert.deepEqual([...bytes], [0xef, 0xbb, 0xbf, 0x61, 0xc3, 0xb1, 0x6f, 0x0d, 0x0a]);
});
