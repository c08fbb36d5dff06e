// The machines (page/machines.js) under Node: which logs are one machine's,
// their names from the paths their logs were read from, and one machine's
// logs read as one. Run with `node --test`.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");

const { facts, isLog, machineName, machinesOf, oneMachine, readLog, mergedResults } = require("./page_scripts.js");

const LOG = facts.log_name;
const kept = (when) => facts.kept_log.prefix + when + facts.kept_log.suffix;

test("a log is named by its folder, its own name, or its host", () => {
  const cases = [
    [`registros/PC01/${LOG}`, "PC01"],
    [`C:\\Users\\Ana\\Aula 3\\${LOG}`, "Aula 3"],
    [LOG, LOG],
    ["PC07.txt", "PC07.txt"],
    ["copias/PC07.txt", "PC07.txt"],
    [`\\\\PC01\\C$\\Program Files (x86)\\startlog\\${LOG}`, "PC01"],
    [`\\\\?\\UNC\\PC02\\C$\\Program Files\\startlog\\${LOG}`, "PC02"],
    [`//PC03/c$/StartLog/${LOG.toUpperCase()}`, "PC03"],
    [`\\\\servidor\\registros\\PC04\\${LOG}`, "PC04"],
    [`C:\\Program Files (x86)\\startlog\\${LOG}`, "startlog"],
    [`\\\\.\\C:\\startlog\\${LOG}`, "startlog"],
    [`\\\\servidor\\registros\\PC05\\${kept("2024-03-05 09.07.03")}`, "PC05"],
    [`\\\\PC06\\C$\\Program Files\\startlog\\${kept("2024-03-05 09.07.03 (2)")}`, "PC06"],
  ];
  for (const [path, name] of cases) assert.equal(machineName(path), name, path);
});

test("machines alike are told apart by their folders, the plain name kept where it is whole", () => {
  const cases = [
    ["a log nested under another machine's folder",
      [`D:\\Equipos\\PC01\\PC02\\${LOG}`, `D:\\Equipos\\PC02\\${LOG}`, `D:\\Equipos\\PC03\\${LOG}`],
      ["PC01\\PC02", "PC02", "PC03"]],
    ["two schools each with a PC02",
      [`\\\\srv\\logs\\Escuela A\\PC02\\${LOG}`, `\\\\srv\\logs\\Escuela B\\PC02\\${LOG}`, `\\\\srv\\logs\\Escuela B\\PC03\\${LOG}`],
      ["Escuela A\\PC02", "Escuela B\\PC02", "PC03"]],
    ["the shortest run that tells them apart",
      [`X:\\a\\b\\c\\PC02\\${LOG}`, `Y:\\d\\PC02\\${LOG}`], ["c\\PC02", "d\\PC02"]],
    ["a folder named as the one it is in",
      [`D:\\Equipos\\PC02\\${LOG}`, `D:\\Equipos\\PC02\\PC02\\${LOG}`], ["PC02", "PC02\\PC02"]],
    ["names alike in another case",
      [`r/x/aula/${LOG}`, `r/y/AULA/${LOG}`, `r/z/A (2)/${LOG}`], ["x\\aula", "y\\AULA", "A (2)"]],
    ["one host's two logs keep their host",
      [`\\\\PC01\\C$\\Program Files (x86)\\startlog\\${LOG}`,
        `\\\\PC01\\C$\\Users\\Ana\\AppData\\Local\\Programs\\startlog\\${LOG}`],
      ["PC01\\Program Files (x86)\\startlog", "PC01\\Programs\\startlog"]],
    ["files known by their names alone, numbered", [LOG, LOG, "PC07.txt", LOG], [LOG, `${LOG} (2)`, "PC07.txt", `${LOG} (3)`]],
    ["copies by their own names, a log by its folder",
      ["PC01.txt", `b/PC01/${LOG}`, "c/PC01.txt"], ["PC01.txt", "PC01", "c\\PC01.txt"]],
    ["none", [], []],
  ];
  for (const [what, paths, names] of cases) {
    assert.deepEqual(machinesOf(paths).map((machine) => machine.name), names, what);
  }
});

