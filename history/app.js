// The page itself: takes the log from the file input or a drop, reads it
// with StartLog.readLog and shows what it found.
(function () {
  "use strict";
  const S = window.StartLog, C = S.charts;
  const PAGE_ROWS = 31, MAX_UNREAD_ROWS = 1000, MAX_NOTES = 200, MAX_RUNS = 200;
  const $ = (id) => document.getElementById(id);
  const state = { lang: languageOfBrowser(), result: null, name: "", year: 0, focusDay: 0, query: "", page: 0, printing: false };

  function languageOfBrowser() {
    const first = (navigator.languages && navigator.languages[0]) || navigator.language || "";
    return /^es/i.test(first) ? "es" : "en";
  }

  const t = () => S.TEXTS[state.lang];
  const say = (key, values) => C.fill(t()[key], values || {});
  const num = (n) => new Intl.NumberFormat(t().locale).format(n);
  const yearSpan = (year) => ({ from: S.daysFromCivil(year, 1, 1), to: S.daysFromCivil(year + 1, 1, 1) - 1 });
  const cellOf = (event) => event.target.closest && event.target.closest(".day");

  function applyTexts() {
    document.documentElement.lang = state.lang;
    document.title = t().title;
    document.querySelectorAll("[data-t]").forEach((el) => { el.textContent = t()[el.dataset.t]; });
    document.querySelectorAll("[data-t-label]").forEach((el) => el.setAttribute("aria-label", t()[el.dataset.tLabel]));
    $("language").lang = state.lang === "es" ? "en" : "es";
  }

  function switchLanguage() {
    state.lang = state.lang === "es" ? "en" : "es";
    applyTexts();
    if (state.result) showResult();
    $("copy-status").textContent = "";
  }

  function copyPath() {
    const field = $("log-path"), status = $("copy-status");
    const byCommand = () => {
      field.select();
      status.textContent = say(document.execCommand("copy") ? "copied" : "copyFailed");
    };
    if (!navigator.clipboard) return byCommand();
    navigator.clipboard.writeText(field.value).then(() => { status.textContent = say("copied"); }, byCommand);
  }

  const afterDrawing = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));

  // Resolves once everything is drawn; the bench times exactly this.
  function showFile(file) {
    const started = performance.now();
    state.name = file.name;
    S.lastFile = file;
    $("read-status").textContent = say("reading", { name: file.name });
    return file.arrayBuffer().then((buffer) => {
      state.result = S.readLog(new Uint8Array(buffer));
      startAtNewest();
      showResult();
      return afterDrawing();
    }).then(() => {
      S.lastShowMs = performance.now() - started;
      S.shownCount = (S.shownCount || 0) + 1;
    }, (error) => {
      $("read-status").textContent = say("readFailed", { name: file.name, error: error.message || String(error) });
    });
  }

  function startAtNewest() {
    const r = state.result, newest = r.lastStart ? r.lastStart.day : S.daysFromCivil(2000, 1, 1);
    Object.assign(state, { year: S.civilFromDays(newest).year, focusDay: newest, query: "", page: 0 });
    $("search").value = "";
    $("gaps-from").value = r.firstStart ? S.dateText(r.firstStart.day) : "";
    $("gaps-to").value = r.lastStart ? S.dateText(r.lastStart.day) : "";
  }

  function showResult() {
    $("read-status").textContent = say("read", { name: state.name, lines: num(state.result.lines) });
    [showSummary, showYears, showCalendar, showCharts, showDayTable, showGaps, showUnread, showNotes].forEach((show) => show());
    $("results").hidden = false;
  }

  const startText = (start) => (start ? S.dateText(start.day) + " " + S.timeText(start.second) : t().none);

  function gapText(gap) {
    if (!gap) return t().none;
    if (gap.length === 1) return say("gapOne", { from: S.dateText(gap.from) });
    return say("gapValue", { n: num(gap.length), from: S.dateText(gap.from), to: S.dateText(gap.to) });
  }

  function showSummary() {
    const r = state.result;
    const rows = [["starts", num(r.starts)], ["days", num(r.days.length)], ["first", startText(r.firstStart)],
      ["last", startText(r.lastStart)], ["gap", gapText(r.longestGap)], ["unreadCount", num(r.unread.length)]];
    $("summary").innerHTML = rows.map(([key, value]) => `<div><dt>${C.xml(t()[key])}</dt><dd data-k="${key}">${C.xml(value)}</dd></div>`).join("");
  }

  function yearsOf(days) {
    const years = [];
    days.forEach((d) => {
      const year = S.civilFromDays(d.day).year;
      if (years[years.length - 1] !== year) years.push(year);
    });
    return years.length ? years : [state.year];
  }

  function showYears() {
    $("year").innerHTML = yearsOf(state.result.days).map((year) => `<option${year === state.year ? " selected" : ""}>${year}</option>`).join("");
  }

  function showCalendar() {
    const span = yearSpan(state.year), days = state.result.days;
    if (state.focusDay < span.from || state.focusDay > span.to) {
      const i = S.firstIndexFrom(days, span.from);
      state.focusDay = i < days.length && days[i].day <= span.to ? days[i].day : span.from;
    }
    $("calendar").innerHTML = C.calendarSvg(t(), days, state.year, state.focusDay);
    $("legend").innerHTML = ["0", "1", "2", "3\u20134", "5+"].map((label, level) =>
      `<span class="key"><svg viewBox="0 0 12 12" width="16" height="16" aria-hidden="true"><rect class="day l${level}" width="12" height="12"/></svg> ${label}</span>`).join("");
    $("day-focus").textContent = "";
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
    const old = $("calendar").querySelector('[tabindex="0"]'), cell = $("calendar").querySelector(`[data-day="${day}"]`);
    if (old) old.setAttribute("tabindex", "-1");
    cell.setAttribute("tabindex", "0");
    cell.focus();
    state.focusDay = day;
  }

  function findDay(day) {
    $("search").value = state.query = S.dateText(day);
    state.page = 0;
    showDayTable();
  }

  function onCalendarFocus(event) {
    const cell = cellOf(event);
    if (cell) $("day-focus").textContent = cell.getAttribute("aria-label");
  }

  function onCalendarClick(event) {
    const cell = cellOf(event);
    if (!cell) return;
    focusDay(+cell.dataset.day);
    findDay(+cell.dataset.day);
  }

  const HOURS = Array.from({ length: 24 }, (_, h) => (h < 10 ? "0" : "") + h);

  function chartTable(head, labels, values) {
    const rows = labels.map((label, i) => `<tr><th scope="row">${C.xml(label)}</th><td>${num(values[i])}</td></tr>`).join("");
    return `<table class="numbers"><thead><tr><th scope="col">${C.xml(head)}</th><th scope="col">${C.xml(t().starts)}</th></tr></thead><tbody>${rows}</tbody></table>`;
  }

  function showCharts() {
    const r = state.result;
    $("hours").innerHTML = C.barsSvg(t(), t().byHour, r.hours, HOURS);
    $("hours-table").innerHTML = chartTable(t().hour, HOURS, r.hours);
    $("weekdays").innerHTML = C.barsSvg(t(), t().byWeekday, r.weekdays, t().weekdays);
    $("weekdays-table").innerHTML = chartTable(t().weekday, t().weekdays, r.weekdays);
  }

  function matchingDays() {
    const q = state.query.trim(), days = state.result.days;
    return q ? days.filter((d) => S.dateText(d.day).includes(q) || S.isoDateText(d.day).includes(q)) : days;
  }

  const dayRow = (d) => `<tr><td>${S.dateText(d.day)}</td><td>${num(d.count)}</td><td>${S.timeText(d.first)}</td><td>${S.timeText(d.last)}</td></tr>`;

  // One page at a time on screen; every matching day on paper.
  function showDayTable() {
    const rows = matchingDays(), pages = Math.max(1, Math.ceil(rows.length / PAGE_ROWS));
    state.page = Math.max(0, Math.min(state.page, pages - 1));
    const shown = state.printing ? rows : rows.slice(state.page * PAGE_ROWS, (state.page + 1) * PAGE_ROWS);
    $("day-table").tBodies[0].innerHTML = shown.length ? shown.map(dayRow).join("") : `<tr><td colspan="4">${C.xml(t().noMatch)}</td></tr>`;
    $("page").textContent = say("page", { p: state.page + 1, n: pages, rows: num(rows.length) });
    $("previous").disabled = state.page === 0;
    $("next").disabled = state.page >= pages - 1;
  }

  function turnPage(step) {
    state.page += step;
    showDayTable();
  }

  function csvText() {
    const lines = state.result.days.map((d) => [S.isoDateText(d.day), d.count, S.timeText(d.first), S.timeText(d.last)].join(","));
    return [t().csvHead].concat(lines).join("\r\n") + "\r\n";
  }

  function downloadCsv() {
    const link = document.createElement("a");
    link.href = URL.createObjectURL(new Blob([csvText()], { type: "text/csv" }));
    link.download = t().csvName;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  }

  function runText(run) {
    const length = run.to - run.from + 1, from = S.dateText(run.from);
    return length === 1 ? from : `${from} \u2013 ${S.dateText(run.to)} (${num(length)})`;
  }

  function showGaps() {
    const from = S.dayFromText($("gaps-from").value), to = S.dayFromText($("gaps-to").value);
    if (from === null || to === null || from > to) {
      $("gaps-count").textContent = $("gaps-from").value || $("gaps-to").value ? t().badRange : "";
      $("gaps-list").innerHTML = "";
      return;
    }
    const runs = S.daysWithoutStart(state.result.days, from, to);
    const total = runs.reduce((sum, run) => sum + run.to - run.from + 1, 0);
    $("gaps-count").textContent = say("gapsCount", { n: num(total), from: S.dateText(from), to: S.dateText(to) });
    const more = runs.length > MAX_RUNS ? `<li>${C.xml(say("andMore", { n: num(runs.length - MAX_RUNS) }))}</li>` : "";
    $("gaps-list").innerHTML = runs.slice(0, MAX_RUNS).map((run) => `<li>${runText(run)}</li>`).join("") + more;
  }

  function showUnread() {
    const unread = state.result.unread, shown = unread.slice(0, MAX_UNREAD_ROWS);
    $("unread-status").textContent = !unread.length ? t().allRead :
      unread.length > shown.length ? say("shownOf", { shown: num(shown.length), n: num(unread.length) }) : "";
    $("unread-table").hidden = !unread.length;
    $("unread-table").tBodies[0].innerHTML = shown.map((u) =>
      `<tr><td>${u.line}</td><td><code>${C.xml(u.text)}</code></td><td>${C.xml(t()[u.reason])}</td></tr>`).join("");
  }

  function showNotes() {
    const notes = state.result.notes;
    const more = notes.length > MAX_NOTES ? `<li>${C.xml(say("shownOf", { shown: MAX_NOTES, n: notes.length }))}</li>` : "";
    $("notes-section").hidden = !notes.length;
    $("notes").innerHTML = notes.slice(0, MAX_NOTES).map((note) => `<li>${C.xml(say("outOfOrder", note))}</li>`).join("") + more;
  }

  function onDrop(event) {
    event.preventDefault();
    $("drop").classList.remove("over");
    const files = event.dataTransfer && event.dataTransfer.files;
    if (files && files.length) showFile(files[0]);
  }

  function onDragOver(event) {
    event.preventDefault();
    if (event.dataTransfer) event.dataTransfer.dropEffect = "copy";
    $("drop").classList.add("over");
  }

  function printing(on) {
    state.printing = on;
    if (state.result) showDayTable();
  }

  function listen() {
    const on = (id, type, handler) => $(id).addEventListener(type, handler);
    on("language", "click", switchLanguage);
    on("copy-path", "click", copyPath);
    // Emptied once read, so choosing the same log again, grown since, reads it again.
    on("log-file", "change", (event) => {
      const input = event.target;
      if (input.files.length) showFile(input.files[0]).then(() => { input.value = ""; });
    });
    document.addEventListener("dragover", onDragOver);
    document.addEventListener("dragleave", () => $("drop").classList.remove("over"));
    document.addEventListener("drop", onDrop);
    on("year", "change", (event) => { state.year = +event.target.value; showCalendar(); });
    on("calendar", "keydown", onCalendarKey);
    on("calendar", "focusin", onCalendarFocus);
    on("calendar", "click", onCalendarClick);
    on("search", "input", (event) => { state.query = event.target.value; state.page = 0; showDayTable(); });
    on("previous", "click", () => turnPage(-1));
    on("next", "click", () => turnPage(1));
    on("csv", "click", downloadCsv);
    on("gaps-form", "submit", (event) => { event.preventDefault(); showGaps(); });
    window.addEventListener("beforeprint", () => printing(true));
    window.addEventListener("afterprint", () => printing(false));
  }

  $("log-path").value = S.logPathBeside(location.href);
  applyTexts();
  listen();
  S.showFile = showFile;
})();
