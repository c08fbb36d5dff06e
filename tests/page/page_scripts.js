// The page's scripts that keep no DOM, loaded into Node as the page loads
// them: first facts.js, made from facts/facts.json by facts/facts.py as the
// joiner makes it (STARTLOG_PYTHON names the Python, python3 else), then the
// rest in page.html's order. Gives StartLog, where they all put themselves.
"use strict";
const { execFileSync } = require("node:child_process");
const path = require("node:path");
const vm = require("node:vm");

const ROOT = path.join(__dirname, "..", "..");
const SCRIPTS = ["dates.js", "runs.js", "read-log.js", "tallies.js", "csv.js", "machines.js", "carried.js", "overview.js"];

vm.runInThisContext(execFileSync(process.env.STARTLOG_PYTHON || "python3",
  ["-c", "import sys, facts; sys.stdout.write(facts.page_script_text())"],
  { cwd: path.join(ROOT, "facts"), encoding: "utf-8" }), { filename: "facts.js" });
for (const script of SCRIPTS) require(path.join(ROOT, "page", script));

module.exports = globalThis.StartLog;
