// The machines whose logs the page reads, from the paths they were read
// from: which logs are one machine's, what each machine is called, and one
// machine's logs read as one.
(function (root) {
  "use strict";
  const { facts, longestGap, weekdayOf, KEPT_UNREAD, KEPT_NOTES } = root.StartLog;
  const LOG_NAME = facts.log_name.toLowerCase();
  const KEPT_PREFIX = facts.kept_log.prefix.toLowerCase(), KEPT_SUFFIX = facts.kept_log.suffix.toLowerCase();
  // Every machine's install folder is called this.
  const INSTALL_FOLDER = "startlog";
  const UNC_HOST = /^[\\/]{2}(?:[?.][\\/]UNC[\\/])?([^\\/?.][^\\/]*)[\\/]/i;
  // The forms of a path that name what its plain form names.
  const LONG_FORM = /^[\\/]{2}[?.][\\/](?:UNC[\\/])?/i;

  // A machine's earlier history, set aside beside its log: any name between
  // the kept log's prefix and suffix, compared as the log's own name is.
  const isKeptLog = (name) => {
    const lower = name.toLowerCase();
    return lower.length >= KEPT_PREFIX.length + KEPT_SUFFIX.length && lower.startsWith(KEPT_PREFIX) &&
      lower.endsWith(KEPT_SUFFIX);
  };
  const isLog = (name) => name.toLowerCase() === LOG_NAME || isKeptLog(name);

  // The folders of a path and its file's name, in the long form's place the plain one's.
  function partsOf(path) {
    const parts = path.replace(LONG_FORM, (form) => (/unc/i.test(form) ? "\\\\" : "")).split(/[\\/]/).filter(Boolean);
    return { folders: parts.slice(0, -1), file: parts[parts.length - 1] || path };
  }

  // A log is named by the folder that holds it, or if it has another name
  // than a log's (a copy from one machine of many), by that name. A log
  // read from a machine's install folder over the network
  // (\\PC01\C$\Program Files (x86)\startlog\) is named by its host instead,
  // in the \\?\UNC\ form as well.
  function machineName(path) {
    const { folders, file } = partsOf(path);
    if (!isLog(file) || !folders.length) return file;
    const folder = folders[folders.length - 1], host = UNC_HOST.exec(path);
    return host && folder.toLowerCase() === INSTALL_FOLDER ? host[1] : folder;
  }

  // One machine's logs and what tells it from another: a log's folder (its
  // log and the history kept beside it are one machine), or a copy's own
  // path. `runs` are the names a machine may be called by when its name is
  // another's too, their last the folder or copy it is named by; `before`
  // goes in front of them, a host's name, which its folders would lose.
  function machineOf(path, i) {
    const { folders, file } = partsOf(path), host = UNC_HOST.exec(path), name = machineName(path);
    const byFolder = isLog(file) && folders.length > 0, named = byFolder ? folders : folders.concat(file);
    const hosted = Boolean(byFolder && host) && folders[folders.length - 1].toLowerCase() === INSTALL_FOLDER;
    // A file given by its name alone (as a file field gives it) is no folder's.
    const key = folders.length ? named.join("\\").toLowerCase() : "\0" + i;
    return { name, key, runs: hosted ? named.slice(1) : named, before: hosted ? name + "\\" : "" };
  }

  const same = (a, b) => a.toLowerCase() === b.toLowerCase();

  // Machines whose names are one, each named by the shortest run of its last
  // folders that no other one's folders end in, or else by its folders
  // within the deepest folder that holds them all: the one whose folder that
  // is by its plain name, one nested below it by its path from there.
  function namesApart(machines) {
    const depth = Math.min(...machines.map((m) => m.runs.length)) - 1;
    let common = 0;
    while (common < depth && machines.every((m) => same(m.runs[common], machines[0].runs[common]))) common++;
    const within = machines.map((m) => m.runs.slice(common));
    const endsIn = (runs, end) => end.length <= runs.length &&
      end.every((part, i) => same(part, runs[runs.length - end.length + i]));
    return within.map((runs, i) => {
      let n = 1;
      while (n < runs.length && within.some((other, j) => j !== i && endsIn(other, runs.slice(-n)))) n++;
      return machines[i].before + runs.slice(-n).join("\\");
    });
  }

  // The machines the logs at `paths` are, in the order of their first log:
  // each {name, logs}, `logs` the indexes of its paths. Where two machines
  // would have one name, each is told apart by its folders.
  function machinesOf(paths) {
    const byKey = new Map(), machines = [];
    paths.forEach((path, i) => {
      const machine = machineOf(path, i), known = byKey.get(machine.key);
      if (known) return known.logs.push(i);
      byKey.set(machine.key, Object.assign(machine, { logs: [i] }));
      machines.push(machine);
    });
    const byName = new Map();
    for (const machine of machines) {
      const name = machine.name.toLowerCase();
      (byName.get(name) || byName.set(name, []).get(name)).push(machine);
    }
    for (const alike of byName.values()) {
      if (alike.length > 1) namesApart(alike).forEach((name, i) => { alike[i].name = name; });
    }
    // Files known by their names alone can only be numbered: " (2)", " (3)"…
    const taken = new Set();
    return machines.map(({ name, logs }) => {
      let shown = name;
      for (let n = 2; taken.has(shown.toLowerCase()); n++) shown = `${name} (${n})`;
      taken.add(shown.toLowerCase());
      return { name: shown, logs };
    });
  }

  // One machine's logs read as one (its log and the history kept beside
  // it, which may overlap it, or two copies of one log): each start counted
  // as many times as the most any one of them holds it. What could not be
  // read is kept from each in turn.
  function oneMachine(results) {
    if (results.length === 1) return results[0];
    const most = new Map();
    for (const result of results) {
      const counts = new Map();
      result.times.forEach((seconds, day) => seconds.forEach((second) => {
        const key = day * 86400 + second;
        counts.set(key, (counts.get(key) || 0) + 1);
      }));
      counts.forEach((n, key) => most.set(key, Math.max(n, most.get(key) || 0)));
    }
    const keys = Array.from(most.keys()).sort((a, b) => a - b), byDay = new Map(), times = new Map();
    const dayOf = (key) => Math.floor(key / 86400);
    const hours = new Array(24).fill(0), weekdays = new Array(7).fill(0);
    let starts = 0;
    for (const key of keys) {
      const day = dayOf(key), second = key - day * 86400, n = most.get(key), entry = byDay.get(day);
      starts += n;
      hours[Math.floor(second / 3600)] += n;
      weekdays[weekdayOf(day)] += n;
      if (entry) Object.assign(entry, { count: entry.count + n, last: second });
      else byDay.set(day, { day, count: n, first: second, last: second });
      const list = times.get(day) || times.set(day, []).get(day);
      for (let i = 0; i < n; i++) list.push(second);
    }
    const days = Array.from(byDay.values());
    const at = (key) => (key === undefined ? null : { valid: true, day: dayOf(key), second: key - dayOf(key) * 86400 });
    const sum = (name) => results.reduce((n, result) => n + result[name], 0);
    const kept = (name, room) => results.flatMap((result) => result[name]).slice(0, room);
    return { lines: sum("lines"), starts, days, times, hours, weekdays, firstStart: at(keys[0]),
      lastStart: at(keys[keys.length - 1]), longestGap: longestGap(days), unread: kept("unread", KEPT_UNREAD),
      unreadCount: sum("unreadCount"), notes: kept("notes", KEPT_NOTES), noteCount: sum("noteCount") };
  }

  Object.assign(root.StartLog, { isLog, isKeptLog, machineName, machinesOf, oneMachine });
})(globalThis);
