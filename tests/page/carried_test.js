// The blocks historial.exe carries in a page (page/carried.js) under Node:
// plain objects stand for the elements, with what the page reads of them.
// Run with `node --test`.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");

const { facts, SELECTOR, bytesOfEscaped, carriedLogs, TEXTS, strings } = require("./page_scripts.js");

const CLASSES = facts.block_classes;
const block = (kind, dataset, textContent = "") =>
  ({ localName: "script", type: "text/plain", className: CLASSES[kind], dataset, textContent });
const AT = "05/03/2024 09:07:03";
const PATH = "C:\\x5cstartlog\\x5cRegistro";
const R1 = "05/03/2024 a las 09:07:03\\x0d\\x0a";
const WINDOW = facts.limits.log_window_bytes;
const logBlocks = (dataset, log = "", name = PATH, read = AT) =>
  [block("log", dataset, log), block("log_name", {}, name), block("log_read", {}, read)];
const leftOut = (reason, n, limit = 1024) => block("left_out", { reason, limit: String(limit) }, String(n));
const named = (reason, name = "D:\\x5cAula\\x5cPC01") => block("left_out_log", { reason }, name);
const folder = (error, name = "D:\\x5cAula") => block("unsearched", { error }, name);
const bytes = (text) => Array.from(text, (ch) => ch.charCodeAt(0));

// The note that says how to see what a page lacks.
const SEE = { key: "seeMissing" };

test("the page finds every kind of block, and only those", () => {
  assert.deepEqual(SELECTOR.split(","), Object.values(CLASSES).map((name) => "." + name));
});

test("an escaped block comes back byte for byte, and a wrong escape says where it is", () => {
  const prefix = facts.escape.escape_prefix;
  const good = [
    ["abc 09:07", bytes("abc 09:07")],
    [`${prefix}0d${prefix}0a`, [13, 10]],
    [`${prefix}3c/script${prefix}3e`, [60, ...bytes("/script"), 62]],
    [`${prefix}ff${prefix}00`, [255, 0]],
    [" ~", [32, 126]],
    ["", []],
  ];
  for (const [text, expected] of good) assert.deepEqual([...bytesOfEscaped(text)], expected, text);
  const bad = [["<", 0], ["a\\x4", 1], ["\\xZZ", 0], ["\\X41", 0], ["ab\\x4G", 2], ["\\", 0], ["\"", 0], ["\\xAB", 0],
    ["\t", 0], ["a\u00e9", 1], ["\x7f", 0], ["'", 0], ["&amp;", 0], [">", 0], ["\\x41\u00e9", 4], ["ab\ud800", 2],
    ["\\x\u00e9a", 0], ["abc\u{1F600}", 3], ["\\x4", 0], ["\\x41\\", 4]];
  for (const [text, at] of bad) assert.throws(() => bytesOfEscaped(text), (error) => error.at === at, text);
});

test("no blocks, no logs: the page waits for logs given by hand", () => {
  assert.equal(carriedLogs([]), null);
});

