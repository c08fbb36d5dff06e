// The page's charts (page/charts.js) under Node, as the markup they give:
// the calendar's levels by starts and by machines, the days to come, the
// first-start chart's hours and marks, and numbers in the language's format.
// Run with `node --test`.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");

const StartLog = require("./page_scripts.js");
const { daysFromCivil, mergedResults, charts, TEXTS } = StartLog;

const day = (d, m, y) => daysFromCivil(y, m, d);
const at = (h, m) => h * 3600 + m * 60;
const es = TEXTS.es, en = TEXTS.en;
const num = (lang) => (n) => new Intl.NumberFormat(TEXTS[lang].locale).format(n);
// Each calendar cell's attributes, by its day number.
const cellsOf = (svg) => new Map(Array.from(svg.matchAll(/<rect ([^>]*data-day=(\d+)[^>]*)>/g),
  ([, attributes, d]) => [+d, Object.fromEntries(Array.from(attributes.matchAll(/([\w-]+)=(?:"([^"]*)"|([^\s"]+))/g),
    ([, name, quoted, bare]) => [name, quoted === undefined ? bare : quoted]))]));
const labelOf = (svg, d) => svg.match(new RegExp(`data-day=${d} [^>]*aria-label="([^"]*)"`))[1];
const result = (days) => ({ days: days.map(([d, count, first]) => ({ day: d, count, first, last: first })),
  lastStart: { day: days[days.length - 1][0] } });

// A machine's days with a start, each at its first start.
const machine = (...days) => result(days.map(([d, first]) => [d, 1, first]));
const MACHINES = mergedResults([
  machine([day(2, 3, 2026), at(8, 0)], [day(3, 3, 2026), at(7, 0)]),
  machine([day(2, 3, 2026), at(9, 0)]),
  machine([day(2, 3, 2026), at(8, 30)], [day(3, 3, 2026), at(8, 0)], [day(4, 3, 2026), at(8, 10)]),
  machine([day(2, 3, 2026), at(8, 20)]),
].map((r) => ({ ...r, hours: [], weekdays: [], unread: [], notes: [], lines: 0, starts: 1, unreadCount: 0,
  noteCount: 0, firstStart: null })));

test("with all machines a day's level counts the machines missing of those that ever started, and says so", () => {
  const from = day(1, 3, 2026), to = day(31, 3, 2026), today = day(4, 3, 2026);
  // Four machines, or five of which one never started: it is missing no day.
  for (const fleet of [MACHINES, { ...MACHINES, machineCount: 5, started: 4 }]) {
    const svg = charts.calendarSvg(es, fleet, from, to, today, "2026", today, num("es"));
    const cases = [[day(1, 3, 2026), "0", "l0", "0 de 4 equipos; faltan 4"], [day(2, 3, 2026), "4", "l4", "los 4 equipos"],
      [day(3, 3, 2026), "2", "l2", "2 de 4 equipos; faltan 2"], [day(4, 3, 2026), "1", "l1", "1 de 4 equipos; faltan 3"]];
    for (const [d, k, level, said] of cases) {
      const cell = cellsOf(svg).get(d);
      assert.equal(cell["data-machines"], k, String(d));
      assert.ok(cell.class.split(" ").includes(level), `${d}: ${cell.class}`);
      assert.equal(labelOf(svg, d), `0${d - day(1, 3, 2026) + 1}/03/2026: ${said}`);
    }
  }
  const cases = [[day(3, 3, 2026), "03/03/2026: 2 of 4 machines; 2 missing"], [day(2, 3, 2026), "02/03/2026: all 4 machines"],
    [day(4, 3, 2026), "04/03/2026: 1 of 4 machines; 3 missing"]];
  for (const [d, said] of cases) assert.equal(charts.dayLabel(en, MACHINES, d, today, num("en")), said);
  // One missing of thirty: "falta", not "faltan".
  const thirty = { ...MACHINES, machineCount: 30,
    machineDays: [{ day: day(2, 3, 2026), firsts: Array(29).fill(at(8, 0)) }] };
  assert.equal(charts.dayLabel(es, thirty, day(2, 3, 2026), today, num("es")), "02/03/2026: 29 de 30 equipos; falta 1");
});

test("days after today are blank and say nothing of starts; today is outlined; months are groups", () => {
  const one = result([[day(2, 3, 2026), 3, at(8, 0)]]), from = day(1, 2, 2026), to = day(31, 3, 2026);
  for (const [what, r, of] of [["one machine", one, undefined], ["all machines", MACHINES, 4]]) {
    const svg = charts.calendarSvg(es, r, from, to, from, "2026", day(4, 3, 2026), num("es")), cells = cellsOf(svg);
    assert.equal(cells.size, to - from + 1, what);
    const future = [...cells].filter(([, cell]) => cell.class.includes("future")).map(([d]) => d);
    assert.deepEqual(future, Array.from({ length: 27 }, (_, i) => day(5, 3, 2026) + i), what);
    for (const d of future) {
      assert.equal(labelOf(svg, d), StartLog.dateText(d), what);
      assert.ok(!/ l\d/.test(cells.get(d).class) && !("data-machines" in cells.get(d)), what);
    }
    assert.deepEqual([...cells].filter(([, cell]) => cell.class.includes("today")).map(([d]) => d), [day(4, 3, 2026)]);
    assert.deepEqual(Array.from(svg.matchAll(/data-month=([\d-]+)/g), (m) => m[1]), ["2026-02", "2026-03"], what);
    assert.equal(!!of, "data-machines" in cells.get(from), what);
  }
  // A start on a day ahead of the browser's clock still shows.
  const svg = charts.calendarSvg(es, one, from, to, from, "2026", day(1, 3, 2026), num("es"));
  assert.match(cellsOf(svg).get(day(2, 3, 2026)).class, /l3/);
});

