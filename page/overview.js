// What the first screen says before anything else: of one machine, when it
// last started and when it usually starts first; of several, each one's
// first start on each of the last days (page/office.js says which did not
// start, and in what order they come).
(function (root) {
  "use strict";
  const { daysBetween } = root.StartLog;
  // The grid's days, today last; the days with a start a usual first start is taken from.
  const GRID_DAYS = 14, USUAL_DAYS = 30;

  // The middle of `values`, the lower of the two middle ones for an even
  // count (as each month's median of the first starts); null of none.
  const median = (values) => (values.length ? root.StartLog.middleOf(values.slice().sort((a, b) => a - b)) : null);

  // Of one log: its last start, and its usual first start (the median of the
  // first starts of its last USUAL_DAYS days with a start), or nulls.
  const headlineOf = (result) =>
    ({ last: result.lastStart, usual: median(result.days.slice(-USUAL_DAYS).map((entry) => entry.first)) });

  // "today" or "yesterday" for a day that is one of them, else "".
  const nearDay = (day, today) => ["today", "yesterday"][today - day] || "";

  // Of a log's days, the first start (second of the day) of each of the
  // GRID_DAYS days up to `today`, the day the logs were read, or null.
  function gridOf(result, today) {
    const from = today - GRID_DAYS + 1, firsts = new Array(GRID_DAYS).fill(null);
    for (const entry of daysBetween(result.days, from, today)) firsts[entry.day - from] = entry.first;
    return firsts;
  }

  // When the logs were read, {day, second}, of its DD/MM/YYYY HH:MM:SS.
  function readMoment(when) {
    const [date, time] = when.split(" "), [h, m, s] = time.split(":");
    return { day: root.StartLog.dayFromText(date), second: h * 3600 + m * 60 + +s };
  }

  // The words the page names the read day by, in `t` the page's words: "hoy"
  // when it is the browser's today, else its date, "el 14/12"; an old page
  // opened again never says "today" of its day.
  const readDayWords = (t, readDay, browserToday) => (readDay === browserToday ? t.today :
    root.StartLog.strings.fillIn(t.onDay, { date: root.StartLog.dateText(readDay).slice(0, 5) }));

  // "Leído el 14/12/2026 a las 09:12": when the logs were read.
  const readWords = (t, moment) => root.StartLog.strings.fillIn(t.readOn,
    { date: root.StartLog.dateText(moment.day), time: root.StartLog.timeText(moment.second).slice(0, 5) });

  // A spell without a start in words, one still going on said so; `num` writes a number.
  function spellWords(t, spell, num) {
    const { fillIn, plural } = root.StartLog.strings, { dateText } = root.StartLog;
    if (!spell) return t.none;
    return fillIn(plural(spell.open ? t.openSpell : t.gapValue, spell.length),
      { n: num(spell.length), from: dateText(spell.from), to: dateText(spell.to) });
  }

  Object.assign(root.StartLog, { GRID_DAYS, median, headlineOf, nearDay, gridOf, readMoment, readDayWords, readWords,
    spellWords });
})(globalThis);