test("the logs to read, the path to show and the notes, from blocks that keep the rules", () => {
  const name = "C:\\startlog\\Registro", other = "\\\\PC02\\Registro";
  const cases = [
    ["a whole log", logBlocks({ state: "whole" }, R1),
      { given: [[bytes("05/03/2024 a las 09:07:03\r\n"), name, 0]], path: name, notes: [] }],
    ["a whole log with nothing in it", logBlocks({ state: "whole" }), { given: [[[], name, 0]], path: name, notes: [] }],
    ["a tail, with its limit", logBlocks({ state: "tail", limit: String(WINDOW) }, R1),
      { given: [[bytes("05/03/2024 a las 09:07:03\r\n"), name, WINDOW]], path: name,
        notes: [{ key: "tail", values: { name, limit: WINDOW } }, SEE] }],
    ["a tail cut to its share of the page", logBlocks({ state: "tail", limit: "27" }, R1),
      { given: [[bytes("05/03/2024 a las 09:07:03\r\n"), name, 27]], path: name,
        notes: [{ key: "tail", values: { name, limit: 27 } }, SEE] }],
    ["a log missing, then one held", logBlocks({ state: "missing" }).concat(logBlocks({ state: "held" }, "", "\\x5c\\x5cPC02\\x5cRegistro")),
      { given: [], path: name, notes: [{ key: "missing", values: { name } }, { key: "held", values: { name: other } }] }],
    ["a log refused, by Windows error", logBlocks({ state: "refused", error: "5" }),
      { given: [], path: name, notes: [{ key: "refused", why: "whyDeniedLog", values: { name, code: "5" } }] }],
    ["a log refused, in use", logBlocks({ state: "refused", error: "33" }),
      { given: [], path: name, notes: [{ key: "refused", why: "whyInUse", values: { name, code: "33" } }] }],
    ["a log refused, any other error", logBlocks({ state: "refused", error: "4294967295" }),
      { given: [], path: name, notes: [{ key: "refused", why: "whyError", values: { name, code: "4294967295" } }] }],
    ["no disk file", logBlocks({ state: "refused", error: facts.not_a_disk_file }),
      { given: [], path: name, notes: [{ key: "refusedDevice", values: { name } }] }],
    ["folders and logs left out, no log", [folder("5"), folder("59"), leftOut("long", 2, 1024),
      leftOut("size", 1, 268435456), leftOut("unsearched", 3, 16)],
    { given: [], path: null, notes: [
      { key: "unsearched", why: "whyDeniedFolder", values: { name: "D:\\Aula", code: "5" } },
      { key: "unsearched", why: "whyError", values: { name: "D:\\Aula", code: "59" } },
      { key: "leftOutLong", n: 2, values: { limit: 1024 } },
      { key: "leftOutSize", n: 1, values: { limit: 268435456 } },
      { key: "leftOutUnsearched", n: 3, values: { limit: 16 } }, SEE] }],
    ["only folders not searched: nothing to choose", [folder("5"), leftOut("unsearched", 3, 16)],
      { given: [], path: null, notes: [
        { key: "unsearched", why: "whyDeniedFolder", values: { name: "D:\\Aula", code: "5" } },
        { key: "leftOutUnsearched", n: 3, values: { limit: 16 } }] }],
    ["logs left out named, and the rest counted", logBlocks({ state: "whole" }, R1).concat(named("long"),
      named("size", "D:\\x5cAula\\x5cPC02"), named("size", "D:\\x5cAula\\x5cPC03"), leftOut("long", 1),
      leftOut("size", 40, 67108864)),
    { given: [[bytes("05/03/2024 a las 09:07:03\r\n"), name, 0]], path: name, notes: [
      { key: "leftOutLongLog", values: { name: "D:\\Aula\\PC01", limit: 1024 } },
      { key: "leftOutSizeLog", values: { name: "D:\\Aula\\PC02", limit: 67108864 } },
      { key: "leftOutSizeLog", values: { name: "D:\\Aula\\PC03", limit: 67108864 } },
      { key: "leftOutMore", n: 38 }, SEE] }],
  ];
  for (const [what, blocks, expected] of cases) {
    const found = carriedLogs(blocks);
    assert.deepEqual({ given: found.given.map((log) => [[...log.bytes], log.path, log.limit]), path: found.path,
      notes: found.notes }, expected, what);
    assert.ok(found.given.every((log) => log.when === AT), what);
  }
});

