// The page itself: takes the log from the file input, a drop or the copy of
// the page that historial.exe wrote with the log in it, reads it with
// StartLog.logReader and shows what it found.
(function () {
  "use strict";
  const { LOG_NAME, logReader, bytesOfEscaped, logPathBeside, dateText, isoDateText, timeText, dayFromText, daysFromCivil,
    civilFromDays, weekdayOf, firstIndexFrom, daysWithoutStart, dateTexts, mergedResults, firstStartsByMonth, TEXTS } = window.StartLog;
  const { xml, fillIn, fillInMarkup } = window.StartLog.strings;
  const { levelPatternsSvg, legendHtml, calendarSvg, barsSvg, firstStartsSvg } = window.StartLog.charts;
  // A file is read PIECE bytes at a time, so that a large one is never held whole.
  const PAGE_ROWS = 31, PRINT_ROWS = 1000, MAX_RUNS = 200, PIECE = 1 << 22, SEARCH_PAUSE = 300;
  const byId = (id) => document.getElementById(id);
  // `when` and `notes` belong to logs that historial.exe put in the page.
  // `status` is what read-status says, said again in the other language.
  // `machines` holds each log read, {name, result}; `machine` is the one
  // shown, or -1 for all of them, whose result is `all`.
  const state = { lang: "", result: null, name: "", when: "", notes: [], status: null, year: 0, focusDay: 0, query: "",
    found: null, page: 0, printing: false, machines: [], machine: -1, all: null };
  // How many reads were started: only the latest may show what it found.
  let reads = 0, searchTimer = 0;
  // The words of state.lang; set with it, by setLanguage alone.
  let texts = null;
  // What the tests and the bench watch and call from outside, as
  // StartLogProbe; the page itself never reads it back.
  const probe = { lastFile: null, lastShowMs: 0, shownAtMs: 0, shownCount: 0, searches: 0, state };

  function languageOfBrowser() {
    const first = (navigator.languages && navigator.languages[0]) || navigator.language || "";
    return /^es/i.test(first) ? "es" : "en";
  }

  // Kept where the browser lets a page keep it: a page from disk may be
  // refused storage, and asking may throw.
  function storedLanguage(lang) {
    try {
      if (lang) localStorage.setItem("startlog.lang", lang);
      return localStorage.getItem("startlog.lang");
    } catch {
      return null;
    }
  }

  function setLanguage(lang) {
    state.lang = lang;
    texts = TEXTS[lang];
  }

  const say = (key, values) => fillIn(texts[key], values || {});
  const sayInto = (id, key, values) => { byId(id).innerHTML = fillInMarkup(texts[key], values || {}); };
  const num = (n) => new Intl.NumberFormat(texts.locale).format(n);
  // "1 día", "2 días": `key` names the word's [one, many].
  const count = (n, key) => num(n) + " " + texts[key][n === 1 ? 0 : 1];
  // Year 0 is the twelve months up to the last start's, where the page opens.
  // A month and 31 days on from the first of a month is always in the next one.
  function yearSpan(year) {
    if (year) return { from: daysFromCivil(year, 1, 1), to: daysFromCivil(year + 1, 1, 1) - 1, text: year };
    const { year: y, month } = civilFromDays(state.result.lastStart.day), from = daysFromCivil(y - 1, month, 1) + 31;
    const to = daysFromCivil(y + (month > 11), month % 12 + 1, 1) - 1;
    return { from: from - civilFromDays(from).day + 1, to, text: texts.last12 };
  }
  const cellOf = (event) => event.target.closest && event.target.closest(".day");

  function applyTexts() {
    document.documentElement.lang = state.lang;
    document.title = texts.title;
    document.querySelectorAll("[data-t]").forEach((el) => { el.textContent = texts[el.dataset.t]; });
    document.querySelectorAll("[data-t-label]").forEach((el) => el.setAttribute("aria-label", texts[el.dataset.tLabel]));
    byId("language").lang = state.lang === "es" ? "en" : "es";
  }

  function switchLanguage() {
    setLanguage(state.lang === "es" ? "en" : "es");
    storedLanguage(state.lang);
    applyTexts();
    showStatus();
    if (state.result) showResult();
    showNotes();
    byId("copy-status").textContent = "";
  }

  function copyPath() {
    const field = byId("log-path"), status = byId("copy-status");
    const byCommand = () => {
      field.select();
      status.textContent = say(document.execCommand("copy") ? "copied" : "copyFailed");
    };
    if (!navigator.clipboard) return byCommand();
    navigator.clipboard.writeText(field.value).then(() => { status.textContent = say("copied"); }, byCommand);
  }

  const afterDrawing = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));

  function setStatus(key, values) {
    state.status = [key, values];
    showStatus();
  }

  function showStatus() {
    const [key, values] = state.status || [];
    if (key) sayInto("read-status", key, values && values.logs ? { ...values, name: count(values.logs, "logN") } : values);
  }

  // Gives what the file holds, or null once a later read has started.
  async function readInPieces(file, read) {
    const reader = logReader();
    for (let at = 0; ; at += PIECE) {
      const piece = new Uint8Array(await file.slice(at, at + PIECE).arrayBuffer()), last = at + PIECE >= file.size;
      if (read !== reads) return null;
      const result = reader.read(piece, last);
      if (last) return result;
    }
  }

  async function readAll(given, read) {
    const results = [];
    for (const { file, path } of given) {
      probe.lastFile = file;
      const result = await readInPieces(file, read).catch((error) => Promise.reject(Object.assign(error, { file: path })));
      if (!result) return null;
      results.push(result);
    }
    return results;
  }

  // A log is named by the folder that holds it, or if it has another name
  // than the log's (a copy from one machine of many), by that name. Every
  // machine's install folder is called startlog, so a log read from it over
  // the network (\\PC01\C$\Program Files (x86)\startlog\) is named by its
  // host instead, in the \\?\UNC\ form as well.
  const INSTALL_FOLDER = "startlog";
  const UNC_HOST = /^[\\/]{2}(?:[?.][\\/]UNC[\\/])?([^\\/?.][^\\/]*)[\\/]/i;
  function machineName(path) {
    const parts = path.split(/[\\/]/).filter(Boolean), name = parts.pop() || path;
    if (name.toLowerCase() !== LOG_NAME.toLowerCase() || !parts.length) return name;
    const folder = parts.pop(), host = UNC_HOST.exec(path);
    return host && folder.toLowerCase() === INSTALL_FOLDER ? host[1] : folder;
  }

  // Resolves once everything is drawn; the bench times exactly this. Each log
  // given is {file, path}: from historial.exe with its full path, when it was
  // read and maybe notes; given by hand with its name or the path within the
  // folder chosen. What was shown goes as soon as another read starts, so
  // nothing is ever shown under another name.
  function showFiles(given, from) {
    const started = performance.now(), read = ++reads, taken = new Set();
    // Several logs are named by their count, said again in each language.
    Object.assign(state, { name: given[0].path, logs: given.length > 1 ? given.length : 0, when: "", notes: [], result: null,
      machines: [] }, from);
    byId("results").hidden = true;
    showNotes();
    setStatus("reading", { name: state.name, logs: state.logs });
    return readAll(given, read).then((results) => {
      if (read !== reads || !results) return;
      state.machines = results.map((result, i) => {
        const base = machineName(given[i].path);
        let name = base;
        for (let n = 2; taken.has(name); n++) name = `${base} (${n})`;
        taken.add(name);
        return { name, result };
      });
      state.all = results.length > 1 ? mergedResults(results) : results[0];
      state.machine = -1;
      state.result = state.all;
      startAtNewest();
      showResult();
      return afterDrawing().then(() => {
        // Also from the page's start: for the log carried in it, all the wait.
        probe.shownAtMs = performance.now();
        probe.lastShowMs = probe.shownAtMs - started;
        probe.shownCount++;
      });
    }, (error) => {
      if (read === reads) setStatus("readFailed", { name: error.file || state.name, error: error.message || String(error) });
    });
  }

  const showFile = (file, from) => showFiles([{ file, path: file.name }], from);
  const isLog = (name) => name.toLowerCase() === LOG_NAME.toLowerCase();

  // Every log under what was chosen, in the order of their paths; none, said so.
  function showGiven(given) {
    if (given.length) return showFiles(given.sort((a, b) => (a.path < b.path ? -1 : a.path > b.path)));
    reads++;
    Object.assign(state, { notes: [], result: null, machines: [] });
    byId("results").hidden = true;
    showNotes();
    setStatus("noLogs");
    return Promise.resolve();
  }

  function startAtNewest() {
    const result = state.result, newest = result.lastStart ? result.lastStart.day : daysFromCivil(2000, 1, 1);
    Object.assign(state, { year: 0, focusDay: newest, query: "", found: null, page: 0 });
    byId("search").value = "";
    byId("gaps-from").value = result.firstStart ? dateText(result.firstStart.day) : "";
    byId("gaps-to").value = result.lastStart ? dateText(result.lastStart.day) : "";
  }

  const many = () => state.machines.length > 1;

  // A file without a start shows only what could not be read in it, if anything.
  function showResult() {
    const result = state.result, all = state.all, lines = count(all.lines, "lineN");
    const key = !all.starts ? "noStart" : (state.when ? "readAt" : "read") + (many() ? "Many" : "");
    setStatus(key, { name: state.name, logs: state.logs, when: state.when, lines });
    byId("results").classList.toggle("none", !result.starts);
    byId("results").classList.toggle("many", many());
    byId("results").classList.toggle("all", many() && state.machine < 0);
    byId("results").hidden = !all.starts && !all.unreadCount;
    showMachines(true);
    if (result.starts) [showSummary, showYears, showCalendar, showCharts, showDayTable, showGaps].forEach((show) => show());
    showUnread();
    showOutOfOrder();
  }

  // One row a machine, its name there to edit; and which of them the rest
  // shows. A name just edited leaves the table as it is, and the focus in it.
  function showMachines(table) {
    byId("machine").innerHTML = [say("allMachines", { n: state.machines.length })].concat(state.machines.map((m) => m.name))
      .map((name, i) => `<option value="${i - 1}"${i - 1 === state.machine ? " selected" : ""}>${xml(name)}</option>`).join("");
    if (table) byId("machine-table").innerHTML = `<thead><tr>${["machine", "starts", "days", "first", "last", "gaps", "unreadCount"]
      .map((key) => `<th scope="col">${xml(texts[key])}</th>`).join("")}</tr></thead><tbody>${state.machines.map(({ name, result }, i) =>
      `<tr><th scope="row"><input data-m="${i}" value="${xml(name)}" aria-label="${xml(texts.machine)}" size="12"></th>` +
      summaryOf(result).filter(([key]) => key !== "gap").map(([, value]) => `<td>${xml(value)}</td>`).join("") + "</tr>").join("")}</tbody>`;
  }

  function chooseMachine(m) {
    state.machine = m;
    state.result = m < 0 ? state.all : state.machines[m].result;
    Object.assign(state, { year: 0, query: "", found: null, page: 0 });
    byId("search").value = "";
    showResult();
  }

  function renameMachine(input) {
    const machine = state.machines[+input.dataset.m];
    input.value = machine.name = input.value.trim() || machine.name;
    showMachines(false);
    if (state.result.starts) showDayTable();
    showUnread();
    showOutOfOrder();
  }

  const startText = (start) => (start ? dateText(start.day) + " " + timeText(start.second) : texts.none);

  function gapText(gap) {
    if (!gap) return texts.none;
    if (gap.length === 1) return say("gapOne", { from: dateText(gap.from) });
    return say("gapValue", { n: num(gap.length), from: dateText(gap.from), to: dateText(gap.to) });
  }

  const summaryOf = (result) => [["starts", num(result.starts)], ["days", num(result.days.length)], ["first", startText(result.firstStart)],
    ["last", startText(result.lastStart)], ["gap", gapText(result.longestGap)],
    ["gaps", result.starts ? say("offValue", { n: count(daysOff(result, false), "dayN"), m: count(daysOff(result, true), "dayN") }) : texts.none],
    ["unreadCount", num(result.unreadCount)]];

  function showSummary() {
    byId("summary").innerHTML = summaryOf(state.result).map(([key, value]) => `<div><dt>${xml(texts[key])}</dt><dd data-k="${key}">${xml(value)}</dd></div>`).join("");
  }

  function yearsOf(days) {
    const years = [];
    days.forEach((entry) => {
      const year = civilFromDays(entry.day).year;
      if (years[years.length - 1] !== year) years.push(year);
    });
    return years.length ? years : [state.year];
  }

  function showYears() {
    byId("year").innerHTML = [0].concat(yearsOf(state.result.days)).map((year) =>
      `<option value="${year}"${year === state.year ? " selected" : ""}>${year || xml(texts.last12)}</option>`).join("");
  }

  function showCalendar() {
    const span = yearSpan(state.year), days = state.result.days;
    if (state.focusDay < span.from || state.focusDay > span.to) {
      const i = firstIndexFrom(days, span.from);
      state.focusDay = i < days.length && days[i].day <= span.to ? days[i].day : span.from;
    }
    byId("calendar").innerHTML = calendarSvg(texts, days, span.from, span.to, state.focusDay, span.text);
    byId("day-focus").textContent = "";
    showFirstStarts(span);
  }

  // The chart, and as its text each month's earliest, middle and latest first start.
  function showFirstStarts(span) {
    const days = state.result.days, months = firstStartsByMonth(days, span.from, span.to);
    byId("firsts").innerHTML = firstStartsSvg(say("firstsLabel", { year: span.text }), days, span.from, span.to, texts.months);
    byId("firsts-table").innerHTML = `<table class="numbers"><thead><tr>${["month", "dayTable", "earliest", "median", "latest"]
      .map((key) => `<th scope="col">${xml(texts[key])}</th>`).join("")}</tr></thead><tbody>${months.map((m) =>
      `<tr><th scope="row">${xml(texts.months[m.month - 1])} ${m.year}</th><td>${num(m.days)}</td><td>${timeText(m.earliest)}</td>` +
      `<td>${timeText(m.median)}</td><td>${timeText(m.latest)}</td></tr>`).join("")}</tbody></table>`;
  }

  // Weeks are columns: up and down move a day, left and right a week.
  const MOVES = { ArrowUp: -1, ArrowDown: 1, ArrowLeft: -7, ArrowRight: 7 };

  function onCalendarKey(event) {
    const cell = cellOf(event);
    if (!cell) return;
    const day = +cell.dataset.day, span = yearSpan(state.year);
    if (event.key === "Enter" || event.key === " ") {
      event.preventDefault();
      return findDay(day);
    }
    const next = event.key in MOVES ? day + MOVES[event.key] : event.key === "Home" ? span.from : event.key === "End" ? span.to : null;
    if (next === null) return;
    event.preventDefault();
    focusDay(Math.min(span.to, Math.max(span.from, next)));
  }

  function focusDay(day) {
    const old = byId("calendar").querySelector('[tabindex="0"]'), cell = byId("calendar").querySelector(`[data-day="${day}"]`);
    if (old) old.setAttribute("tabindex", "-1");
    cell.setAttribute("tabindex", "0");
    cell.focus();
    state.focusDay = day;
  }

  function findDay(day) {
    byId("search").value = state.query = dateText(day);
    state.page = 0;
    showDayTable();
  }

  function onCalendarFocus(event) {
    const cell = cellOf(event);
    if (cell) byId("day-focus").textContent = cell.getAttribute("aria-label");
  }

  function onCalendarClick(event) {
    const cell = cellOf(event);
    if (!cell) return;
    focusDay(+cell.dataset.day);
    findDay(+cell.dataset.day);
  }

  const HOURS = Array.from({ length: 24 }, (_, h) => (h < 10 ? "0" : "") + h);

  function chartTable(head, labels, values) {
    const rows = labels.map((label, i) => `<tr><th scope="row">${xml(label)}</th><td>${num(values[i])}</td></tr>`).join("");
    return `<table class="numbers"><thead><tr><th scope="col">${xml(head)}</th><th scope="col">${xml(texts.starts)}</th></tr></thead><tbody>${rows}</tbody></table>`;
  }

  function showCharts() {
    const result = state.result;
    byId("hours").innerHTML = barsSvg(texts, texts.byHour, result.hours, HOURS);
    byId("hours-table").innerHTML = chartTable(texts.hour, HOURS, result.hours);
    byId("weekdays").innerHTML = barsSvg(texts, texts.byWeekday, result.weekdays, texts.weekdays);
    byId("weekdays-table").innerHTML = chartTable(texts.weekday, texts.weekdays, result.weekdays);
  }

  // A row a day; with all of several machines, a row a machine's day, each
  // with `m`, its machine.
  function tableRows() {
    if (!many() || state.machine >= 0) return state.result.days;
    const rows = state.machines.flatMap(({ result }, m) => result.days.map((entry) => ({ ...entry, m })));
    return rows.sort((a, b) => a.day - b.day || a.m - b.m);
  }

  // Each day is written out once a search; a query that only grew looks
  // only among what the shorter one found.
  function matchingDays() {
    const query = state.query.trim(), found = state.found, days = found ? found.all : tableRows();
    if (found && found.query === query) return found.rows;
    probe.searches++;
    const among = found && query.includes(found.query) ? found.rows : days;
    state.found = { query, all: days, rows: query ? among.filter((entry) => dateTexts(entry.day).includes(query)) : days };
    return state.found.rows;
  }

  // Whose a row is: its own machine's, else the one chosen.
  const machineOf = (item) => {
    const m = item.m === undefined ? state.machine : item.m;
    return m < 0 ? "" : state.machines[m].name;
  };
  const dayRow = (entry) => `<tr><td>${dateText(entry.day)}</td><td class="m">${xml(machineOf(entry))}</td><td>${num(entry.count)}</td>` +
    `<td>${timeText(entry.first)}</td><td>${timeText(entry.last)}</td></tr>`;

  // One page at a time on screen; on paper the matching days up to a bound,
  // saying how many more there are.
  function showDayTable() {
    const rows = matchingDays(), pages = Math.max(1, Math.ceil(rows.length / PAGE_ROWS)), onPaper = state.printing;
    state.page = Math.max(0, Math.min(state.page, pages - 1));
    const shown = onPaper ? rows.slice(0, PRINT_ROWS) : rows.slice(state.page * PAGE_ROWS, (state.page + 1) * PAGE_ROWS);
    byId("day-table").tBodies[0].innerHTML = shown.length ? shown.map(dayRow).join("") : `<tr><td colspan="5">${xml(texts.noMatch)}</td></tr>`;
    const unit = many() && state.machine < 0 ? "rowN" : "dayN";
    byId("page").textContent = !onPaper ? say("page", { p: state.page + 1, n: pages, rows: count(rows.length, unit) }) :
      rows.length > shown.length ? say("printedOf", { shown: num(shown.length), n: count(rows.length, unit) }) : "";
    byId("previous").disabled = state.page === 0;
    byId("next").disabled = state.page >= pages - 1;
  }

  function turnPage(step) {
    state.page += step;
    showDayTable();
  }

  // A machine's name is quoted, and one that starts like a formula is kept
  // from a spreadsheet's reading it as one.
  const csvField = (name) => `"${name.replace(/^[=+\-@\t\r]/, "'$&").replace(/"/g, '""')}"`;

  function csvText() {
    const lines = (state.found ? state.found.all : tableRows()).map((entry) => (many() ? [csvField(machineOf(entry))] : [])
      .concat([isoDateText(entry.day), entry.count, timeText(entry.first), timeText(entry.last)]).join(","));
    return [(many() ? texts.machineCsv + "," : "") + texts.csvHead].concat(lines).join("\r\n") + "\r\n";
  }

  function downloadCsv() {
    const link = document.createElement("a");
    link.href = URL.createObjectURL(new Blob([csvText()], { type: "text/csv" }));
    link.download = texts.csvName;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  }

  const weekend = (day) => weekdayOf(day) > 4;

  // Left without weekends, a run begins and ends on a weekday and counts
  // weekdays alone: what is left is a real absence.
  function runsOf(result, from, to, workdays) {
    return daysWithoutStart(result.days, from, to).map((run) => {
      let { from: a, to: b } = run, n = 0;
      while (workdays && a <= b && weekend(a)) a++;
      while (workdays && b >= a && weekend(b)) b--;
      for (let day = a; day <= b; day++) n += !(workdays && weekend(day));
      return { from: a, to: b, n };
    }).filter((run) => run.n);
  }

  const daysOff = (result, workdays) => runsOf(result, result.firstStart.day, result.lastStart.day, workdays).reduce((sum, run) => sum + run.n, 0);

  const runText = (run) => (run.n > 1 ? dateText(run.from) + " \u2013 " + dateText(run.to) : dateText(run.from)) + ` (${count(run.n, "dayN")})`;

  function showGaps() {
    const from = dayFromText(byId("gaps-from").value), to = dayFromText(byId("gaps-to").value);
    if (from === null || to === null || from > to) {
      byId("gaps-count").textContent = byId("gaps-from").value || byId("gaps-to").value ? texts.badRange : "";
      byId("gaps-list").innerHTML = "";
      return;
    }
    const runs = runsOf(state.result, from, to, byId("gaps-workdays").checked);
    if (byId("gaps-order").value) runs.sort((x, y) => y.n - x.n);
    const total = runs.reduce((sum, run) => sum + run.n, 0);
    byId("gaps-count").textContent = say("gapsCount", { n: count(total, "dayN"), from: dateText(from), to: dateText(to) });
    const more = runs.length > MAX_RUNS ? `<li>${xml(say("andMore", { n: num(runs.length - MAX_RUNS) }))}</li>` : "";
    byId("gaps-list").innerHTML = runs.slice(0, MAX_RUNS).map((run) => `<li>${runText(run)}</li>`).join("") + more;
  }

  function showUnread() {
    const { unread, unreadCount } = state.result;
    byId("unread-status").textContent = !unreadCount ? texts.allRead :
      unreadCount > unread.length ? say("shownOf", { shown: num(unread.length), n: num(unreadCount) }) : "";
    byId("unread-table").hidden = !unreadCount;
    byId("unread-table").tBodies[0].innerHTML = unread.map((item) =>
      `<tr><td>${xml(lineOf(item, item.line))}</td><td><code>${xml(item.text)}</code></td><td>${xml(texts[item.reason])}</td></tr>`).join("");
  }

  // With all of several machines, a line number says whose line it is.
  const lineOf = (item, line) => (item.m === undefined ? line : machineOf(item) + ": " + line);

  function showOutOfOrder() {
    const { notes, noteCount } = state.result;
    const more = noteCount > notes.length ? `<li>${xml(say("shownOf", { shown: num(notes.length), n: num(noteCount) }))}</li>` : "";
    byId("notes-section").hidden = !noteCount;
    byId("notes").innerHTML = notes.map((note) => `<li>${xml(say("outOfOrder", { ...note, line: lineOf(note, note.line) }))}</li>`).join("") + more;
  }

  // What historial.exe had to say about the logs it was given, one a line.
  // A note with a count `n` has a text for one and one for more; with `why`,
  // the words for what Windows said go in its place.
  function noteHtml({ key, values, why, n }) {
    let text = n === undefined ? texts[key] : texts[key][n === 1 ? 0 : 1];
    if (why) text = text.replace("{why}", texts[why]);
    return fillInMarkup(text, n === undefined ? values || {} : { ...values, n: num(n) });
  }

  function showNotes() {
    byId("log-note").hidden = !state.notes.length;
    byId("log-note").innerHTML = state.notes.map(noteHtml).join("<br>");
  }

  // historial.exe shows the logs with one click: it writes a copy of this
  // page to the temp folder with blocks in place of a comment: three a log
  // (the log or why there is none, its path, when it was read), then one for
  // each folder it could not search, then one for each reason it left logs
  // out. The page opened on its own has none of them and waits for logs
  // given by hand.
  const KINDS = ["whole", "tail", "missing", "empty", "held", "refused"];
  // What it left out, each reason once and in this order.
  const REASONS = ["most", "long", "size", "unsearched"];
  const BLOCKS = ["log", "log-name", "log-read", "unsearched", "left-out"];
  const READ_AT = /^\d\d\/\d\d\/\d{4} \d\d:\d\d:\d\d$/;
  const COUNT = /^[1-9]\d*$/;
  const MAX_FOLDERS = 16;
  // A Win32 error code is 32 bits, written in decimal without leading zeros.
  const isCode = (text) => /^(0|[1-9]\d{0,9})$/.test(text) && +text <= 0xffffffff;
  // The words for a code, a log's or a folder's: the reasons a person can act on, else the number.
  const whyOf = (code, what) => (code === "5" ? "whyDenied" + what : code === "32" || code === "33" ? "whyInUse" : "whyError");
  // A block is a plain-text script of one class, with exactly the data the program gives it.
  const isBlock = (block, data) => block.localName === "script" && block.type === "text/plain" &&
    Object.keys(block.dataset).sort().join() === data.join();

  // A path, or "" when its block is damaged, which stops it like a missing one.
  function pathOf(text) {
    try {
      return new TextDecoder().decode(bytesOfEscaped(text));
    } catch {
      return "";
    }
  }

  // One log's blocks as {file, path}, or as a note on why there is none.
  function carriedLog(logBlock, nameBlock, readBlock) {
    const kind = logBlock.dataset.state, error = logBlock.dataset.error, name = pathOf(nameBlock.textContent);
    const when = readBlock.textContent, refused = kind === "refused";
    if (!isBlock(logBlock, refused ? ["error", "state"] : ["state"]) || !isBlock(nameBlock, []) || !isBlock(readBlock, []) ||
        (refused && error !== "device" && !isCode(error))) return { key: "badPage" };
    let bytes;
    try {
      bytes = bytesOfEscaped(logBlock.textContent);
    } catch (failure) {
      return { key: "badChar", values: { at: failure.at } };
    }
    const hasLog = kind === "whole" || kind === "tail";
    // Bytes under a state that says there are none break the rules like the rest: no guess at what was meant.
    if (!name || !KINDS.includes(kind) || !READ_AT.test(when) || (!hasLog && bytes.length)) return { key: "badPage" };
    if (hasLog) return { file: new File([bytes], LOG_NAME), path: name, tail: kind === "tail", when };
    if (refused && error !== "device") return { key: kind, why: whyOf(error, "Log"), values: { name, code: error } };
    return { key: refused ? "refusedDevice" : kind, values: { name } };
  }

  function unsearchedFolder(block) {
    const name = pathOf(block.textContent), code = block.dataset.error;
    if (!isBlock(block, ["error"]) || !name || !isCode(code)) return { key: "badPage" };
    return { key: "unsearched", why: whyOf(code, "Folder"), values: { name, code } };
  }

  // Each reason's note, in order; one out of its place, or twice, is damage.
  function leftOutNotes(found) {
    let last = -1;
    return found.map((block) => {
      const reason = block.dataset.reason, at = REASONS.indexOf(reason);
      if (!isBlock(block, ["reason"]) || at <= last || !COUNT.test(block.textContent)) return { key: "badPage" };
      last = at;
      return { key: "leftOut" + reason[0].toUpperCase() + reason.slice(1), n: +block.textContent };
    });
  }

  // The blocks in the order the program writes them, null when there are
  // none, or {damaged} when one is missing or out of its place.
  function carriedBlocks() {
    const found = Array.from(document.querySelectorAll(BLOCKS.map((name) => ".startlog-" + name).join()));
    let i = 0;
    const next = (name) => (i < found.length && found[i].className === "startlog-" + name ? found[i++] : null);
    const all = (name) => {
      const these = [];
      for (let block; (block = next(name));) these.push(block);
      return these;
    };
    if (!found.length) return null;
    const logs = [];
    for (let log; (log = next("log"));) logs.push([log, next("log-name"), next("log-read")]);
    const folders = all("unsearched"), leftOut = all("left-out");
    const damaged = i < found.length || logs.some((blocks) => !blocks.every(Boolean)) || folders.length > MAX_FOLDERS;
    return { damaged, logs, folders, leftOut };
  }

  function showCarriedLogs() {
    const found = carriedBlocks();
    if (!found) return;
    const logs = found.damaged ? [{ key: "badPage" }] : found.logs.map((blocks) => carriedLog(...blocks));
    const notes = found.damaged ? [] : found.folders.map(unsearchedFolder).concat(leftOutNotes(found.leftOut));
    const damaged = logs.concat(notes).find((note) => note.key && note.key.startsWith("bad"));
    if (damaged) {
      state.notes = [damaged];
      return showNotes();
    }
    const given = logs.filter((log) => log.file);
    state.notes = logs.filter((log) => log.key).concat(given.filter((log) => log.tail).map((log) => ({ key: "tail", values: { name: log.path } })),
      notes);
    // The path is the real log's now, for the file dialog of "Open another log".
    if (logs.length) byId("log-path").value = given.length ? given[0].path : logs[0].values.name;
    byId("source-title").dataset.t = "another";
    byId("where").dataset.t = "whereShown";
    applyTexts();
    if (given.length) return showFiles(given, { when: given[0].when, notes: state.notes });
    showNotes();
  }

  const asked = (call) => new Promise((resolve, reject) => call(resolve, reject));

  // A file dropped alone is read whatever its name; in a folder dropped, every log at any depth.
  async function logsIn(entry, alone) {
    if (entry.isFile) {
      return alone || isLog(entry.name) ? [{ file: await asked((ok, no) => entry.file(ok, no)), path: entry.fullPath.replace(/^\//, "") }] : [];
    }
    const reader = entry.createReader(), found = [];
    for (let batch; (batch = await asked((ok, no) => reader.readEntries(ok, no))).length;) {
      for (const child of batch) found.push(...(await logsIn(child, false)));
    }
    return found;
  }

  function onDrop(event) {
    event.preventDefault();
    byId("drop").classList.remove("over");
    const data = event.dataTransfer, entries = Array.from((data && data.items) || [], (item) => item.webkitGetAsEntry && item.webkitGetAsEntry());
    if (entries.length && entries.every(Boolean)) {
      // A read begun while the folders are walked is the latest, and stays.
      const read = ++reads;
      return Promise.all(entries.map((entry) => logsIn(entry, true))).then((found) => read === reads && showGiven(found.flat()),
        (error) => read === reads && setStatus("readFailed", { name: entries[0].name, error: error.message || String(error) }));
    }
    if (data && data.files.length) showGiven(Array.from(data.files, (file) => ({ file, path: file.name })));
  }

  function onDragOver(event) {
    event.preventDefault();
    if (event.dataTransfer) event.dataTransfer.dropEffect = "copy";
    byId("drop").classList.add("over");
  }

  function printing(on) {
    state.printing = on;
    if (state.result) showDayTable();
  }

  function listen() {
    const on = (id, type, handler) => byId(id).addEventListener(type, handler);
    on("language", "click", switchLanguage);
    on("copy-path", "click", copyPath);
    // Emptied once read, so choosing the same logs again, grown since, reads them again.
    on("log-file", "change", (event) => {
      const input = event.target;
      if (input.files.length) showGiven(Array.from(input.files, (file) => ({ file, path: file.name }))).then(() => { input.value = ""; });
    });
    on("log-folder", "change", (event) => {
      const input = event.target, files = Array.from(input.files).filter((file) => isLog(file.name));
      showGiven(files.map((file) => ({ file, path: file.webkitRelativePath || file.name }))).then(() => { input.value = ""; });
    });
    on("machine", "change", (event) => chooseMachine(+event.target.value));
    on("machine-table", "change", (event) => event.target.dataset.m && renameMachine(event.target));
    document.addEventListener("dragover", onDragOver);
    document.addEventListener("dragleave", () => byId("drop").classList.remove("over"));
    document.addEventListener("drop", onDrop);
    on("year", "change", (event) => {
      state.year = +event.target.value;
      showCalendar();
    });
    on("calendar", "keydown", onCalendarKey);
    on("calendar", "focusin", onCalendarFocus);
    on("calendar", "click", onCalendarClick);
    // Searched once typing pauses: with years of days, each key would wait for a search.
    on("search", "input", (event) => {
      clearTimeout(searchTimer);
      searchTimer = setTimeout(() => {
        state.query = event.target.value;
        state.page = 0;
        showDayTable();
      }, SEARCH_PAUSE);
    });
    on("previous", "click", () => turnPage(-1));
    on("next", "click", () => turnPage(1));
    on("csv", "click", downloadCsv);
    on("gaps-form", "submit", (event) => { event.preventDefault(); showGaps(); });
    on("gaps-form", "change", (event) => event.target.id !== "gaps-from" && event.target.id !== "gaps-to" && showGaps());
    window.addEventListener("beforeprint", () => printing(true));
    window.addEventListener("afterprint", () => printing(false));
  }

  document.body.insertAdjacentHTML("afterbegin", levelPatternsSvg());
  byId("legend").innerHTML = legendHtml();
  byId("log-path").value = logPathBeside(location.href);
  const stored = storedLanguage();
  setLanguage(["es", "en"].includes(stored) ? stored : languageOfBrowser());
  applyTexts();
  listen();
  showCarriedLogs();
  // Last: the tests take its being there for the page having started.
  Object.assign(probe, { showFile, showFiles });
  window.StartLogProbe = probe;
})();
