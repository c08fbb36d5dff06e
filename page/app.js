// The page itself: takes the logs from the file input, a drop or the copy of
// the page that historial.exe wrote with them in it, reads them with
// StartLog.logReader and shows what it found. What the page knows is in
// `state`, changed by set() alone, which has the page drawn once after the
// event of the moment; each view draws one part of the page from state, and
// only when what it is drawn from has changed.
(function () {
  "use strict";
  const { facts, logReader, logPathBeside, dateText, timeText, daysFromCivil, dayIn, mergedResults, matching, csvText,
    isLog, machinesOf, oneMachine, SELECTOR, carriedLogs, TEXTS, strings, charts } = globalThis.StartLog;
  const { xml, fillIn, plural } = strings;
  const { isoDateText, GRID_DAYS, gridOf, readMoment, readDayWords, officeOf, unused, tally, byAbsence, groupsOf,
    inGroups, holds, topsOf, rowWindow } = globalThis.StartLog;
  const V = globalThis.StartLog.views, { PAGE_ROWS } = V, SEARCH_PAUSE = 300;
  // Files read at a time, and how often the count of those read is said while reading.
  const AT_ONCE = 64, PROGRESS_EVERY = 100;
  const doc = document, byId = (id) => doc.getElementById(id);
  const stored = storedLanguage();
  // `status` is what read-status says, [key, values], said again in the
  // other language; `notes` what historial.exe had to say, and `carried`
  // whether it gave the page anything. `read` counts the reads started: only
  // the latest may show what it found. `machines` holds each log read,
  // {name, result}; `machine` is the one shown, or -1 for all of them, whose
  // result is `all`. `found` is the day table's search, {query, all, rows}.
  // `search`, `from`, `to`, `order` and `workdays` are what their fields
  // hold; `range` the dates the runs without a start were last asked for.
  // `focusDay` is the calendar's one cell in the Tab order, `spoken` the day
  // whose words are said below it; `copied` what copying the path gave, `over`
  // whether something is dragged over the page, `printing` whether it prints.
  // The machine table is sorted by the column `sort`, downwards if `down`;
  // `renaming` is the machine whose name is being typed, or -1. `panel` is
  // the day whose starts are listed under the calendar, or null; `allGaps`
  // whether every run without a start is listed, not only the longest.
  // `open` whether the logs' chooser is unfolded while logs are shown;
  // `unseenDays` how many working days without a start mark a machine as
  // unseen. `onlyOff` whether the grid and the machine table list only the
  // machines not started on the day read, `names` the name they are searched
  // by.
  // `readAt` is when the logs were read, {day, second}: by historial.exe, or
  // when given by hand; each machine's `readDay` is its own logs', and every
  // figure about absence runs up to it, not just to the last start. `today`
  // is the browser's day when they were read.
  const state = { lang: ["es", "en"].includes(stored) ? stored : languageOfBrowser(), copied: "", status: null,
    notes: [], carried: false, path: logPathBeside(location.href), read: 0, over: false, machines: [], machine: -1,
    all: null, result: null, year: 0, focusDay: 0, spoken: null, search: "", found: null, page: 0, printing: false,
    from: "", to: "", range: ["", ""], order: "1", workdays: true, sort: "idle", down: true, renaming: -1,
    panel: null, allGaps: false, open: false, unseenDays: 7, readAt: null, today: 0, onlyOff: false, names: "" };
  // What the tests and the bench watch and call from outside, as
  // StartLogProbe; the page itself never reads it back. `lastFile` is the
  // last file given to be read, `lastBytes` the last log the page carried.
  const probe = { lastFile: null, lastBytes: null, lastShowMs: 0, shownAtMs: 0, shownCount: 0, searches: 0, state };
  const views = [];
  // The fields that hold a part of state, by id.
  const FIELDS = { search: "search", "gaps-from": "from", "gaps-to": "to", "gaps-order": "order", "gaps-workdays": "workdays" };

  // The one way state changes. However many changes an event makes, the page
  // is drawn once, as soon as the event is done: before a print starts, too.
  const set = ((pending) => (patch) => {
    Object.assign(state, patch);
    if (!pending) {
      pending = true;
      queueMicrotask(() => {
        pending = false;
        render();
      });
    }
  })(false);

  // A view is drawn again, given the words of the page's language, when one
  // of the state's `keys` (blank-separated) is no longer what it was drawn
  // from; without keys, every time.
  const view = (keys, draw) => views.push({ keys: keys && keys.split(" "), draw });

  // A view that fails is said so, below the status, and drawn again at the
  // next redraw whatever changed; the views after it are drawn all the same.
  function render() {
    const t = TEXTS[state.lang], failed = [];
    for (const v of views) {
      const now = v.keys && v.keys.map((key) => state[key]);
      if (now && v.last && now.every((value, i) => value === v.last[i])) continue;
      try {
        v.last = null;
        v.draw(t);
        v.last = now;
      } catch (error) {
        failed.push(error.message || String(error));
      }
    }
    const said = byId("view-failed");
    said.hidden = !failed.length;
    said.textContent = failed.length ? fillIn(t.viewFailed, { error: failed[0] }) : "";
  }

  // Puts in place what a view of page/views.js gives: {id: markup}, or
  // {id: {property: value}}.
  function put(patch) {
    for (const id in patch) {
      const el = byId(id), part = patch[id];
      if (typeof part === "string") el.innerHTML = part;
      else Object.assign(el, part);
    }
  }
  // The views of page/views.js, drawn from the state they name.
  const drawViews = (list) => list.forEach(({ keys, patch }) => view(keys, (t) => put(patch(state, t))));

  function languageOfBrowser() {
    return /^es/i.test((navigator.languages || [])[0] || navigator.language) ? "es" : "en";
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

  const texts = () => TEXTS[state.lang];
  const say = (key, values) => fillIn(texts()[key], values || {});
  const html = (id, markup) => { byId(id).innerHTML = markup; };
  const text = (id, words) => { byId(id).textContent = words; };
  // The views' helpers, in the page's language and state.
  const num = (n) => V.num(n, texts());
  const count = (n, key) => V.count(n, key, texts());
  // The browser's day, by its clock where it is.
  const today = (now = new Date()) => daysFromCivil(now.getFullYear(), now.getMonth() + 1, now.getDate());
  const readDayOf = (m) => V.readDayOf(state, m);
  const upTo = (result, m) => V.upTo(state, result, m);
  const many = () => V.many(state);
  const allShown = () => V.allShown(state);
  const { each, cells, options } = V;
  const failed = (name, error) => ["readFailed", { name, error: error.message || String(error) }];
  // The dates in the fields of the runs without a start, asked for.
  const applied = () => ({ range: [state.from, state.to] });
  const spanOf = (year) => V.spanOf(state, year);

  // Gives what the file holds, or null once a later read has started. The
  // file comes as a stream of pieces, each read as it comes, never held
  // whole; its size is never asked: of a file from the disk, the browser
  // would look at the file on the page's own thread first.
  async function readInPieces(file, read) {
    const reader = logReader(), pieces = file.stream().getReader();
    for (;;) {
      const { done, value } = await pieces.read();
      if (read !== state.read) {
        pieces.cancel();
        return null;
      }
      const result = reader.read(done ? new Uint8Array(0) : value, done);
      if (done) return result;
    }
  }

  // Every file's result, in the order given, or null once a later read has
  // started. AT_ONCE files are read at a time: one after another, each would
  // wait for the browser to fetch it, with the page idle meanwhile; a
  // district's thousand small logs came in faster the more were asked for at
  // once, eight to sixty-four, and hardly faster beyond. Once one fails no
  // other is begun, and the first to fail in the order given is the one
  // told, as if they were read one by one. `progress(n)` is told how many
  // are read, at most once every PROGRESS_EVERY ms and last the latest count.
  async function readAll(given, read, progress) {
    const results = new Array(given.length), failures = [];
    let next = 0, done = 0, told = 0, timer = 0;
    const tell = () => {
      [timer, told] = [0, performance.now()];
      if (read === state.read) progress(done);
    };
    const reading = async () => {
      while (next < given.length && !failures.length && read === state.read) {
        const at = next++, { file, bytes, path } = given[at];
        results[at] = await (bytes ? Promise.resolve().then(() => logReader().read(probe.lastBytes = bytes, true)) :
          readInPieces(probe.lastFile = file, read)).catch((error) => {
          failures[at] = Object.assign(error, { file: path });
          return null;
        });
        done++;
        timer = timer || setTimeout(tell, told + PROGRESS_EVERY - performance.now());
      }
    };
    await Promise.all(Array.from({ length: Math.min(AT_ONCE, given.length) }, reading));
    clearTimeout(timer);
    const first = failures.find(Boolean);
    if (first) throw first;
    return read === state.read ? results : null;
  }

  // Machine `m` shown (-1 for all), from the day `focusDay` is nearest; the
  // day table searched afresh.
  function chosen(m, machines, all, focusDay) {
    probe.searches++;
    return { ...V.chosen({ ...state, machines, all }, m, focusDay), ...applied() };
  }

  // Resolves once everything is drawn; the bench times exactly this. Each log
  // given is {file, path}, or {bytes, path} when the page carries it: from
  // historial.exe with its full path, when it was read and maybe notes; given
  // by hand with its name or the path within the folder chosen. What was
  // shown goes as soon as another read starts, so nothing is ever shown under
  // another name.
  function showFiles(given, from = {}) {
    const started = performance.now(), read = state.read + 1, name = given[0].path, when = from.when || "";
    // Logs given by hand are read now; historial.exe says when it read each one.
    const now = new Date(), readAt = given.map((log) => (log.when ? readMoment(log.when) :
      { day: today(now), second: now.getHours() * 3600 + now.getMinutes() * 60 + now.getSeconds() }));
    // Several logs are named by their count, said again in each language.
    const logs = given.length > 1 ? given.length : 0;
    set({ read, notes: from.notes || [], result: null, machines: [], panel: null, renaming: -1, open: false,
      spoken: null, status: ["reading", { name, logs, done: 0 }] });
    return readAll(given, read, (done) => set({ status: ["reading", { name, logs, done }] })).then((results) => {
      if (read !== state.read || !results) return;
      // A folder's logs are one machine's: its log and the history kept beside it.
      const machines = machinesOf(given.map((log) => log.path)).map((machine) => ({ name: machine.name,
        result: oneMachine(machine.logs.map((i) => results[i])), path: given[machine.logs[0]].path,
        readDay: Math.max(...machine.logs.map((i) => readAt[i].day)) }));
      const all = machines.length > 1 ? mergedResults(machines.map((machine) => machine.result)) : machines[0].result;
      // The calendar counts as missing only machines that ever started.
      if (machines.length > 1) all.started = machines.filter((machine) => machine.result.starts).length;
      const latest = readAt.reduce((a, b) => (b.day * 86400 + b.second > a.day * 86400 + a.second ? b : a));
      // Set first: what follows reads the days read from the state.
      set({ machines, readAt: latest, today: today(now) });
      // The runs without a start are asked for from the first start to the day read.
      const range = all.starts ? [all.firstStart.day, upTo(all, -1)].map(dateText) : ["", ""];
      set({ machines, all, status: [!all.starts ? "noStart" : when ? "readAt" : "read", { name, logs, when, lines: all.lines }],
        ...chosen(-1, machines, all, all.starts && all.lastStart.day), from: range[0], to: range[1], range });
      return new Promise((drawn) => requestAnimationFrame(() => setTimeout(drawn, 0))).then(() => {
        landOnTheAnswer();
        // Also from the page's start: for the log carried in it, all the wait.
        probe.shownAtMs = performance.now();
        probe.lastShowMs = probe.shownAtMs - started;
        probe.shownCount++;
      });
    }, (error) => {
      if (read === state.read) set({ status: failed(error.file || name, error) });
    });
  }

  const showFile = (file, from) => showFiles(filesOf([file]), from);

  // Once read, the focus goes to the answer, the headline of one machine or
  // the grid of several, where the chooser it was in folded away or it was
  // nowhere yet; one somewhere else on the page stays where it is.
  function landOnTheAnswer() {
    const at = doc.activeElement;
    if (!state.result || !state.result.starts || (at && at !== doc.body && !byId("source").contains(at))) return;
    byId(allShown() ? "grid-scroll" : "headline").focus();
  }

  // Every log under what was chosen, in the order of their paths; none, said so.
  function showGiven(given) {
    if (given.length) return showFiles(given.sort((a, b) => (a.path < b.path ? -1 : a.path > b.path)));
    set({ read: state.read + 1, notes: [], result: null, machines: [], spoken: null, status: ["noLogs"] });
    return Promise.resolve();
  }

  // What historial.exe put in the page, if anything: its notes, and its logs shown.
  function showCarriedLogs() {
    const found = carriedLogs(Array.from(doc.querySelectorAll(SELECTOR)));
    if (!found) return;
    set({ notes: found.notes });
    if (!found.given) return;
    // The path is the real logs' now, one a line, for the file dialog of "Open another log".
    set({ carried: true, path: found.given.length ? found.given.map((log) => log.path).join("\n") : found.path || state.path });
    // Read from the bytes as they are: a File made of each would cost the
    // browser a round of its own, twice, to hold it and to give it back.
    const given = found.given.map((log) => ({ bytes: log.bytes, path: log.path, when: log.when }));
    if (given.length) showFiles(given, { when: found.given[0].when, notes: found.notes });
  }

  const searched = (query) => {
    const found = matching(state.found, state.found.all, query);
    if (found !== state.found) probe.searches++;
    return { found, page: 0 };
  };
  // The day table's rows by date, newest first with `sign` -1; a day's machines in their order.
  const byDate = (sign) => (a, b) => sign * (a.day - b.day) || a.m - b.m;
  const weekdayText = (day) => V.weekdayText(day, texts());
  const machineOf = (item) => V.machineOf(state, item);

  // The views, in the order the page is drawn.
  view("lang carried path", (t) => {
    doc.documentElement.lang = state.lang;
    doc.title = t.title;
    byId("source-title").dataset.t = state.carried ? "another" : "whereTitle";
    byId("where").dataset.t = state.carried ? "whereShown" : "where";
    doc.querySelectorAll("[data-t]").forEach((el) => { el.textContent = fillIn(t[el.dataset.t], { log: facts.log_name }); });
    doc.querySelectorAll("[data-t-label]").forEach((el) => el.setAttribute("aria-label", t[el.dataset.tLabel]));
    byId("language").lang = state.lang === "es" ? "en" : "es";
    // historial.exe may give several paths, one a line.
    const paths = state.path.split("\n").length;
    if (state.carried) text("where", plural(t.whereShown, paths));
    text("copy-path", plural(t.copy, paths));
  });
  view("lang copied path", (t) => text("copy-status", state.copied && plural(t[state.copied], state.path.split("\n").length)));
  view("path", () => {
    byId("log-path").value = state.path;
    byId("log-path").rows = Math.min(6, state.path.split("\n").length);
  });
  // Dragged over, the whole page says it takes a drop: the chooser may be folded away.
  view("over", () => {
    byId("drop").classList.toggle("over", state.over);
    doc.body.classList.toggle("over", state.over);
  });
  // Once logs with starts are shown, or while those historial.exe carried are
  // read, the chooser folds away behind one button, and what was read says so
  // inside it: the first screen answers when the machines started.
  view("result all carried status open", () => {
    const reading = !!state.status && state.status[0] === "reading";
    const foldable = state.result ? state.all.starts > 0 : state.carried && reading, folded = foldable && !state.open;
    byId("source").hidden = folded;
    // Folded, what was read is still said to a screen reader: the live region stays.
    byId("read-status").classList.toggle("sr-only", folded && !reading);
    byId("open-other").hidden = !foldable;
    byId("open-other").setAttribute("aria-expanded", !folded);
  });
  // A file without a start shows only what could not be read in it, if anything.
  view("all result machine machines", () => {
    const all = state.all, result = state.result, shown = byId("results");
    shown.hidden = !result || (!all.starts && !all.unreadCount);
    if (!result) return;
    shown.classList.toggle("none", !result.starts);
    shown.classList.toggle("many", many());
    shown.classList.toggle("all", allShown());
  });

  // What was read and when, and one machine's headline (page/views.js).
  drawViews(V.firstScreen);

  const { minuteText } = V;
  const dayWords = (day, now) => V.dayWords(day, now, texts());
  // The day all the logs were read: "hoy" if it is the browser's today, else its date.
  const readDayName = () => readDayWords(texts(), readDayOf(-1), state.today);
  // Each machine as the grid and the machine table count it
  // (page/office.js), with its group and the table's values; worked out
  // again only for other machines.
  const office = ((memo) => () => {
    const machines = state.machines, groups = memo.machines !== machines && groupsOf(machines.map((x) => x.path));
    if (groups) {
      memo = { machines, rows: officeOf(machines, readDayOf(-1), state.all.days).map((row) => Object.assign(row,
        { group: groups[row.m], values: MACHINE_COLUMNS.map(([, of]) => of(machines[row.m], row)) })) };
    }
    return memo.rows;
  })({});
  // The machines the grid and the table list: those not started on the day
  // read if only those are asked for, whose name or group holds the name searched.
  const listed = () => {
    const has = holds(state.names);
    return office().filter((row) => (!state.onlyOff || !row.today) && has(row.group + "\\" + row.name));
  };
  // Names are compared by one collator a language, made when first needed, not at each redraw.
  const collators = {};
  const collator = () => collators[state.lang] || (collators[state.lang] = new Intl.Collator(texts().locale,
    { numeric: true }));
  // The mark of a machine unused for long, in every row that may need it,
  // shown by the row's class; its words are said once, in #unseen-words.
  const MARK = " <span class=away role=img aria-labelledby=unseen-words>\u26a0</span>";
  // A machine's row, marked unseen if unused for long.
  const rowOf = (row) => `<tr data-machine="${xml(row.name)}" data-m=${row.m}` +
    `${unused(row, state.unseenDays) ? " class=unseen" : ""}><th scope=row>`;

  // The grid and the machine table draw only the rows in and near their
  // box's view, a spacer above and below standing for the rest, and draw
  // again as their box is scrolled: a district's thousand machines are a
  // screenful of rows to draw, lay out and say again in another language.
  // On paper every row is drawn. Each list is `items`, its rows and group
  // headings in order, each {kind, part, row or group}; the rows of a kind
  // are alike in height, measured once drawn, `kind` pixels until then.
  // `top` and `view` are where the box was last seen scrolled to and how
  // high it is, kept as the box says them when scrolled, so that drawing
  // never waits for the browser to lay the page out.
  const lists = {};
  // Another list than the one last drawn, by `keys`, starts from its top.
  function listOf(id, keys) {
    const list = lists[id] || (lists[id] = { id, heights: {}, top: 0, view: innerHeight * 0.7, draws: 0, keys: [] });
    if (keys.some((key, i) => key !== list.keys[i])) Object.assign(list, { top: 0, fresh: true, keys });
    return list;
  }
  function windowOf(list, margin) {
    const { items, heights } = list;
    list.tops = list.tops || topsOf(items.map((item) => heights[item.kind] || item.kind));
    return state.printing ? { from: 0, to: items.length, before: 0, after: 0 } :
      rowWindow(list.tops, list.top, list.view, margin);
  }
  // Rows in parts, a body each (the second ruled off from the first), in
  // groups headed by their name and count where the machines have groups.
  function itemsOf(parts, kind) {
    const items = [];
    parts.forEach((rows, part) => {
      const first = items.length;
      for (const { group, rows: them } of inGroups(rows, (row) => row.group)) {
        if (group) items.push({ kind: 25, part, group, n: them.length });
        for (const row of them) items.push({ kind: kind(row), part, row });
      }
      if (first && items[first]) items[first].rule = true;
    });
    return items;
  }
  const pad = (columns) => `<tbody class=pad aria-hidden=true><tr><td colspan=${columns}></td></tr></tbody>`;
  // The rows in view and a box's height either side drawn, after `head`;
  // the focus kept on the row's control that had it.
  function drawList(list) {
    const { items, columns } = list, box = byId(list.id), focused = box.contains(doc.activeElement) &&
      doc.activeElement.dataset.m !== undefined && doc.activeElement;
    const { from, to, before, after } = windowOf(list, list.view);
    let body = "", part = -1;
    for (let i = from; i < to; i++) {
      const item = items[i];
      if (item.part !== part) {
        body += `${part < 0 ? "" : "</tbody>"}<tbody${item.rule ? " class=rest" : ""}>`;
        part = item.part;
      }
      body += item.group === undefined ? list.row(item.row) :
        `<tr class=group><th colspan=${columns}><span>${xml(item.group)} (${num(item.n)})</span></th></tr>`;
    }
    box.innerHTML = list.head + pad(columns) + body + (body && "</tbody>") + pad(columns);
    const [above, below] = box.querySelectorAll(".pad tr");
    above.style.height = before + "px";
    below.style.height = after + "px";
    Object.assign(list, { from, to });
    if (focused) {
      const again = box.querySelector(`${focused.localName}[data-m="${focused.dataset.m}"]`);
      if (again) {
        again.tabIndex = 0;
        again.focus({ preventScroll: true });
      }
    }
    if (list.drawn) list.drawn(box);
    // Once laid out for the frame, the rows' heights are measured, and the
    // spacers made to stand for as much; a list drawn anew is put back at
    // its top, and the grid shows today, its last column, once a read.
    const drawn = ++list.draws;
    requestAnimationFrame(() => {
      if (drawn !== list.draws) return;
      const scroller = box.parentNode, rows = box.querySelectorAll("tbody:not(.pad) > tr"), heights = {};
      rows.forEach((tr, i) => { heights[items[from + i].kind] = heights[items[from + i].kind] || tr.offsetHeight; });
      list.view = scroller.clientHeight || list.view;
      if (list.fresh) {
        if (scroller.scrollTop) scroller.scrollTop = 0;
        if (list.sideways) scroller.scrollLeft = scroller.scrollWidth;
        list.fresh = false;
      }
      if (Object.keys(heights).some((kind) => heights[kind] !== list.heights[kind])) {
        Object.assign(list.heights, heights);
        list.tops = null;
        const tops = windowOf(list, 0) && list.tops;
        above.style.height = tops[from] + "px";
        below.style.height = tops[items.length] - tops[to] + "px";
      }
    });
  }
  // Scrolled, a list is drawn again once what is in view nears the edge of the rows drawn.
  const scrolled = (id) => ({ target: box }) => {
    const list = lists[id];
    if (!list || !list.items || state.printing) return;
    list.top = box.scrollTop;
    list.view = box.clientHeight || list.view;
    const { from, to } = windowOf(list, list.view / 4);
    if (from < list.from || to > list.to) drawList(list);
  };

  // The grid: each one's first start on each of the last days, the day read
  // last; those not started that day first, the longest unused first, each
  // with its last start, then below a rule the rest. Those unused for
  // `unseenDays` working days are marked in words as well as in shade. A
  // machine's times are written once a read.
  view("lang machines onlyOff names printing", (t) => {
    if (!many()) return;
    const now = readDayOf(-1), rows = listed().sort(byAbsence(collator().compare)), day = readDayName();
    const list = listOf("grid", [state.all, state.onlyOff, state.names]);
    const head = each(Array.from({ length: GRID_DAYS }, (_, i) => now - GRID_DAYS + 1 + i), (d) =>
      `<th scope=col data-day=${isoDateText(d)}${d === now ? " class=today" : ""}>` +
      `${xml(d === now ? day : weekdayText(d))}<br>${+dateText(d).slice(0, 2)}</th>`);
    Object.assign(list, { columns: GRID_DAYS + 1, tops: null, sideways: true,
      items: itemsOf([rows.filter((row) => !row.today), rows.filter((row) => row.today)],
        (row) => (row.today ? 24 : 40)),
      head: `<caption id=grid-title><span>${xml(say("grid", { n: GRID_DAYS }))}</span></caption>` +
        `<thead><tr><th scope=col>${xml(t.machine)}</th>${head}</tr></thead>`,
      row: (row) => rowOf(row) + xml(row.name) +
        (row.today ? "" : `${MARK}<br><small>${xml(row.last ? say("lastOn", { day: dayWords(row.last.day, now) }) :
          texts().never)}</small>`) + "</th>" + (row.cells || (row.cells = cells(gridOf(state.machines[row.m].result,
          now).map((first) => (first === null ? "\u2014" : minuteText(first)))))) + "</tr>" });
    drawList(list);
  });
  // The field as typed while it is being typed in; else what is used.
  view(null, () => {
    const field = byId("unseen-days");
    if (+field.value !== state.unseenDays && doc.activeElement !== field) field.value = state.unseenDays;
  });

  // Which machine the rest shows. The same machines in another language
  // change only the first option's words: a district has a thousand others.
  view("lang all machines machine", ((shown) => () => {
    const field = byId("machine"), all = say("allMachines", { n: state.machines.length });
    if (!state.result) return;
    if (shown === state.machines) {
      field.options[0].text = all;
      field.value = state.machine;
      return;
    }
    shown = state.machines;
    html("machine", options([-1].concat(state.machines.map((_, i) => i)), [all].concat(state.machines.map((m) => m.name)),
      state.machine));
  })(null));
  const shortStart = (start) => (start ? dateText(start.day) + " " + timeText(start.second).slice(0, 5) : texts().none);
  const momentOf = (start) => (start ? start.day * 86400 + start.second : -1);
  // Each column: its key, what it is sorted by, of a machine and its row of
  // the office's count, and what it shows. Its head's words are the
  // summary's, or shorter ones (HEADS) where those would take lines.
  const MACHINE_COLUMNS = [["machine", (x) => x.name],
    ["starts", (x) => x.result.starts, num],
    ["days", (x) => x.result.days.length, num],
    ["first", (x) => momentOf(x.result.firstStart), (_, x) => shortStart(x.result.firstStart)],
    ["last", (x) => momentOf(x.result.lastStart), (_, x) => shortStart(x.result.lastStart)],
    // The days since its last start up to the day read, its spell still
    // going on (the summary has all its days without a start); one that
    // never started is the longest.
    ["idle", (_, row) => (row.off === null ? Infinity : row.off),
      (n) => (n === Infinity ? texts().never : n ? count(n, "dayN") : "\u2014")],
    ["unreadCount", (x) => x.result.unreadCount, num]];
  const HEADS = { days: "daysHead", first: "firstHead", last: "lastHead", unreadCount: "unreadHead" };
  // One line a machine, sorted by any column, the longest unused first
  // unless asked otherwise, in groups where the machines have them; a name
  // is typed in place of the name being changed. A machine unused for
  // `unseenDays` working days says so with a mark, not by its shade alone.
  // The rows' buttons are one Tab stop, the arrow keys moving among them; a
  // column's button keeps the focus once sorted by.
  view("lang all machines sort down renaming onlyOff names printing", (t) => {
    if (!state.result) return;
    const box = byId("machine-table"), sorted = box.contains(doc.activeElement) && doc.activeElement.dataset.sort;
    const at = Math.max(0, MACHINE_COLUMNS.findIndex(([key]) => key === state.sort)), sign = state.down ? -1 : 1;
    const names = collator(), order = (a, b) => (at ? a[at] - b[at] : names.compare(a[0], b[0]));
    const rows = listed().sort((a, b) => sign * order(a.values, b.values) || a.m - b.m);
    const list = listOf("machine-table", [state.all, state.onlyOff, state.names]);
    const head = each(MACHINE_COLUMNS, ([key], c) => `<th scope=col${c === at ? ` aria-sort=${state.down ?
      "descending" : "ascending"}` : ""}><button data-sort=${key}>` +
      `${xml(t[HEADS[key] || key])}</button></th>`);
    // The rows' buttons are one Tab stop: the row with the focus, else the first drawn.
    const oneStop = (shown) => shown.querySelector('.rename[tabindex="0"]') ||
      ((shown.querySelector(".rename") || {}).tabIndex = 0);
    Object.assign(list, { columns: MACHINE_COLUMNS.length, tops: null, items: itemsOf([rows], () => 26), drawn: oneStop,
      head: `<thead><tr>${head}</tr></thead>`,
      row: (row) => {
        const i = row.m, name = row.name, away = row.today ? "" : MARK;
        const named = state.renaming === i ? `<input data-m=${i} value="${xml(name)}" aria-label="${xml(texts().machine)}" ` +
          `size=12>${away}` : `${xml(name)}${away} <button class=rename data-m=${i} tabindex=-1 ` +
          `aria-label="${xml(say("rename", { name }))}">\u270e</button>`;
        return `${rowOf(row)}${named}</th>` +
          each(MACHINE_COLUMNS.slice(1), ([key, , shown], c) =>
            `<td data-k=${key}>${xml(shown(row.values[c + 1], state.machines[i]))}</td>`) +
          "</tr>";
      } });
    drawList(list);
    const field = box.querySelector("input");
    if (field) {
      field.focus();
      field.select();
    } else if (sorted) box.querySelector(`[data-sort=${sorted}]`).focus();
  });
  // Several: over the grid, how many did not start on the day read, and how
  // many of them have not for more than `unseenDays` working days. A number
  // typed changes the rows' class and the marks' words; the rows stay (this
  // view comes after theirs, which draw with the number in use).
  view("lang machines unseenDays", (t) => {
    if (!many()) return;
    const rows = office(), n = state.unseenDays, { off, over } = tally(rows, n);
    text("office-count", fillIn(plural(t.offCount, over), { k: num(off), n: num(rows.length), u: num(over),
      day: readDayName() }));
    text("unseen-words", count(n, "unseenMark"));
    doc.querySelectorAll("tr[data-m]").forEach((tr) => tr.classList.toggle("unseen", unused(rows[tr.dataset.m], n)));
  });
  // The views of a log with starts.
  const withStarts = (keys, draw) => view(keys, (t) => state.result && state.result.starts && draw(state.result, t));
  // The calendar, the charts and the tables below (page/views.js); then the
  // calendar's one cell in the Tab order, the focus going with it while in
  // the calendar.
  drawViews(V.details);
  withStarts("lang result year focusDay", () => {
    const calendar = byId("calendar"), old = calendar.querySelector('[tabindex="0"]');
    const cell = calendar.querySelector(`[data-day="${state.focusDay}"]`);
    if (!cell) return;
    if (old) old.setAttribute("tabindex", "-1");
    cell.setAttribute("tabindex", "0");
    if (calendar.contains(doc.activeElement) && doc.activeElement !== cell) cell.focus();
  });
  view(null, () => {
    for (const id in FIELDS) {
      const field = byId(id), value = state[FIELDS[id]];
      if (field.type === "checkbox") field.checked = value;
      else if (field.value !== value) field.value = value;
    }
  });

  // Another year chosen shows its newest weeks, where the calendar's box
  // starts (style.css), on a narrow screen as on the first draw.
  withStarts("year", () => {
    byId("calendar").scrollLeft = 0;
  });

  // The name typed for machine `input.dataset.m` kept, if `keep` and not blank.
  function renamed(input, keep) {
    const m = +input.dataset.m, name = input.value.trim(), old = state.machines[m];
    if (state.renaming !== m) return;
    set({ renaming: -1, ...(keep && name && name !== old.name ?
      { machines: state.machines.map((x) => (x === old ? { ...x, name } : x)) } : {}) });
  }

  function copyPath() {
    const field = byId("log-path");
    const byCommand = () => {
      field.select();
      set({ copied: doc.execCommand("copy") ? "copied" : "copyFailed" });
    };
    if (!navigator.clipboard) return byCommand();
    navigator.clipboard.writeText(state.path).then(() => set({ copied: "copied" }), byCommand);
  }

  // The day table as it shows, its filter too, oldest first.
  function downloadCsv() {
    const link = doc.createElement("a"), t = texts();
    link.href = URL.createObjectURL(new Blob([csvText((many() ? [t.machineCsv] : []).concat(t.csvHead.split(",")),
      state.found.rows.slice().sort(byDate(1)), many() && machineOf, t.csvSep)], { type: "text/csv;charset=utf-8" }));
    link.download = t.csvName;
    doc.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  }

  const asked = (call) => new Promise((resolve, reject) => call(resolve, reject));

  // A file dropped alone is read whatever its name; in a folder dropped, every log at any depth.
  async function logsIn(entry, alone) {
    if (entry.isFile) {
      return alone || isLog(entry.name) ?
        [{ file: await asked((ok, no) => entry.file(ok, no)), path: entry.fullPath.replace(/^\//, "") }] : [];
    }
    const reader = entry.createReader(), found = [];
    for (let batch; (batch = await asked((ok, no) => reader.readEntries(ok, no))).length;) {
      for (const child of batch) found.push(...(await logsIn(child, false)));
    }
    return found;
  }

  const filesOf = (files) => Array.from(files, (file) => ({ file, path: file.webkitRelativePath || file.name }));

  function onDrop(event) {
    event.preventDefault();
    set({ over: false });
    const data = event.dataTransfer;
    const entries = Array.from((data && data.items) || [], (item) => item.webkitGetAsEntry && item.webkitGetAsEntry());
    if (entries.length && entries.every(Boolean)) {
      // A read begun while the folders are walked is the latest, and stays.
      const read = state.read + 1;
      set({ read });
      return Promise.all(entries.map((entry) => logsIn(entry, true))).then(
        (found) => read === state.read && showGiven(found.flat()),
        (error) => read === state.read && set({ status: failed(entries[0].name, error) }));
    }
    if (data && data.files.length) showGiven(filesOf(data.files));
  }

  // Weeks are columns: up and down move a day, left and right a week.
  const MOVES = { ArrowUp: -1, ArrowDown: 1, ArrowLeft: -7, ArrowRight: 7 };
  const dayOf = (event) => {
    const cell = event.target.closest(".day");
    return cell ? +cell.dataset.day : null;
  };

  function onCalendarKey(event) {
    const day = dayOf(event), key = event.key;
    if (day === null) return;
    const span = spanOf(state.year);
    if (key === "Enter" || key === " ") {
      event.preventDefault();
      return set({ panel: day });
    }
    const next = key in MOVES ? day + MOVES[key] : key === "Home" ? span.from : key === "End" ? span.to : null;
    if (next === null) return;
    event.preventDefault();
    set({ focusDay: Math.min(span.to, Math.max(span.from, next)) });
  }

  function listen() {
    // On the element with id `target`, or on `target` itself.
    const on = (target, type, handler) => (typeof target === "string" ? byId(target) : target).addEventListener(type, handler);
    on("language", "click", () => {
      const lang = state.lang === "es" ? "en" : "es";
      storedLanguage(lang);
      set({ lang, copied: "", spoken: null, ...applied() });
    });
    on("copy-path", "click", copyPath);
    on("open-other", "click", () => set({ open: !state.open }));
    // What is typed in a field is used once typing pauses, or at once when
    // the field is left or Enter pressed: a thousand machines are not drawn
    // again at each key.
    const typed = (id, use) => {
      let timer = 0;
      on(id, "input", ({ target }) => {
        clearTimeout(timer);
        timer = setTimeout(() => use(target), SEARCH_PAUSE);
      });
      on(id, "change", ({ target }) => {
        clearTimeout(timer);
        use(target);
      });
    };
    // A whole number of days from 1 on; leaving the field shows the one in use.
    typed("unseen-days", ({ value }) => set(value >= 1 ? { unseenDays: Math.floor(value) } : {}));
    // A list changed starts again from its first rows.
    typed("find-machine", ({ value }) => set({ names: value }));
    on("only-off", "change", ({ target }) => set({ onlyOff: target.checked }));
    // The long lists draw the rows that come into view.
    on(byId("grid").parentNode, "scroll", scrolled("grid"));
    on(byId("machine-table").parentNode, "scroll", scrolled("machine-table"));
    // Emptied once read, so choosing the same logs again, grown since, reads
    // them again; of a folder, its logs alone.
    const chosenFiles = (folder) => ({ target }) => {
      const files = filesOf(target.files).filter(({ file }) => !folder || isLog(file.name));
      if (files.length || folder) showGiven(files).then(() => { target.value = ""; });
    };
    on("log-file", "change", chosenFiles(false));
    on("log-folder", "change", chosenFiles(true));
    on("machine", "change", ({ target }) => set(chosen(+target.value, state.machines, state.all, state.focusDay)));
    on("machine-table", "click", ({ target }) => {
      const button = target.closest("button");
      const key = button && button.dataset.sort;
      // Unused the longest first at the first click, the rest the smallest first.
      if (key) set({ sort: key, down: state.sort === key ? !state.down : key === "idle" });
      else if (button) set({ renaming: +button.dataset.m });
    });
    // The rows are one Tab stop: up and down go from row to row.
    on("machine-table", "keydown", (event) => {
      const from = event.target, all = Array.from(byId("machine-table").querySelectorAll(".rename"));
      const to = from.matches(".rename") && all[all.indexOf(from) + ({ ArrowUp: -1, ArrowDown: 1 }[event.key] || NaN)];
      if (!to) return;
      event.preventDefault();
      from.tabIndex = -1;
      to.tabIndex = 0;
      to.focus();
    });
    // Enter keeps the name typed and Escape the one before; either gives the
    // focus back to the name's button, if the name is still listed (a
    // search, or the table's first rows, may leave it out). Leaving the
    // field keeps it too.
    on("machine-table", "keydown", (event) => {
      const m = +event.target.dataset.m;
      if (event.target.tagName !== "INPUT" || (event.key !== "Enter" && event.key !== "Escape")) return;
      event.preventDefault();
      renamed(event.target, event.key === "Enter");
      queueMicrotask(() => byId("machine-table").querySelector(`button[data-m="${m}"]`)?.focus());
    });
    on("machine-table", "focusout", ({ target }) => target.tagName === "INPUT" && renamed(target, true));
    on(doc, "dragover", (event) => {
      event.preventDefault();
      if (event.dataTransfer) event.dataTransfer.dropEffect = "copy";
      set({ over: true });
    });
    on(doc, "dragleave", () => set({ over: false }));
    on(doc, "drop", onDrop);
    on("year", "change", ({ target }) => set({ year: +target.value, spoken: null,
      focusDay: dayIn(state.result.days, spanOf(+target.value), state.focusDay) }));
    on("calendar", "keydown", onCalendarKey);
    on("calendar", "focusin", (event) => set({ spoken: dayOf(event) }));
    // The first-start chart's marks are one Tab stop; the arrows go from mark to mark, as in a list.
    on("firsts", "keydown", (event) => {
      const next = event.target[{ ArrowLeft: "previousSibling", ArrowRight: "nextSibling" }[event.key]];
      if (!next) return;
      event.preventDefault();
      event.target.tabIndex = -1;
      next.tabIndex = 0;
      next.focus();
    });
    on("calendar", "click", (event) => {
      const day = dayOf(event);
      if (day !== null) set({ focusDay: day, panel: day });
    });
    const closeDay = () => {
      set({ panel: null });
      const cell = byId("calendar").querySelector('[tabindex="0"]');
      if (cell) cell.focus();
    };
    on("close-day", "click", closeDay);
    on("day-panel", "keydown", (event) => event.key === "Escape" && closeDay());
    on("clear-search", "click", () => {
      set({ search: "", ...searched("") });
      byId("search").focus();
    });
    // Searched once typing pauses: with years of days, each key would wait for a search.
    on("search", "input", ((timer) => ({ target }) => {
      set({ search: target.value });
      clearTimeout(timer);
      timer = setTimeout(() => state.found && set(searched(state.search)), SEARCH_PAUSE);
    })(0));
    const toPage = (page) => set({ page: Math.max(0, Math.min(page,
      Math.ceil(state.found.rows.length / PAGE_ROWS) - 1)) });
    on("first-page", "click", () => toPage(0));
    on("previous", "click", () => toPage(state.page - 1));
    on("next", "click", () => toPage(state.page + 1));
    on("last-page", "click", () => toPage(Infinity));
    on("csv", "click", downloadCsv);
    on("all-gaps", "click", () => {
      set({ allGaps: true });
      byId("gaps-list").focus();
    });
    on("gaps-form", "submit", (event) => {
      event.preventDefault();
      set(applied());
    });
    // The dates are kept as typed, and asked for with the rest: the order
    // and the weekends at once.
    on("gaps-form", "input", ({ target }) => target.type === "text" && set({ [FIELDS[target.id]]: target.value }));
    on("gaps-form", "change", ({ target }) => target.type !== "text" &&
      set({ [FIELDS[target.id]]: target.type === "checkbox" ? target.checked : target.value, ...applied() }));
    on(window, "beforeprint", () => set({ printing: true }));
    on(window, "afterprint", () => set({ printing: false }));
  }

  doc.body.insertAdjacentHTML("afterbegin", charts.levelPatternsSvg());
  listen();
  showCarriedLogs();
  render();
  // Last: the tests take its being there for the page having started.
  Object.assign(probe, { showFile, showFiles });
  globalThis.StartLogProbe = probe;
})();
