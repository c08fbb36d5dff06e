// The page's scripts that keep no DOM, loaded into Node as the page loads
// them: first facts.js, the one the build made from facts/facts.json when
// STARTLOG_PAGE_FACTS names it (CTest does), or else one made now by
// facts/facts.py as the joiner makes it (STARTLOG_PYTHON names the Python,
// python3 else); then the rest as page.html lists them, all but app.js, the
// one that draws. Gives StartLog, where they all put themselves.
"use strict";
const { execFileSync } = require("node:child_process");
const path = require("node:path");
const vm = require("node:vm");

const ROOT = path.join(__dirname, "..", "..");
const fs = require("node:fs");
const LISTED = fs.readFileSync(path.join(ROOT, "page", "page.html"), "utf-8").matchAll(/<script src="([\w.-]+)">/g);
const SCRIPTS = Array.from(LISTED, (found) => found[1]).filter((name) => !["facts.js", "app.js"].includes(name));

const FACTS = process.env.STARTLOG_PAGE_FACTS
  ? fs.readFileSync(process.env.STARTLOG_PAGE_FACTS, "utf-8")
  : execFileSync(process.env.STARTLOG_PYTHON || "python3",
    ["-c", "import sys, facts; sys.stdout.write(facts.page_script_text())"],
    { cwd: path.join(ROOT, "facts"), encoding: "utf-8" });
vm.runInThisContext(FACTS, { filename: "facts.js" });
for (const script of SCRIPTS) require(path.join(ROOT, "page", script));

module.exports = globalThis.StartLog;