// The note is filled in as the page fills it in: the limit as a size.
test("a tail's note says how much of the log's end the page holds, in both languages", () => {
  const note = (limit, lang) => {
    const [{ key, values }] = carriedLogs(logBlocks({ state: "tail", limit: String(limit) }, R1)).notes;
    return strings.fillIn(TEXTS[lang][key], { ...values, size: strings.sizeText(values.limit, TEXTS[lang]) });
  };
  assert.equal(note(2 * 1048576, "es"),
    "El registro C:\\startlog\\Registro pasa de 2 MB: solo se muestra su final, los últimos 2 MB.");
  assert.equal(note(2 * 1048576, "en"),
    "The log C:\\startlog\\Registro is over 2 MB: only its end, the last 2 MB, is shown.");
  // Rounded down to a tenth, so that the size said is never more than is held.
  const sizes = [
    [1, "1 byte", "1 byte"],
    [27, "27 bytes", "27 bytes"],
    [1023, "1023 bytes", "1,023 bytes"],
    [1024, "1 KB", "1 KB"],
    [1996, "1,9 KB", "1.9 KB"],
    [1048575, "1023,9 KB", "1,023.9 KB"],
    [1048576, "1 MB", "1 MB"],
    [2 * 1048576 - 1, "1,9 MB", "1.9 MB"],
    [8388576, "7,9 MB", "7.9 MB"],
    [WINDOW, "64 MB", "64 MB"],
  ];
  for (const [limit, es, en] of sizes) {
    assert.ok(note(limit, "es").includes(` pasa de ${es}: solo se muestra su final, los últimos ${es}.`), `${limit} ${es}`);
    assert.ok(note(limit, "en").includes(` is over ${en}: only its end, the last ${en}, is shown.`), `${limit} ${en}`);
  }
});

test("as many unsearched folders as historial.exe names are all shown, whatever the limit", () => {
  const whole = logBlocks({ state: "whole" }, R1), most = facts.limits.most_unsearched;
  const shown = carriedLogs(whole.concat(Array.from({ length: most }, () => folder("5"))));
  assert.equal(shown.notes.filter((note) => note.key === "unsearched").length, most);
});

