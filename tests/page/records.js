// Records as the facts lay them out (facts.record.template), for the tests'
// own logs: record("05/03/2024 09:07:03") is that moment's record without its
// line end, whatever the template's separators; record(moment, n) is the
// same less its last n bytes, as a full disk leaves one.
"use strict";
const { facts } = require("./page_scripts.js");

function record(moment, shortBy = 0) {
  const [day, month, year, hour, minute, second] = moment.split(/[/ :]/);
  const text = facts.record.template.replace("DD", day.padStart(2, "0")).replace("MM", month.padStart(2, "0"))
    .replace("YYYY", year.padStart(4, "0")).replace("HH", hour.padStart(2, "0"))
    .replace("MM", minute.padStart(2, "0")).replace("SS", second.padStart(2, "0"));
  return text.slice(0, text.length - shortBy);
}

module.exports = { record };