test("the month labels carry the year at January and at the first month", () => {
  const svg = charts.calendarSvg(en, result([[day(5, 1, 2026), 1, at(8, 0)]]), day(1, 11, 2025), day(31, 10, 2026),
    day(1, 11, 2025), "last", day(31, 12, 2026), num("en"));
  assert.deepEqual(Array.from(svg.matchAll(/<text [^>]*>([^<]*)<\/text>/g), (m) => m[1]).slice(0, 4),
    ["Nov 2025", "Dec", "Jan 2026", "Feb"]);
});

test("the legend says what the levels count, in each mode", () => {
  const keys = (html) => Array.from(html.matchAll(/<\/svg> ([^<]*)<\/span>/g), (m) => m[1]);
  const cases = [
    ["starts", undefined, "es", ["0", "1", "2", "3–4", "5+"]],
    // In machines missing, from none to all of them.
    ["thirty machines", 30, "es", ["0", "1–2", "3–5", "6–29", "30"]],
    ["two machines", 2, "en", ["0", "1", "2"]],
    ["twenty thousand machines", 20000, "es", ["0", "1–1333", "1334–3333", "3334–19.999", "20.000"]],
  ];
  for (const [what, of, lang, expected] of cases) {
    const html = charts.legendHtml(TEXTS[lang], of, num(lang));
    assert.deepEqual(keys(html), expected, what);
    assert.ok(html.startsWith(`<span>${of ? TEXTS[lang].legendMachines.replace("{n}", num(lang)(of)) : TEXTS[lang].legend}`));
  }
});

test("the first-start chart fits its hours to the starts drawn", () => {
  const early = Array.from({ length: 120 }, (_, i) => [day(1, 1, 2025) + i, 1, at(8, i % 40)]);
  const cases = [
    ["a morning", [[day(6, 1, 2025), 1, at(7, 55)], [day(7, 1, 2025), 1, at(9, 30)]], 420, 600, 0],
    ["to midnight", [[day(6, 1, 2025), 1, at(8, 0)], [day(7, 1, 2025), 1, 86399]], 480, 1440, 0],
    ["a stray at three among many", [...early, [day(2, 5, 2025), 1, at(3, 0)]], 480, 540, 1],
  ];
  for (const [what, days, from, to, out] of cases) {
    const svg = charts.firstStartsSvg(es, "2025", result(days), day(1, 1, 2025), day(31, 12, 2025));
    assert.deepEqual(svg.match(/data-from=(\d+) data-to=(\d+)/).slice(1).map(Number), [from, to], what);
    const titles = Array.from(svg.matchAll(/<rect class="mark[^"]*"[^>]*tabindex=(-?\d)><title>([^<]*)</g));
    assert.equal(titles.length, days.length, what);
    assert.deepEqual(titles.map((m) => m[1]).filter((t) => t === "0"), ["0"], "one Tab stop");
    assert.match(titles[0][2], /^\d\d\/\d\d\/2025 \d\d:\d\d$/);
    assert.equal((svg.match(/class="mark out"/g) || []).length, out, what);
    assert.equal((svg.match(/<line class=median /g) || []).length, 1, what);
  }
});

test("with several machines a day's mark is the middle of their first starts, with a bar to the earliest and latest", () => {
  const svg = charts.firstStartsSvg(en, "2026", MACHINES, day(1, 3, 2026), day(31, 3, 2026));
  assert.deepEqual(Array.from(svg.matchAll(/<title>(\d\d\/03\/2026 [\d:]+)</g), (m) => m[1]),
    ["02/03/2026 08:20", "03/03/2026 07:00", "04/03/2026 08:10"]);
  assert.deepEqual(svg.match(/data-from=(\d+) data-to=(\d+)/).slice(1).map(Number), [420, 540]);
  assert.equal((svg.match(/class=spread/g) || []).length, 3);
});

test("the bars' numbers are in the language's format", () => {
  for (const [lang, shown] of [["es", "14.536"], ["en", "14,536"]]) {
    const svg = charts.barsSvg(TEXTS[lang], "t", [14536, 2], ["a", "b"], num(lang));
    assert.ok(svg.includes(`>${shown}</text>`) && svg.includes(`<title>a: ${shown}</title>`), lang);
    assert.match(svg, new RegExp(`aria-label="t[^"]*\\(${shown}\\)`), lang);
  }
});

test("the last week is named over the first-start chart, and no attribute swallows a tag's closing slash", () => {
  const days = Array.from({ length: 20 }, (_, i) => [day(1, 3, 2026) + i, 1, at(8, i)]);
  const svgs = [charts.firstStartsSvg(es, "2026", result(days), day(1, 1, 2026), day(31, 12, 2026)),
    charts.firstStartsSvg(en, "2026", MACHINES, day(1, 3, 2026), day(31, 3, 2026)),
    charts.calendarSvg(es, result(days), day(1, 1, 2026), day(31, 12, 2026), day(5, 3, 2026), "2026", day(20, 3, 2026),
      num("es")), charts.barsSvg(es, "t", [3, 0, 1], ["a", "b", "c"], num("es"))];
  assert.match(svgs[0], /<rect class=week [^>]*height="[\d.]+"\/><text [^>]*>Última semana<\/text>/);
  assert.match(svgs[1], />Last week<\/text>/);
  // Unquoted, a value runs on into "/>": the browser reads height "216/".
  for (const svg of svgs) assert.doesNotMatch(svg, /=[^\s"'>=]+\/>/);
});
