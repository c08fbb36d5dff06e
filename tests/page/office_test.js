// The office's count (page/office.js) under Node: working days that leave
// out weekends and the days the whole fleet took off, each machine's days
// unused up to the day read, how many did not start and for how long, the
// first screen's order, a district's schools, the name search and the
// calendar's grades by machines missing. Run with `node --test`.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");

const { daysFromCivil, workingDays, officeOf, unused, tally, byAbsence, groupsOf, inGroups, holds,
  gradeOf, topsOf, rowWindow } = require("./page_scripts.js");

const day = (d, m, y) => daysFromCivil(y, m, d);
// Monday 14 December 2026, the day read; Tuesday 8 December no machine started.
const TODAY = day(14, 12, 2026), HOLIDAY = day(8, 12, 2026);
const entries = (list) => list.map((d) => ({ day: d }));
const span = (from, to, keep = () => true) => Array.from({ length: to - from + 1 }, (_, i) => from + i).filter(keep);
const weekday = (d) => new Date(d * 86400000).getUTCDay() % 6 !== 0;
// The fleet's days with a start: every weekday since September but the holiday, and a Saturday.
const FLEET = entries(span(day(1, 9, 2026), TODAY, (d) => (weekday(d) && d !== HOLIDAY) || d === day(12, 12, 2026)));
const byName = new Intl.Collator("es", { numeric: true }).compare;
// A machine whose last start was `ago` days before its day read, or that never started.
const machine = (name, ago, readDay = TODAY) => ({ name, readDay, result: ago === null ?
  { starts: 0, lastStart: null } : { starts: 1, lastStart: { day: readDay - ago, second: 30000 } } });

test("working days leave out weekends and, in a fleet, the days none of it started", () => {
  const cases = [
    // what, from, to, in a fleet, with one machine
    ["a week with a holiday", day(7, 12, 2026), TODAY, 5, 6],
    ["the holiday alone", HOLIDAY, HOLIDAY, 0, 1],
    ["a weekend the fleet worked on a Saturday", day(12, 12, 2026), day(13, 12, 2026), 0, 0],
    ["the day read", TODAY, TODAY, 1, 1],
    ["nothing, the end before the start", TODAY, TODAY - 1, 0, 0],
    ["after the fleet's last start", TODAY + 1, TODAY + 7, 0, 5],
  ];
  for (const [what, from, to, inFleet, alone] of cases) {
    assert.equal(workingDays(FLEET, true)(from, to), inFleet, what);
    assert.equal(workingDays(FLEET, false)(from, to), alone, what);
  }
});

test("each machine counted up to the day read: the days since its last start, and the working days among them", () => {
  const cases = [
    // name, days since its last start, started on the day read, days off, working days off
    ["hoy", 0, true, 0, 0],
    ["ayer", 1, false, 1, 1],
    ["viernes", 3, false, 3, 1],
    // The week before: the holiday is no one's absence.
    ["ocho", 8, false, 8, 5],
    ["sesenta", 60, false, 60, 41],
    ["nunca", null, false, null, null],
  ];
  const rows = officeOf(cases.map(([name, ago]) => machine(name, ago)), TODAY, FLEET);
  assert.deepEqual(rows.map((row) => [row.name, row.last ? TODAY - row.last.day : null, row.today, row.off, row.idle]),
    cases);
  assert.deepEqual(rows.map((row) => row.m), [0, 1, 2, 3, 4, 5]);
  // Read the morning after the holiday, before anyone started: nobody has missed a working day.
  const early = officeOf([machine("PC01", 2, HOLIDAY + 1), machine("PC02", 2, HOLIDAY + 1)], HOLIDAY + 1,
    entries(span(day(1, 12, 2026), day(7, 12, 2026), weekday)));
  assert.deepEqual(early.map((row) => [row.off, row.idle]), [[2, 0], [2, 0]]);
  // One machine alone has no fleet to take a holiday with: every weekday counts.
  assert.deepEqual(officeOf([machine("PC01", 8), machine("vacío", null)], TODAY, FLEET).map((row) => row.idle), [6, null]);
  // A log read before the fleet's day read counts up to its own.
  const [before] = officeOf([machine("PC01", 2, TODAY - 1)], TODAY, FLEET);
  assert.deepEqual([before.today, before.off, before.idle], [false, 2, 0]);
});