test("blocks that break the rules show a note on the damage alone", () => {
  const whole = logBlocks({ state: "whole" }, R1), badPage = { notes: [{ key: "badPage" }] };
  const cases = [
    ["an unknown state", logBlocks({ state: "lost" })],
    ["a tail without its limit", logBlocks({ state: "tail" }, R1)],
    ["a tail whose limit is no number", logBlocks({ state: "tail", limit: "64M" }, R1)],
    ["a limit on a whole log", logBlocks({ state: "whole", limit: String(WINDOW) }, R1)],
    ["an error on a whole log", logBlocks({ state: "whole", error: "5" }, R1)],
    ["a refused log without its error", logBlocks({ state: "refused" })],
    ["an error with a leading zero", logBlocks({ state: "refused", error: "05" })],
    ["an error past 32 bits", logBlocks({ state: "refused", error: "4294967296" })],
    ["bytes under a state that has none", logBlocks({ state: "missing" }, "a")],
    ["no time of reading", logBlocks({ state: "whole" }, R1, PATH, "05/03/2024")],
    ["a damaged name", logBlocks({ state: "whole" }, R1, "C:\\Registro")],
    ["no name", logBlocks({ state: "whole" }, R1, "")],
    ["data on the name", [whole[0], block("log_name", { x: "1" }, PATH), whole[2]]],
    ["not a script", [{ ...whole[0], localName: "div" }, whole[1], whole[2]]],
    ["a script that would run", [{ ...whole[0], type: "text/javascript" }, whole[1], whole[2]]],
    ["the log block alone", [whole[0]]],
    ["a second log without its name", whole.concat([whole[0]])],
    ["a log after what was left out", [leftOut("size", 1)].concat(whole)],
    ["a folder after what was left out", whole.concat([leftOut("size", 1), folder("5")])],
    ["a log named after the counts", whole.concat([leftOut("size", 1), named("size")])],
    ["a folder after a log named", whole.concat([named("size"), folder("5"), leftOut("size", 1)])],
    ["a log named without its count", whole.concat([named("size"), leftOut("long", 1)])],
    ["more logs named than counted", whole.concat([named("size"), named("size"), leftOut("size", 1)])],
    ["a folder named as a log", whole.concat([named("unsearched"), leftOut("unsearched", 1)])],
    ["a log named without a reason", whole.concat([block("left_out_log", {}, "D:\\x5cAula"), leftOut("size", 1)])],
    ["a log named without a name", whole.concat([named("size", ""), leftOut("size", 1)])],
    ["a log named with a damaged name", whole.concat([named("size", "D:\\Aula"), leftOut("size", 1)])],
    ["more logs named than historial.exe names", whole.concat(Array.from({ length: facts.limits.most_left_out_named + 1 },
      () => named("size")), [leftOut("size", 100)])],
    ["a folder without its error", whole.concat([block("unsearched", {}, "D:\\x5cAula")])],
    ["a folder's error that is no number", whole.concat([folder("5a")])],
    ["a folder without a name", whole.concat([folder("5", "")])],
    ["more folders than historial.exe names",
      whole.concat(Array.from({ length: facts.limits.most_unsearched + 1 }, () => folder("5")))],
    ["an unknown reason", whole.concat([leftOut("many", 3)])],
    ["a reason twice", whole.concat([leftOut("size", 3), leftOut("size", 2)])],
    ["reasons out of order", whole.concat([leftOut("size", 3), leftOut("long", 2)])],
    ["a reason no longer given", whole.concat([leftOut("most", 3)])],
    ["a count without its reason", whole.concat([block("left_out", { limit: "100" }, "7")])],
    ["a count without its limit", whole.concat([block("left_out", { reason: "size" }, "7")])],
    ["a limit that is no number", whole.concat([leftOut("size", 3, "x")])],
    ["a count of none", whole.concat([leftOut("size", 0)])],
    ["a count with a leading zero", whole.concat([leftOut("size", "07")])],
    ["a count that is no number", whole.concat([leftOut("size", "x")])],
  ];
  for (const [what, blocks] of cases) assert.deepEqual(carriedLogs(blocks), badPage, what);
  assert.deepEqual(carriedLogs(logBlocks({ state: "whole" }, "05/03<")), { notes: [{ key: "badChar", values: { at: 5 } }] });
});

// The notes filled in as the page fills them in: a limit as the longest path
// or in MiB, a count said of one or more.
test("each log left out is named with why, the rest counted, and the way to see them said", () => {
  const blocks = logBlocks({ state: "whole" }, R1).concat(named("long"), named("size", "D:\\x5cAula\\x5cPC02"),
    leftOut("long", 1), leftOut("size", 2, 67108864));
  const lines = (lang) => carriedLogs(blocks).notes.map(({ key, n, values = {} }) =>
    strings.fillIn(strings.plural(TEXTS[lang][key], n), { ...values, n, mib: values.limit / 1048576,
      longest: values.limit - 1 }));
  assert.deepEqual(lines("es"), [
    "Se dejó fuera D:\\Aula\\PC01: su ruta es demasiado larga para este programa (más de 1023 caracteres).",
    "Se dejó fuera D:\\Aula\\PC02: con él la página pasaría de su tamaño máximo, 64 MiB.",
    "Se dejó fuera 1 registro más por lo mismo.",
    "Para verlo todo, elija en esta misma página los registros o su carpeta («Abrir otro registro»): " +
      "la página los lee enteros, sin estos límites.",
  ]);
  assert.deepEqual(lines("en"), [
    "D:\\Aula\\PC01 was left out: its path is too long for this program (over 1023 characters).",
    "D:\\Aula\\PC02 was left out: with it the page would go over its size limit, 64 MiB.",
    "1 more log was left out for the same reason.",
    "To see it all, choose the logs or their folder in this very page (“Open another log”): " +
      "it reads them whole, without these limits.",
  ]);
});
