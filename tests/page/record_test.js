// The record startlog writes and the page reads, both held to the one sample
// in facts/facts.json (record.sample): the log a whole start of startlog
// leaves at the sample's clock, over the in-memory Windows
// (tests/record/written_line.cpp, named by STARTLOG_WRITTEN_LINE as CTest
// sets it, else the native build's), must be the sample's line, and the page's reader must read that
// line as one start at the sample's moment. Should either side lay a record
// out its own way, rather than as the facts do, this says which.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const { execFileSync } = require("node:child_process");
const fs = require("node:fs");
const path = require("node:path");

const { readLog, daysFromCivil } = require("./page_scripts.js");

const ROOT = path.join(__dirname, "..", "..");
const FACTS = path.join(ROOT, "facts", "facts.json");
const SAMPLE = JSON.parse(fs.readFileSync(FACTS, "utf-8")).record.sample;
const AT = SAMPLE.clock;

// What the page's reader makes of a log: its lines, starts and lines not
// read, and the moment of its one start.
function reading(bytes) {
  const result = readLog(bytes), start = result.firstStart;
  return { lines: result.lines, starts: result.starts, unread: result.unread.map((u) => u.text),
    day: start && start.day, second: start && start.second };
}

const ONE_START_AT_THE_SAMPLE = { lines: 1, starts: 1, unread: [], day: daysFromCivil(AT.year, AT.month, AT.day),
  second: AT.hour * 3600 + AT.minute * 60 + AT.second };

function writtenAtTheSample() {
  const writer = process.env.STARTLOG_WRITTEN_LINE || path.join(ROOT, "build", "native", "written_line");
  const clock = [AT.year, AT.month, AT.day, AT.hour, AT.minute, AT.second].map(String);
  return new Uint8Array(execFileSync(writer, clock));
}

test("startlog writes the facts' sample line at the sample's clock", () => {
  assert.equal(Buffer.from(writtenAtTheSample()).toString("latin1"), SAMPLE.line,
    "startlog's log after one start at the sample's clock");
});

test("the page reads the facts' sample line as one start at the sample's moment", () => {
  assert.deepEqual(reading(Buffer.from(SAMPLE.line, "latin1")), ONE_START_AT_THE_SAMPLE);
});

test("the page reads what startlog writes as that one start", () => {
  assert.deepEqual(reading(writtenAtTheSample()), ONE_START_AT_THE_SAMPLE);
});
