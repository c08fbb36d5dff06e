// The page's views (page/views.js) under Node: each drawn from states made
// as the page makes them, reading no state it does not name, and what the
// first screen and the tables below it say. Run with `node --test`.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");

const StartLog = require("./page_scripts.js");
const { record } = require("./records.js");

const { views, TEXTS, readLog, mergedResults, daysFromCivil } = StartLog;
const ALL_VIEWS = views.firstScreen.concat(views.details);

const day = (d, m, y) => daysFromCivil(y, m, d);
const READ_DAY = day(14, 12, 2026);
// A log of the records of `lines` that are moments, and of the rest as they are.
const logOf = (...lines) => Buffer.from(lines.map((line) => (/^\d\d\//.test(line) ? record(line) : line) + "\r\n")
  .join(""), "latin1");

// Machines as the page holds them once read, named and with their logs'
// results, all read on READ_DAY unless `readDay` says otherwise.
function machinesOf(logs, readDay = READ_DAY) {
  return Object.entries(logs).map(([name, bytes]) => ({ name, result: readLog(bytes), path: name + "\\log",
    readDay }));
}

// The page's state once `machines` are read and machine `m` chosen (-1: all
// of them), as page/app.js makes it; `more` what the user did since.
function stateOf(machines, m = -1, more = {}) {
  const all = machines.length > 1 ? mergedResults(machines.map((x) => x.result)) : machines[0].result;
  const base = { lang: "es", status: ["read", { name: "x", logs: machines.length, lines: all.lines }], notes: [],
    machines, all, readAt: { day: Math.max(...machines.map((x) => x.readDay)), second: 33000 }, today: READ_DAY,
    panel: null, printing: false, range: ["", ""], order: "1", workdays: true, spoken: null };
  const state = { ...base, ...views.chosen(base, m, READ_DAY) };
  return Object.assign(state, { range: [StartLog.dateText(all.firstStart.day), StartLog.dateText(READ_DAY)] }, more);
}

const ONE = machinesOf({ PC: logOf("13/12/2026 08:00:00", "13/12/2026 17:30:00", "14/12/2026 07:55:10",
  "02/12/2026 09:15:00", "03/10/2026 10:00:00") });
const THREE = machinesOf({ A: logOf("14/12/2026 08:00:00"), B: logOf("20/11/2026 09:00:00", "x"),
  C: logOf("13/12/2026 12:00:00", "14/12/2026 12:30:00") });

// The states every view is drawn from below.
const STATES = [
  ["one machine", stateOf(ONE)],
  ["one machine, a day's panel open, a day spoken", stateOf(ONE, -1, { panel: day(13, 12, 2026),
    spoken: day(13, 12, 2026) })],
  ["one machine in English, printing", stateOf(ONE, -1, { lang: "en", printing: true })],
  ["three machines, all shown", stateOf(THREE)],
  ["three machines, one chosen", stateOf(THREE, 1)],
  ["three machines, the day table searched", stateOf(THREE, -1, { found: StartLog.matching(null,
    StartLog.machineRows(THREE.map((x) => x.result), true), "12/2026") })],
  ["nothing read yet", { lang: "es", status: null, notes: [], machines: [], result: null, readAt: null, today: 0,
    spoken: null, machine: -1 }],
];

// Every key of `state` a call reads, through a proxy that notes them.
function keysRead(state, call) {
  const read = new Set();
  call(new Proxy(state, { get: (target, key) => (read.add(key), target[key]) }));
  return read;
}

test("every view reads only the state it names, and draws from every state", () => {
  for (const [what, state] of STATES) {
    for (const view of ALL_VIEWS) {
      const named = new Set(view.keys.split(" "));
      const read = keysRead(state, (watched) => view.patch(watched, TEXTS[state.lang]));
      const unnamed = [...read].filter((key) => !named.has(key));
      assert.deepEqual(unnamed, [], `${what}: a view named "${view.keys}" reads ${unnamed.join(", ")}`);
    }
  }
});

// The view that gives `id`, and what it gives for it in `state`.
function drawn(id, state) {
  const patches = ALL_VIEWS.map((view) => view.patch(state, TEXTS[state.lang]) || {});
  const found = patches.find((patch) => id in patch);
  return found && found[id];
}
const textOf = (part) => (typeof part === "string" ? part : part.textContent);

test("the headline: the last start by its day, its days since, the day read named when not today", () => {
  const lastOn = (moment) => machinesOf({ PC: logOf("01/12/2026 07:00:00", moment) });
  const cases = [
    ["started today", stateOf(lastOn("14/12/2026 08:05:00")), /^Último arranque: hoy, lun 14\/12, a las 08:05/],
    ["yesterday", stateOf(lastOn("13/12/2026 18:40:00")), /ayer, dom 13\/12, a las 18:40/],
    ["60 days before", stateOf(machinesOf({ PC: logOf("15/10/2026 09:00:00") })), /jue 15\/10, a las 09:00.*60 días/],
    ["read yesterday, started that day", stateOf(lastOn("14/12/2026 08:05:00"), -1, { today: READ_DAY + 1 }),
      /^Último arranque: el 14\/12, a las 08:05/],
    ["in English", stateOf(lastOn("13/12/2026 18:40:00"), -1, { lang: "en" }), /yesterday, Sun 13\/12/i],
  ];
  for (const [what, state, expected] of cases) assert.match(textOf(drawn("headline", state)), expected, what);
  assert.equal(textOf(drawn("headline", stateOf(THREE))), "", "all of several machines: the grid answers instead");
});

test("the day table: a page of rows, its count, and its buttons held at either end", () => {
  const many = machinesOf({ PC: logOf(...Array.from({ length: 40 }, (_, i) =>
    StartLog.dateText(day(1, 10, 2026) + i) + " 08:00:00")) });
  const cases = [
    // what, state, rows drawn, the page's words, first and last buttons disabled
    ["first page", stateOf(many), 31, "Página 1 de 2 (40 días)", [true, false]],
    ["last page", stateOf(many, -1, { page: 1 }), 9, "Página 2 de 2 (40 días)", [false, true]],
    ["printed", stateOf(many, -1, { printing: true }), 40, "", [true, false]],
    ["nothing matches", stateOf(many, -1, { found: StartLog.matching(null, many[0].result.days, "1999") }),
      1, "Página 1 de 1 (0 días)", [true, true]],
  ];
  for (const [what, state, rows, page, [first, last]] of cases) {
    assert.equal((drawn("day-rows", state).match(/<tr>/g) || []).length, rows, what);
    assert.equal(drawn("page", state).textContent, page, what);
    assert.deepEqual([drawn("first-page", state).disabled, drawn("last-page", state).disabled], [first, last], what);
  }
  const rows = drawn("day-rows", stateOf(THREE));
  assert.match(rows, /<td class=m data-k=machine>C<\/td>/, "all machines shown: each row says whose it is");
});

test("the runs without a start: up to the day read, a bad range said so", () => {
  const cases = [
    ["the open spell runs to the day read", stateOf(machinesOf({ PC: logOf("01/12/2026 08:00:00",
      "02/12/2026 08:00:00") }), -1, { workdays: false }), /03\/12\/2026 – 14\/12\/2026 \(12 días\)/],
    ["a range backwards", stateOf(ONE, -1, { range: ["14/12/2026", "01/12/2026"] }), /^$/],
  ];
  for (const [what, state, expected] of cases) assert.match(drawn("gaps-list", state), expected, what);
  assert.equal(drawn("gaps-count", stateOf(ONE, -1, { range: ["x", ""] })).textContent, TEXTS.es.badRange);
});

test("what was not read says whose line it was, with several machines", () => {
  assert.match(drawn("unread-rows", stateOf(THREE)), /<td>B: 2<\/td>/);
  assert.equal(drawn("unread-table", stateOf(ONE)).hidden, true);
});
