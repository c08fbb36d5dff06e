// What the page counts from logs already read: several machines' logs as
// one, each month's first starts, the day table's rows and its search.
(function (root) {
  "use strict";
  const { civilFromDays, dateTexts, longestGap, daysBetween, KEPT_UNREAD, KEPT_NOTES } = root.StartLog;
  // A start's moment, in seconds from the days' epoch: starts in order.
  const momentOf = (start) => start.day * 86400 + start.second;
  const earliest = (a, b) => (!a || momentOf(b) < momentOf(a) ? b : a);
  const latest = (a, b) => (!a || momentOf(b) >= momentOf(a) ? b : a);
  const byDay = (a, b) => a.day - b.day;

  // Several machines' logs read as one: a day counts every machine's starts,
  // and its first start is the earliest of any. What could not be read keeps
  // `m`, the machine it came from.
  function mergedResults(results) {
    const days = new Map(), sum = (key) => results.reduce((n, result) => n + result[key], 0);
    const tagged = (key, kept) =>
      results.flatMap((result, m) => result[key].map((item) => ({ ...item, m }))).slice(0, kept);
    const sums = (key) => {
      const out = results[0][key].map(() => 0);
      for (const result of results) result[key].forEach((n, i) => { out[i] += n; });
      return out;
    };
    // A day's own row, made once and added to: a district's machines have a
    // hundred thousand days between them, and only a few hundred dates.
    for (const result of results) {
      for (const { day, count, first, last } of result.days) {
        const seen = days.get(day);
        if (!seen) {
          days.set(day, { day, count, first, last });
          continue;
        }
        seen.count += count;
        if (first < seen.first) seen.first = first;
        if (last > seen.last) seen.last = last;
      }
    }
    const sorted = Array.from(days.values()).sort(byDay), starts = results.filter((result) => result.starts);
    return { lines: sum("lines"), starts: sum("starts"), days: sorted, hours: sums("hours"), weekdays: sums("weekdays"),
      firstStart: starts.map((result) => result.firstStart).reduce(earliest, null),
      lastStart: starts.map((result) => result.lastStart).reduce(latest, null),
      longestGap: longestGap(sorted), unread: tagged("unread", KEPT_UNREAD), unreadCount: sum("unreadCount"),
      notes: tagged("notes", KEPT_NOTES), noteCount: sum("noteCount"),
      machineDays: machineDays(results.map((result) => result.days)), machineCount: results.length };
  }

  // Numbers in order as a typed array sorts them, without a call back into
  // the page for each pair: a district's days hold a thousand first starts.
  const ascending = (values) => Array.from(Float64Array.from(values).sort());

  // Several machines' days, a day each with the first starts of the machines
  // that started then, earliest first: how many worked, and when they began.
  function machineDays(lists) {
    const days = new Map();
    for (const list of lists) {
      for (const { day, first } of list) (days.get(day) || days.set(day, []).get(day)).push(first);
    }
    return Array.from(days, ([day, firsts]) => ({ day, firsts: ascending(firsts) })).sort(byDay);
  }

  // The middle of sorted values, the lower of two, as each month's is.
  const middleOf = (sorted) => sorted[(sorted.length - 1) >> 1];

  // The whole hours, in seconds {from, to}, a chart of times of day spans:
  // around them all but strays, those further than an hour (or than the
  // middle 96% are wide) beyond the middle 96%, which would squeeze the rest
  // into a sliver; those are drawn at the edge.
  function hoursAround(values) {
    const sorted = values.slice().sort((a, b) => a - b), at = (p) => sorted[Math.round(p * (sorted.length - 1))];
    const bottom = at(0.02), top = at(0.98), reach = Math.max(3600, top - bottom);
    const kept = sorted.filter((value) => value >= bottom - reach && value <= top + reach);
    const low = kept[0], high = kept[kept.length - 1];
    const from = Math.floor(low / 3600);
    return { from: from * 3600, to: Math.max(Math.ceil(high / 3600), from + 1) * 3600 };
  }

  // Each month from `from` to `to` that has a start, with its days' earliest,
  // middle (the lower of two) and latest first start.
  function firstStartsByMonth(days, from, to) {
    const months = [];
    for (const entry of daysBetween(days, from, to)) {
      const { year, month } = civilFromDays(entry.day), last = months[months.length - 1];
      if (!last || last.year !== year || last.month !== month) months.push({ year, month, firsts: [] });
      months[months.length - 1].firsts.push(entry.first);
    }
    return months.map(({ year, month, firsts }) => {
      firsts.sort((a, b) => a - b);
      return { year, month, days: firsts.length, earliest: firsts[0], median: middleOf(firsts),
        latest: firsts[firsts.length - 1] };
    });
  }

  // The day table's rows: a row a day, or for all of several machines a row
  // a machine's day, each with `m`, its machine, in the machines' order; by
  // day, or the newest day first when `newest`. Each machine's days come in
  // order, so a day's rows are gathered in the machines' order and only the
  // dates are sorted.
  function machineRows(results, newest = false) {
    const days = new Map();
    results.forEach((result, m) => {
      for (const { day, count, first, last } of result.days) {
        const row = { day, count, first, last, m }, rows = days.get(day);
        if (rows) rows.push(row);
        else days.set(day, [row]);
      }
    });
    return Array.from(days.keys()).sort(newest ? (a, b) => b - a : (a, b) => a - b).flatMap((day) => days.get(day));
  }

  // The rows of `all` whose date holds `query` as DD/MM/YYYY or YYYY-MM-DD,
  // as {query, all, rows}. Each day is written out once a search; a query
  // that only grew looks only among what the shorter one found, and the same
  // query again gives `found` back as it was.
  function matching(found, all, query) {
    query = query.trim();
    if (found && found.all === all && found.query === query) return found;
    const among = found && found.all === all && query.includes(found.query) ? found.rows : all;
    return { query, all, rows: query ? among.filter((entry) => dateTexts(entry.day).includes(query)) : all };
  }

  Object.assign(root.StartLog, { mergedResults, firstStartsByMonth, machineRows, matching, machineDays,
    middleOf, hoursAround, momentOf });
})(globalThis);