test("a folder's logs, its history kept beside it among them, are one machine", () => {
  const cases = [
    ["the log and the history kept beside it",
      [`D:\\E\\PC01\\${kept("2023-01-01 00.00.00")}`, `D:\\E\\PC01\\${LOG}`, `D:\\E\\PC02\\${LOG}`],
      [["PC01", [0, 1]], ["PC02", [2]]]],
    ["by the folder in any case and form",
      [`\\\\?\\UNC\\srv\\e\\PC01\\${LOG}`, `\\\\SRV\\E\\pc01\\${kept("x").toUpperCase()}`],
      [["PC01", [0, 1]]]],
    ["copies given by hand are machines of their own",
      ["copias/PC07.txt", "copias/PC08.txt", `copias/${LOG}`], [["PC07.txt", [0]], ["PC08.txt", [1]], ["copias", [2]]]],
    ["a kept log given by hand, by its folder", [`a/${kept("2024")}`, `a/${LOG}`], [["a", [0, 1]]]],
    ["logs given by their names alone, each its own", [LOG, LOG], [[LOG, [0]], [`${LOG} (2)`, [1]]]],
  ];
  for (const [what, paths, machines] of cases) {
    assert.deepEqual(machinesOf(paths).map(({ name, logs }) => [name, logs]), machines, what);
  }
});

test("one machine's logs count each start as often as the most any one of them holds it", () => {
  const line = (day, time) => `${day}/03/2024 a las ${time}\r\n`;
  const [a, b, c, d] = [line("04", "08:00:00"), line("05", "09:07:03"), line("05", "12:00:00"), line("06", "07:30:00")];
  const cases = [
    ["a kept copy that overlaps the log", [a + b, b + c], a + b + c],
    ["two identical copies", [a + b + c, a + b + c], a + b + c],
    ["a start twice in a row in one, once in the other", [b + b, b], b + b],
    ["logs apart", [a, d], a + d],
    ["a log and an empty one", [a + b, ""], a + b],
    ["one log", [c + a], c + a],
  ];
  for (const [what, texts, expected] of cases) {
    const got = oneMachine(texts.map((text) => readLog(Buffer.from(text, "latin1"))));
    const want = readLog(Buffer.from(expected, "latin1"));
    for (const key of ["starts", "days", "hours", "weekdays", "firstStart", "lastStart", "longestGap"]) {
      assert.deepEqual(got[key], want[key], `${what}: ${key}`);
    }
    const byDay = (times) => Array.from(times, ([day, seconds]) => [day, seconds.slice().sort((x, y) => x - y)])
      .sort((x, y) => x[0] - y[0]);
    assert.deepEqual(byDay(got.times), byDay(want.times), what);
    // As one machine among others, what the page sums over machines.
    assert.equal(mergedResults([got, readLog(Buffer.from(d, "latin1"))]).machineCount, 2, what);
  }
});

test("lines that are no starts are kept from each log", () => {
  const got = oneMachine([readLog(Buffer.from("x\r\n", "latin1")), readLog(Buffer.from("y\r\nz\r\n", "latin1"))]);
  assert.deepEqual([got.lines, got.unreadCount, got.unread.map((item) => item.text)], [3, 3, ["x", "y", "z"]]);
});

test("a log or a history kept beside it is known by its name, whatever its case", () => {
  const cases = [[LOG, true], [LOG.toUpperCase(), true], [LOG + ".bak", false], ["notas.txt", false],
    [kept("2024-03-05 09.07.03"), true], [kept("2024-03-05 09.07.03 (2)").toUpperCase(), true],
    [facts.kept_log.prefix, false], [kept("x") + ".bak", false]];
  for (const [name, expected] of cases) assert.equal(isLog(name), expected, name);
});
