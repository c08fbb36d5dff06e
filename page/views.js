// The page's views: each a pure function of the page's state and the words
// of its language `t`, giving what its part of the page becomes. page/app.js
// draws a view again when one of its `keys` (the state it reads, and only
// that) changed, and puts what it gives in place: {id: markup} sets an
// element's markup, {id: {property: value}} its properties (hidden,
// textContent, disabled); null leaves everything as it is.
(function (root) {
  "use strict";
  const S = root.StartLog;
  const { xml, fillIn, fillInMarkup, plural, sizeText, wholeNumber } = S.strings;
  const PAGE_ROWS = 31, PRINT_ROWS = 1000, MAX_RUNS = 200, TOP_RUNS = 10;

  // A count as the language writes it, by hand (strings.js); any other
  // number by a formatter made once a language.
  const formats = {};
  const num = (n, t) => (Number.isSafeInteger(n) ? wholeNumber(n, t) :
    (formats[t.locale] || (formats[t.locale] = new Intl.NumberFormat(t.locale))).format(n));
  // "1 día", "2 días": `key` names the words.
  const count = (n, key, t) => fillIn(plural(t[key], n), { n: num(n, t) });
  const say = (t, key, values) => fillIn(t[key], values || {});
  const each = (items, markup) => items.map(markup).join("");
  const cells = (values) => each(values, (value) => `<td>${value}</td>`);
  const options = (values, words, picked) => each(values, (value, i) =>
    `<option value=${value}${value === picked ? " selected" : ""}>${xml(words[i])}</option>`);
  // A table of numbers, named by the heading `label` names.
  const numbers = (t, label, keys, rows) => `<table class=numbers aria-labelledby=${label}><thead><tr>${each(keys, (key) =>
    `<th scope=col>${xml(t[key])}</th>`)}</tr></thead><tbody>${rows.join("")}</tbody></table>`;

  const many = (state) => state.machines.length > 1;
  const allShown = (state) => many(state) && state.machine < 0;
  // The day machine `m`'s logs were read (-1: all of them, the latest):
  // every figure about absence runs up to it.
  const readDayOf = (state, m) => (m < 0 ? state.readAt.day : state.machines[m].readDay);
  const upTo = (state, result, m) => Math.max(result.lastStart.day, readDayOf(state, m));
  // Year 0 is the twelve months up to the day read, where the page opens.
  const spanOf = (state, year) => S.yearSpan(year, upTo(state, state.result, state.machine));
  const { minuteText } = S;
  const weekdayText = (day, t) => t.weekdays[S.weekdayOf(day)];
  // A day by its weekday and date, with the year only if not that of `now`: "vie 11/12".
  const dayWords = (day, now, t) => {
    const date = S.dateText(day);
    return weekdayText(day, t) + " " + (date.slice(6) === S.dateText(now).slice(6) ? date.slice(0, 5) : date);
  };
  const startText = (start, t) => (start ? S.dateText(start.day) + " " + S.timeText(start.second) : t.none);
  // Whose a row is: its own machine's, else the one chosen.
  const machineOf = (state, item) => {
    const m = item.m === undefined ? state.machine : item.m;
    return m < 0 ? "" : state.machines[m].name;
  };
  // With all of several machines, a line number says whose line it is.
  const lineOf = (state, item, line) => (item.m === undefined ? line : machineOf(state, item) + ": " + line);
  // That only so many of `n` are shown, when not all of them are.
  const shownOf = (shown, n, t) => (n > shown ? say(t, "shownOf", { shown: num(shown, t), n: num(n, t) }) : "");
  const runText = (run, t) => (run.n > 1 ? S.dateText(run.from) + " \u2013 " + S.dateText(run.to) :
    S.dateText(run.from)) + ` (${count(run.n, "dayN", t)})`;
  const HOURS = Array.from({ length: 24 }, (_, h) => (h < 10 ? "0" : "") + h);
  const chartTable = (t, title, head, labels, values) => numbers(t, title, [head, "starts"], labels.map((label, i) =>
    `<tr><th scope=row>${xml(label)}</th><td>${num(values[i], t)}</td></tr>`));
  // Of the views of a log with starts: nothing drawn without one.
  const withStarts = (draw) => (state, t) =>
    (state.result && state.result.starts ? draw(state, t, state.result) : null);

  // Machine `m` shown (-1 for all), from the day `focusDay` is nearest; the
  // day table searched afresh, and the state's read day for it.
  function chosen(state, m, focusDay) {
    const { machines, all } = state, result = m < 0 ? all : machines[m].result;
    const readDay = readDayOf(state, m);
    return { machine: m, result, year: 0, search: "", page: 0, spoken: null, allGaps: false,
      found: S.matching(null, machines.length > 1 && m < 0 ? all.rows : result.days.slice().reverse(), ""),
      focusDay: result.starts ? S.dayIn(result.days, S.yearSpan(0, Math.max(result.lastStart.day, readDay)), focusDay) :
        focusDay };
  }

  // What historial.exe had to say about the logs it was given, one a line.
  // A note may have a count `n`; with `why`, the words for what Windows said
  // go in its place; with a limit, it is said as a number, in MiB, as a size
  // in bytes, KB or MB, and as the longest path within it.
  function noteHtml({ key, values, why, n }, t) {
    const limit = values && values.limit;
    return fillInMarkup(plural(why ? t[key].replace("{why}", t[why]) : t[key], n), { ...values, n: num(n, t),
      limit: num(limit, t), mib: num(limit / 1048576, t), size: limit ? sizeText(limit, t) : "",
      longest: num(limit - 1, t) });
  }

  // Of one log: its figures, with its spells up to the day its logs were read.
  function summaryHtml(state, t, result) {
    const now = readDayOf(state, state.machine);
    const summary = [["starts", num(result.starts, t)], ["days", num(result.days.length, t)],
      ["first", startText(result.firstStart, t)], ["last", startText(result.lastStart, t)],
      ["gap", S.spellWords(t, S.longestSpell(result, now), (n) => num(n, t))],
      ["gaps", say(t, "offValue", { n: count(S.daysOff(result, false, now), "dayN", t),
        m: count(S.daysOff(result, true, now), "dayN", t) })],
      ["unreadCount", num(result.unreadCount, t)]];
    return each(summary, ([key, value]) => `<div><dt>${xml(t[key])}</dt><dd data-k=${key}>${xml(value)}</dd></div>`);
  }

  // The views of the first screen, before the grid: what was read and when,
  // and one machine's headline.
  const firstScreen = [
    // Several logs are named by their count, and said of in the plural.
    { keys: "lang status", patch(state, t) {
      const [key, values = {}] = state.status || [];
      return key ? { "read-status": fillInMarkup(plural(t[key], values.logs || 1), { log: S.facts.log_name,
        ...values, name: values.logs ? count(values.logs, "logN", t) : values.name,
        lines: count(values.lines, "lineN", t), done: num(values.done, t) }) } : null;
    } },
    { keys: "lang notes", patch: (state, t) => ({ "log-note": { hidden: !state.notes.length,
      innerHTML: state.notes.map((note) => noteHtml(note, t)).join("<br>") } }) },
    // When the logs were read.
    { keys: "lang readAt", patch: (state, t) =>
      ({ "read-on": { textContent: state.readAt ? S.readWords(t, state.readAt) : "" } }) },
    // One machine, alone or chosen among several: when it last started, said
    // as "today", "yesterday" or its day, how many days it has not started
    // since, if more than one, and when it usually starts first. Read on
    // another day than the browser's `today`, that day is named by its date.
    { keys: "lang machines machine result readAt today", patch(state, t) {
      const result = !allShown(state) && state.result;
      if (!result || !result.starts) return { headline: { textContent: "" } };
      const m = Math.max(0, state.machine), { last, usual } = S.headlineOf(result), now = readDayOf(state, m);
      const isToday = now === state.today, near = isToday ? S.nearDay(last.day, now) : "";
      const when = !isToday && last.day === now ? S.readDayWords(t, now, state.today) :
        (near ? t[near] + ", " : "") + dayWords(last.day, now, t);
      return { headline: { textContent: say(t, "headline", { when, time: minuteText(last.second),
        usual: minuteText(usual), idle: now - last.day > 1 ? count(now - last.day, "idleN", t) : "" }) } };
    } },
  ];

  // The views below the machines: the calendar and the charts, the day's
  // starts, the table of days, the runs without a start, what was not read.
  const details = [
    // The years to choose from; the calendar (its focused day is the app's
    // to set), and the chart of each day's first start with as its text
    // each month's earliest, middle and latest first start.
    { keys: "lang result year machine machines readAt", patch: withStarts((state, t, result) => {
      const span = spanOf(state, state.year), label = state.year || t.last12;
      const years = [0].concat(S.yearsOf(result.days, state.year)), n = (x) => num(x, t);
      return { year: options(years, years.map((year) => year || t.last12), state.year),
        calendar: S.charts.calendarSvg(t, result, span.from, span.to, null, label,
          readDayOf(state, state.machine), n),
        legend: S.charts.legendHtml(t, result.machineCount, n),
        firsts: S.charts.firstStartsSvg(t, label, result, span.from, span.to),
        "firsts-table": numbers(t, "firsts-title", ["month", "dayTable", "earliest", "median", "latest"],
          S.firstStartsByMonth(result.days, span.from, span.to).map((m) => `<tr><th scope=row>` +
            `${xml(t.months[m.month - 1])} ${m.year}</th>${cells([num(m.days, t), S.timeText(m.earliest),
              S.timeText(m.median), S.timeText(m.latest)])}</tr>`)) };
    }) },
    { keys: "lang result spoken machine machines readAt", patch: (state, t) => ({ "day-focus": { textContent:
      state.spoken === null ? "" : S.charts.dayLabel(t, state.result, state.spoken,
        readDayOf(state, state.machine), (n) => num(n, t)) } }) },
    // Every start of the day chosen in the calendar, a line a machine.
    { keys: "lang panel machines machine result", patch: withStarts((state, t) => {
      const day = state.panel;
      if (day === null) return { "day-panel": { hidden: true } };
      const shown = allShown(state) ? state.machines : [state.machines[Math.max(0, state.machine)]];
      return { "day-panel": { hidden: false },
        "day-panel-title": { textContent: say(t, "dayPanel", { date: weekdayText(day, t) + " " + S.dateText(day) }) },
        "panel-rows": each(shown, ({ name, result }) => {
          const times = (result.times.get(day) || []).slice().sort((a, b) => a - b);
          return `<tr><th scope=row class=m>${xml(name)}</th>` +
            cells([num(times.length, t), times.map(S.timeText).join(", ") || "\u2014"]) + "</tr>";
        }) };
    }) },
    { keys: "lang result machine machines readAt", patch: withStarts((state, t, result) => ({
      summary: summaryHtml(state, t, result),
      hours: S.charts.barsSvg(t, t.byHour, result.hours, HOURS, (n) => num(n, t)),
      "hours-table": chartTable(t, "hours-title", "hour", HOURS, result.hours),
      weekdays: S.charts.barsSvg(t, t.byWeekday, result.weekdays, t.weekdays, (n) => num(n, t)),
      "weekdays-table": chartTable(t, "weekdays-title", "weekday", t.weekdays, result.weekdays) })) },
    // One page at a time on screen; on paper the matching days up to a
    // bound, saying how many more there are.
    { keys: "lang found page printing machines machine result", patch: withStarts((state, t) => {
      const rows = state.found.rows, pages = Math.max(1, Math.ceil(rows.length / PAGE_ROWS));
      const onPaper = state.printing, unit = allShown(state) ? "rowN" : "dayN";
      const shown = onPaper ? rows.slice(0, PRINT_ROWS) :
        rows.slice(state.page * PAGE_ROWS, (state.page + 1) * PAGE_ROWS);
      const first = { disabled: state.page === 0 }, last = { disabled: state.page >= pages - 1 };
      return { "day-rows": shown.length ? each(shown, (entry) => `<tr><td data-k=date>${S.dateText(entry.day)}</td>` +
        `<td data-k=weekday>${xml(weekdayText(entry.day, t))}</td><td class=m data-k=machine>` +
        `${xml(machineOf(state, entry))}</td><td data-k=starts>${num(entry.count, t)}</td>` +
        `<td data-k=firstAt>${S.timeText(entry.first)}</td><td data-k=lastAt>${S.timeText(entry.last)}</td></tr>`) :
        `<tr><td colspan=6>${xml(t.noMatch)}</td></tr>`,
      page: { textContent: !onPaper ? say(t, "page", { p: state.page + 1, n: pages, rows: count(rows.length, unit, t) }) :
        rows.length > shown.length ? say(t, "printedOf", { shown: num(shown.length, t), n: count(rows.length, unit, t) }) :
          "" },
      "first-page": first, previous: first, next: last, "last-page": last };
    }) },
    // The search the table is narrowed by, said where it shows on paper too.
    { keys: "lang found result", patch: withStarts((state, t) => ({ filter: { hidden: !state.found.query },
      "filter-text": { textContent: fillIn(t.filter, { q: state.found.query }) } })) },
    // The longest runs alone unless all are asked for, in the order chosen.
    { keys: "lang result range order workdays allGaps", patch: withStarts((state, t, result) => {
      const [fromText, toText] = state.range, from = S.dayFromText(fromText), to = S.dayFromText(toText);
      if (from === null || to === null || from > to) {
        return { "gaps-count": { textContent: fromText || toText ? t.badRange : "" }, "gaps-list": "" };
      }
      const found = S.runsOf(result.days, from, to, state.workdays), runs = found.slice().sort((x, y) => y.n - x.n);
      if (!state.allGaps) runs.length = Math.min(runs.length, TOP_RUNS);
      if (!state.order) runs.sort((x, y) => x.from - y.from);
      return { "all-gaps": { hidden: runs.length === found.length,
        textContent: say(t, "showAll", { n: num(found.length, t) }) },
      "gaps-count": { textContent: say(t, "gapsCount", { n: count(S.daysIn(found), "dayN", t),
        from: S.dateText(from), to: S.dateText(to) }) },
      "gaps-list": each(runs.slice(0, MAX_RUNS), (run) => `<li>${runText(run, t)}</li>`) +
        (runs.length > MAX_RUNS ? `<li>${xml(say(t, "andMore", { n: num(runs.length - MAX_RUNS, t) }))}</li>` : "") };
    }) },
    // What could not be read, and the starts out of order.
    { keys: "lang result machines machine", patch(state, t) {
      if (!state.result) return null;
      const { unread, unreadCount, notes, noteCount } = state.result;
      return { "unread-status": { textContent: unreadCount ? shownOf(unread.length, unreadCount, t) : t.allRead },
        "unread-table": { hidden: !unreadCount },
        "unread-rows": each(unread, (item) => "<tr>" + cells([xml(lineOf(state, item, item.line)),
          `<code>${xml(item.text)}</code>`, xml(t[item.reason])]) + "</tr>"),
        "notes-section": { hidden: !noteCount },
        notes: each(notes.map((note) => say(t, "outOfOrder", { ...note, line: lineOf(state, note, note.line) }))
          .concat(shownOf(notes.length, noteCount, t) || []), (words) => `<li>${xml(words)}</li>`) };
    } },
  ];

  S.views = { firstScreen, details, chosen, PAGE_ROWS, num, count, say, each, cells, options, many, allShown,
    readDayOf, upTo, spanOf, minuteText, weekdayText, dayWords, startText, machineOf };
})(globalThis);
