// The page itself: takes the log from the file input, a drop or the copy of
// the page that historial.exe wrote with the log in it, reads it with
// StartLog.logReader and shows what it found.
(function () {
  "use strict";
  const { LOG_NAME, logReader, bytesOfEscaped, logPathBeside, dateText, isoDateText, timeText, dayFromText, daysFromCivil,
    civilFromDays, weekdayOf, firstIndexFrom, daysWithoutStart, dateTexts, TEXTS } = window.StartLog;
  const { xml, fillIn, fillInMarkup } = window.StartLog.strings;
  const { levelPatternsSvg, legendHtml, calendarSvg, barsSvg } = window.StartLog.charts;
  // A file is read PIECE bytes at a time, so that a large one is never held whole.
  const PAGE_ROWS = 31, PRINT_ROWS = 1000, MAX_RUNS = 200, PIECE = 1 << 22, SEARCH_PAUSE = 300;
  const byId = (id) => document.getElementById(id);
  // `when` and `note` belong to a log that historial.exe put in the page.
  // `status` is what read-status says, said again in the other language.
  const state = { lang: "", result: null, name: "", when: "", note: null, status: null, year: 0, focusDay: 0, query: "",
    found: null, page: 0, printing: false };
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
    showNote();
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

  const showStatus = () => state.status && sayInto("read-status", ...state.status);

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

  // Resolves once everything is drawn; the bench times exactly this. A log
  // from historial.exe comes with its full path, when it was read and maybe
  // a note; a log given by hand, with its name alone. What was shown goes as
  // soon as another read starts, so nothing is ever shown under another name.
  function showFile(file, from) {
    const started = performance.now(), read = ++reads;
    Object.assign(state, { name: file.name, when: "", note: null, result: null }, from);
    byId("results").hidden = true;
    probe.lastFile = file;
    showNote();
    setStatus("reading", { name: state.name });
    return readInPieces(file, read).then((result) => {
      if (read !== reads) return;
      state.result = result;
      startAtNewest();
      showResult();
      return afterDrawing().then(() => {
        // Also from the page's start: for the log carried in it, all the wait.
        probe.shownAtMs = performance.now();
        probe.lastShowMs = probe.shownAtMs - started;
        probe.shownCount++;
      });
    }, (error) => {
      if (read === reads) setStatus("readFailed", { name: state.name, error: error.message || String(error) });
    });
  }

  function startAtNewest() {
    const result = state.result, newest = result.lastStart ? result.lastStart.day : daysFromCivil(2000, 1, 1);
    Object.assign(state, { year: 0, focusDay: newest, query: "", found: null, page: 0 });
    byId("search").value = "";
    byId("gaps-from").value = result.firstStart ? dateText(result.firstStart.day) : "";
    byId("gaps-to").value = result.lastStart ? dateText(result.lastStart.day) : "";
  }

  // A file without a start shows only what could not be read in it, if anything.
  function showResult() {
    const result = state.result, lines = count(result.lines, "lineN");
    setStatus(!result.starts ? "noStart" : state.when ? "readAt" : "read", { name: state.name, when: state.when, lines });
    byId("results").classList.toggle("none", !result.starts);
    byId("results").hidden = !result.starts && !result.unreadCount;
    if (result.starts) [showSummary, showYears, showCalendar, showCharts, showDayTable, showGaps].forEach((show) => show());
    showUnread();
    showNotes();
  }

  const startText = (start) => (start ? dateText(start.day) + " " + timeText(start.second) : texts.none);

  function gapText(gap) {
    if (!gap) return texts.none;
    if (gap.length === 1) return say("gapOne", { from: dateText(gap.from) });
    return say("gapValue", { n: num(gap.length), from: dateText(gap.from), to: dateText(gap.to) });
  }

  function showSummary() {
    const result = state.result;
    const rows = [["starts", num(result.starts)], ["days", num(result.days.length)], ["first", startText(result.firstStart)],
      ["last", startText(result.lastStart)], ["gap", gapText(result.longestGap)],
      ["gaps", say("offValue", { n: count(daysOff(false), "dayN"), m: count(daysOff(true), "dayN") })], ["unreadCount", num(result.unreadCount)]];
    byId("summary").innerHTML = rows.map(([key, value]) => `<div><dt>${xml(texts[key])}</dt><dd data-k="${key}">${xml(value)}</dd></div>`).join("");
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

  // Each day is written out once a search; a query that only grew looks
  // only among what the shorter one found.
  function matchingDays() {
    const query = state.query.trim(), found = state.found, days = state.result.days;
    if (found && found.query === query) return found.rows;
    probe.searches++;
    const among = found && query.includes(found.query) ? found.rows : days;
    state.found = { query, rows: query ? among.filter((entry) => dateTexts(entry.day).includes(query)) : days };
    return state.found.rows;
  }

  const dayRow = (entry) =>
    `<tr><td>${dateText(entry.day)}</td><td>${num(entry.count)}</td><td>${timeText(entry.first)}</td><td>${timeText(entry.last)}</td></tr>`;

  // One page at a time on screen; on paper the matching days up to a bound,
  // saying how many more there are.
  function showDayTable() {
    const rows = matchingDays(), pages = Math.max(1, Math.ceil(rows.length / PAGE_ROWS)), onPaper = state.printing;
    state.page = Math.max(0, Math.min(state.page, pages - 1));
    const shown = onPaper ? rows.slice(0, PRINT_ROWS) : rows.slice(state.page * PAGE_ROWS, (state.page + 1) * PAGE_ROWS);
    byId("day-table").tBodies[0].innerHTML = shown.length ? shown.map(dayRow).join("") : `<tr><td colspan="4">${xml(texts.noMatch)}</td></tr>`;
    byId("page").textContent = !onPaper ? say("page", { p: state.page + 1, n: pages, rows: count(rows.length, "dayN") }) :
      rows.length > shown.length ? say("printedOf", { shown: num(shown.length), n: count(rows.length, "dayN") }) : "";
    byId("previous").disabled = state.page === 0;
    byId("next").disabled = state.page >= pages - 1;
  }

  function turnPage(step) {
    state.page += step;
    showDayTable();
  }

  function csvText() {
    const lines = state.result.days.map((entry) => [isoDateText(entry.day), entry.count, timeText(entry.first), timeText(entry.last)].join(","));
    return [texts.csvHead].concat(lines).join("\r\n") + "\r\n";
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
  function runsOf(from, to, workdays) {
    return daysWithoutStart(state.result.days, from, to).map((run) => {
      let { from: a, to: b } = run, n = 0;
      while (workdays && a <= b && weekend(a)) a++;
      while (workdays && b >= a && weekend(b)) b--;
      for (let day = a; day <= b; day++) n += !(workdays && weekend(day));
      return { from: a, to: b, n };
    }).filter((run) => run.n);
  }

  const daysOff = (workdays) => runsOf(state.result.firstStart.day, state.result.lastStart.day, workdays).reduce((sum, run) => sum + run.n, 0);

  const runText = (run) => (run.n > 1 ? dateText(run.from) + " \u2013 " + dateText(run.to) : dateText(run.from)) + ` (${count(run.n, "dayN")})`;

  function showGaps() {
    const from = dayFromText(byId("gaps-from").value), to = dayFromText(byId("gaps-to").value);
    if (from === null || to === null || from > to) {
      byId("gaps-count").textContent = byId("gaps-from").value || byId("gaps-to").value ? texts.badRange : "";
      byId("gaps-list").innerHTML = "";
      return;
    }
    const runs = runsOf(from, to, byId("gaps-workdays").checked);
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
      `<tr><td>${item.line}</td><td><code>${xml(item.text)}</code></td><td>${xml(texts[item.reason])}</td></tr>`).join("");
  }

  function showNotes() {
    const { notes, noteCount } = state.result;
    const more = noteCount > notes.length ? `<li>${xml(say("shownOf", { shown: num(notes.length), n: num(noteCount) }))}</li>` : "";
    byId("notes-section").hidden = !noteCount;
    byId("notes").innerHTML = notes.map((note) => `<li>${xml(say("outOfOrder", note))}</li>`).join("") + more;
  }

  function showNote() {
    const note = state.note;
    byId("log-note").hidden = !note;
    if (note) sayInto("log-note", note.key, note.values);
  }

  // historial.exe shows the log with one click: it writes a copy of this page
  // to the temp folder with three blocks in place of a comment, the log (or
  // why there is none), its path and when it was read. The page opened on its
  // own has none of them and waits for a log given by hand.
  const KINDS = ["whole", "tail", "missing", "empty", "held", "refused"];
  const READ_AT = /^\d\d\/\d\d\/\d{4} \d\d:\d\d:\d\d$/;

  function showCarriedLog() {
    const block = byId("startlog-log");
    if (!block) return;
    const nameBlock = byId("startlog-log-name"), readBlock = byId("startlog-log-read"), kind = block.dataset.state;
    let bytes, name;
    try {
      bytes = bytesOfEscaped(block.textContent);
    } catch (error) {
      state.note = { key: "badChar", values: { at: error.at } };
      return showNote();
    }
    // A block missing or damaged leaves no name, which stops it below.
    try {
      name = new TextDecoder().decode(bytesOfEscaped(nameBlock.textContent));
    } catch {
      name = "";
    }
    const when = readBlock ? readBlock.textContent : "", hasLog = kind === "whole" || kind === "tail";
    // Bytes under a state that says there are none break the rules like the rest: no guess at what was meant.
    if (!name || !KINDS.includes(kind) || !READ_AT.test(when) || (!hasLog && bytes.length)) {
      state.note = { key: "badPage" };
      return showNote();
    }
    // The path is the real log's now, for the file dialog of "Open another log".
    byId("log-path").value = name;
    byId("source-title").dataset.t = "another";
    byId("where").dataset.t = "whereShown";
    applyTexts();
    if (hasLog) return showFile(new File([bytes], LOG_NAME), { name, when, note: kind === "tail" ? { key: "tail" } : null });
    state.note = { key: kind, values: { name } };
    showNote();
  }

  function onDrop(event) {
    event.preventDefault();
    byId("drop").classList.remove("over");
    const files = event.dataTransfer && event.dataTransfer.files;
    if (files && files.length) showFile(files[0]);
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
    // Emptied once read, so choosing the same log again, grown since, reads it again.
    on("log-file", "change", (event) => {
      const input = event.target;
      if (input.files.length) showFile(input.files[0]).then(() => { input.value = ""; });
    });
    document.addEventListener("dragover", onDragOver);
    document.addEventListener("dragleave", () => byId("drop").classList.remove("over"));
    document.addEventListener("drop", onDrop);
    on("year", "change", (event) => { state.year = +event.target.value; showCalendar(); });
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
  showCarriedLog();
  // Last: the tests take its being there for the page having started.
  probe.showFile = showFile;
  window.StartLogProbe = probe;
})();
