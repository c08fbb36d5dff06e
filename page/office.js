// The office's answer to "who did not start?", counted: each machine's days
// unused up to the day its logs were read, in working days, so that a day the
// whole fleet took off is no one's absence; machines grouped by the folder
// above their own (a district's schools), found by name; and how the
// all-machines calendar grades a day by the machines missing from it.
(function (root) {
  "use strict";
  const { weekdayOf, firstIndexFrom, machineName } = root.StartLog;

  // A counter of the working days from one day to another, both included:
  // weekdays on which some machine of the fleet started, of `days`, the
  // fleet's days with a start. With one machine (`fleet` false), any weekday.
  function workingDays(days, fleet) {
    const kept = days.filter((entry) => weekdayOf(entry.day) < 5);
    return (from, to) => {
      let n = 0;
      if (fleet) return Math.max(0, firstIndexFrom(kept, to + 1) - firstIndexFrom(kept, from));
      for (let day = from; day <= to; day++) n += weekdayOf(day) < 5;
      return n;
    };
  }

  // Each machine, {name, result, readDay}, as the first screen counts it: `m`
  // its place, `last` its last start, `today` whether that was on `now` (the
  // fleet's day read) or later, `off` the days after it up to its own day
  // read and `idle` the working days among them (null for one that never
  // started). `days` are the fleet's days with a start.
  function officeOf(machines, now, days) {
    const count = workingDays(days, machines.filter((x) => x.result.starts).length > 1);
    return machines.map(({ name, result, readDay }, m) => {
      const last = result.lastStart;
      return { m, name, last, today: !!last && last.day >= now, off: last && Math.max(0, readDay - last.day),
        idle: last && count(last.day + 1, readDay) };
    });
  }

  // Unused for more than `n` working days, or never started at all.
  const unused = (row, n) => row.idle === null || row.idle > n;

  // How many did not start on the day read, and how many are unused for more than `n` working days.
  const tally = (rows, n) => ({ off: rows.filter((row) => !row.today).length,
    over: rows.filter((row) => unused(row, n)).length });

  // The first screen's order: those not started on the day read first, the
  // longest unused (one never started) first among them, then by name.
  const away = (row) => (row.off === null ? Infinity : row.off);
  const byAbsence = (compare) => (a, b) => a.today - b.today || away(b) - away(a) || compare(a.name, b.name);

  // Each machine's group, of the path of its first log: the folders above
  // its own, below those all machines share, as "region\school" or just
  // "school"; "" for a machine not named by its folder (a copy, a host's
  // install folder) or right in the shared folders. All "" unless there are
  // two groups or more.
  function groupsOf(paths) {
    const folders = paths.map((path) => {
      const parts = path.split(/[\\/]/).filter(Boolean).slice(0, -1);
      return parts.length && parts[parts.length - 1] === machineName(path) ? parts : null;
    });
    const named = folders.filter(Boolean), same = (a, b) => a.toLowerCase() === b.toLowerCase();
    let shared = 0;
    while (named.length && named.every((parts) => parts.length > shared && same(parts[shared], named[0][shared]))) {
      shared++;
    }
    const groups = folders.map((parts) => (parts ? parts.slice(shared, -1).join("\\") : ""));
    return new Set(groups.filter(Boolean)).size > 1 ? groups : groups.map(() => "");
  }

  // Rows in groups, by the group of each, {group, rows}, the groups in the
  // order of their first row: rows sorted stay sorted within each, and the
  // first row leads.
  function inGroups(rows, groupOf) {
    const groups = new Map();
    for (const row of rows) {
      const group = groupOf(row);
      (groups.get(group) || groups.set(group, []).get(group)).push(row);
    }
    return Array.from(groups, ([group, grouped]) => ({ group, rows: grouped }));
  }

  // Whether a text holds `query`, whatever their case and accents.
  const folded = (text) => text.normalize("NFD").replace(/[\u0300-\u036f]/g, "").toLowerCase();
  const holds = (query) => {
    const wanted = folded(query.trim());
    return (text) => folded(text).includes(wanted);
  };

  // The calendar's grade of a day on which `started` of the `of` machines
  // that ever started did: 4 all of them, 3 and 2 a few missing, 1 more, 0
  // none. The steps grow with the fleet: 1-2 and 3-5 missing of 30.
  function gradeOf(started, of) {
    const missing = of - started, few = Math.max(1, Math.round(of / 15));
    return !started ? 0 : !missing ? 4 : missing <= few ? 3 : missing <= Math.max(few + 1, Math.round(of / 6)) ? 2 : 1;
  }

  // Where each of a list's rows starts, of their heights, and last where
  // the list ends.
  function topsOf(heights) {
    const tops = [0];
    for (const height of heights) tops.push(tops[tops.length - 1] + height);
    return tops;
  }

  // The rows of a long list to draw in a box that shows `height` pixels of
  // it from `top`, its scroll position: those in view and those within
  // `margin` either side; `tops` as topsOf gives them. {from, to, before,
  // after}: the rows from `from` up to `to`, not included, `before` pixels
  // standing for the rows above them and `after` for those below.
  function rowWindow(tops, top, height, margin) {
    const n = tops.length - 1;
    // How many rows start above `y`, or at it too if `at`.
    const above = (y, at) => {
      let low = 0, high = n;
      while (low < high) {
        const middle = (low + high) >> 1;
        if (tops[middle] < y || (at && tops[middle] === y)) low = middle + 1;
        else high = middle;
      }
      return low;
    };
    const from = Math.max(0, above(top - margin, true) - 1);
    const to = Math.max(Math.min(n, from + 1), above(top + height + margin, false));
    return { from, to, before: tops[from], after: tops[n] - tops[to] };
  }

  Object.assign(root.StartLog, { workingDays, officeOf, unused, tally, byAbsence, groupsOf, inGroups, holds, gradeOf,
    topsOf, rowWindow });
})(globalThis);