test("how many did not start on the day read, and how many of them for more than the working days asked", () => {
  const rows = officeOf([["hoy", 0], ["ayer", 1], ["ocho", 8], ["sesenta", 60], ["nunca", null], ["hoy2", 0]]
    .map(([name, ago]) => machine(name, ago)), TODAY, FLEET);
  const cases = [
    // more than, not started, unused for more (one never started among them)
    [1, 4, 3], [4, 4, 3], [5, 4, 2], [7, 4, 2], [40, 4, 2], [41, 4, 1], [365, 4, 1],
  ];
  for (const [n, off, over] of cases) assert.deepEqual(tally(rows, n), { off, over }, `over ${n}`);
  const marks = [[1, 0, false], [1, 1, false], [1, 2, true], [7, 7, false], [7, 8, true], [30, 8, false]];
  for (const [n, idle, marked] of marks) assert.equal(unused({ idle }, n), marked, `${idle} over ${n}`);
  assert.equal(unused({ idle: null }, 1000), true, "never started");
});

test("those not started first, the longest unused first, one never started before all, then by name", () => {
  const rows = officeOf([["PC10", 0], ["PC9", 0], ["PC3", 3], ["PC2", 60], ["PC1", 3], ["nuevo", null], ["PC4", 1]]
    .map(([name, ago]) => machine(name, ago)), TODAY, FLEET);
  assert.deepEqual(rows.sort(byAbsence(byName)).map((row) => row.name),
    ["nuevo", "PC2", "PC1", "PC3", "PC4", "PC9", "PC10"]);
});

test("a district's machines are grouped by the folders above their own, below those all share", () => {
  const log = "Registro de Arranques.txt";
  // [the name it is shown under, the path of its log]
  const cases = [
    ["schools on a share, names alike told apart", [["escuela01\\PC01", `\\\\servidor\\registros\\escuela01\\PC01\\${log}`],
      ["escuela02\\PC01", `\\\\servidor\\registros\\escuela02\\PC01\\${log}`],
      ["PC02", `\\\\servidor\\registros\\escuela01\\PC02\\${log}`]], ["escuela01", "escuela02", "escuela01"]],
    ["a folder chosen by hand", [["PC01", `registros/norte/PC01/${log}`], ["PC02", `registros/sur/PC02/${log}`]],
      ["norte", "sur"]],
    ["regions of schools", [["PC01", `d/norte/esc1/PC01/${log}`], ["PC02", `d/sur/esc2/PC02/${log}`],
      ["PC03", `d/sur/esc3/PC03/${log}`]], ["norte\\esc1", "sur\\esc2", "sur\\esc3"]],
    ["one office: no groups", [["PC01", `\\\\servidor\\registros\\PC01\\${log}`],
      ["PC02", `\\\\servidor\\registros\\PC02\\${log}`]], ["", ""]],
    ["one school: no groups", [["PC01", `r/escuela01/PC01/${log}`], ["PC02", `r/escuela01/PC02/${log}`]], ["", ""]],
    ["a log in the folder chosen, one below, one in a classroom: one group is none", [["PC01", `registros/PC01/${log}`],
      ["registros", `registros/${log}`], ["PC02", `registros/aula/PC02/${log}`]], ["", "", ""]],
    ["hosts' install folders are named by the host: no groups",
      [["PC01", `\\\\PC01\\C$\\Program Files (x86)\\startlog\\${log}`],
        ["PC02", `\\\\PC02\\C$\\Program Files\\startlog\\${log}`]], ["", ""]],
    ["copies by their own names, among schools", [["casa.txt", "C:\\copias\\casa.txt"],
      ["PC01", `r/esc1/PC01/${log}`], ["PC02", `r/esc2/PC02/${log}`]], ["", "esc1", "esc2"]],
    ["one machine", [["PC01", `r/esc1/PC01/${log}`]], [""]],
  ];
  for (const [what, machines, groups] of cases) {
    assert.deepEqual(groupsOf(machines.map(([, path]) => path)), groups, what);
  }
});

