// The machines' names (page/machines.js) under Node: from the paths their
// logs were read from. Run with `node --test`.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");

const { facts, isLog, machineName, machineNames } = require("./page_scripts.js");

const LOG = facts.log_name;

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
  ];
  for (const [path, name] of cases) assert.equal(machineName(path), name, path);
});

test("names alike stay apart, numbered in the order given", () => {
  const cases = [
    [["x/A/" + LOG, "y/A/" + LOG, "z/A (2)/" + LOG, "w/A/" + LOG], ["A", "A (2)", "A (2) (2)", "A (3)"]],
    [["PC01.txt", "b/PC01/" + LOG], ["PC01.txt", "PC01"]],
    [[], []],
  ];
  for (const [paths, names] of cases) assert.deepEqual(machineNames(paths), names, paths.join());
});

test("a log is known by its name, whatever its case", () => {
  const cases = [[LOG, true], [LOG.toUpperCase(), true], [LOG + ".bak", false], ["notas.txt", false]];
  for (const [name, expected] of cases) assert.equal(isLog(name), expected, name);
});