test("rows in groups keep their order, the groups in that of their first row", () => {
  const rows = ["a1", "b1", "a2", "c1", "b2"].map((name) => ({ name, group: name[0] }));
  assert.deepEqual(inGroups(rows, (row) => row.group).map(({ group, rows: them }) => [group, them.map((r) => r.name)]),
    [["a", ["a1", "a2"]], ["b", ["b1", "b2"]], ["c", ["c1"]]]);
  assert.deepEqual(inGroups([], (row) => row.group), []);
});

test("a name is found whatever its case and accents", () => {
  const cases = [["pc0", "escuela\\PC01", true], ["RECEPCIÓN", "Recepcion", true], ["recepción", "RECEPCIÓN-2", true],
    ["  aula ", "Aula 3", true], ["", "PC01", true], ["pc02", "PC01", false], ["esc", "x\\PC01", false]];
  for (const [query, name, found] of cases) assert.equal(holds(query)(name), found, `${query} in ${name}`);
});

test("the calendar grades a day by how many of the machines that ever started are missing", () => {
  const cases = [
    // machines that ever started, grades from all of them started down to none
    [30, [[30, 4], [29, 3], [28, 3], [27, 2], [25, 2], [24, 1], [1, 1], [0, 0]]],
    [1000, [[1000, 4], [999, 3], [933, 3], [932, 2], [833, 2], [832, 1], [0, 0]]],
    [10, [[10, 4], [9, 3], [8, 2], [7, 1], [0, 0]]],
    [3, [[3, 4], [2, 3], [1, 2], [0, 0]]],
    [1, [[1, 4], [0, 0]]],
  ];
  for (const [of, grades] of cases) {
    for (const [started, grade] of grades) assert.equal(gradeOf(started, of), grade, `${started} of ${of}`);
  }
});

test("where each row of a list starts, and where the list ends", () => {
  const cases = [[[], [0]], [[20], [0, 20]], [[20, 40, 20], [0, 20, 60, 80]]];
  for (const [heights, tops] of cases) assert.deepEqual(topsOf(heights), tops, heights.join());
});

test("the rows drawn of a long list are those in its box's view and a margin either side", () => {
  // Ten rows of 20 pixels, then a heading of 30 and ten rows of 40: 630 pixels.
  const TOPS = topsOf([...Array(10).fill(20), 30, ...Array(10).fill(40)]);
  const cases = [
    // what, scrolled to, shown, margin, rows drawn [from, to), pixels above and below them
    ["at the top", 0, 100, 0, [0, 5], 0, 530],
    ["at the top, a margin below", 0, 100, 50, [0, 8], 0, 470],
    ["a row cut at the top and at the bottom", 30, 100, 0, [1, 7], 20, 490],
    ["a margin above too", 130, 100, 50, [4, 13], 80, 320],
    ["over the heading", 190, 60, 0, [9, 12], 180, 360],
    ["at the bottom", 530, 100, 0, [18, 21], 510, 0],
    ["past the bottom, as a list that shrank leaves it", 900, 100, 0, [20, 21], 590, 0],
    ["a margin past both ends", 200, 100, 1000, [0, 21], 0, 0],
  ];
  for (const [what, top, height, margin, rows, before, after] of cases) {
    assert.deepEqual(rowWindow(TOPS, top, height, margin), { from: rows[0], to: rows[1], before, after }, what);
  }
  assert.deepEqual(rowWindow(topsOf([]), 0, 100, 50), { from: 0, to: 0, before: 0, after: 0 }, "no rows");
});
