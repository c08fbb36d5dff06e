// Runs of days without a start, and the spans of days the calendar shows.
// `days` is a log's days with a start, {day, ...} sorted by day.
(function (root) {
  "use strict";
  const { daysFromCivil, civilFromDays, weekdayOf } = root.StartLog;

  // Where `day` is, or would go, in the sorted days.
  function firstIndexFrom(days, day) {
    let lo = 0, hi = days.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (days[mid].day < day) lo = mid + 1;
      else hi = mid;
    }
    return lo;
  }

  // The days from `from` to `to` that have a start, in order.
  function daysBetween(days, from, to) {
    const found = [];
    for (let i = firstIndexFrom(days, from); i < days.length && days[i].day <= to; i++) found.push(days[i]);
    return found;
  }

  // Days without a start from `from` to `to`, both included, as runs {from, to}.
  function daysWithoutStart(days, from, to) {
    const runs = [];
    let next = from;
    for (const { day } of daysBetween(days, from, to)) {
      if (day > next) runs.push({ from: next, to: day - 1 });
      next = day + 1;
    }
    if (next <= to) runs.push({ from: next, to });
    return runs;
  }

  // The longest run between two starts, with its length; null when none.
  function longestGap(days) {
    let best = null;
    for (let i = 1; i < days.length; i++) {
      const length = days[i].day - days[i - 1].day - 1;
      if (length > 0 && (!best || length > best.length)) {
        best = { from: days[i - 1].day + 1, to: days[i].day - 1, length };
      }
    }
    return best;
  }

  const weekend = (day) => weekdayOf(day) > 4;

  // Runs {from, to, n} of `n` days without a start. Left without weekends, a
  // run begins and ends on a weekday and counts weekdays alone: what is left
  // is a real absence.
  function runsOf(days, from, to, workdays) {
    return daysWithoutStart(days, from, to).map((run) => {
      let { from: a, to: b } = run, n = 0;
      while (workdays && a <= b && weekend(a)) a++;
      while (workdays && b >= a && weekend(b)) b--;
      for (let day = a; day <= b; day++) n += !(workdays && weekend(day));
      return { from: a, to: b, n };
    }).filter((run) => run.n);
  }

  const daysIn = (runs) => runs.reduce((sum, run) => sum + run.n, 0);
  // Days without a start from a log's first start up to `readDay`, the day
  // it was read: a machine that stopped starting is absent to that day.
  const daysOff = (result, workdays, readDay) => daysIn(runsOf(result.days, result.firstStart.day,
    Math.max(result.lastStart.day, readDay || 0), workdays));

  // The spell still going on when the log was read, from the day after its
  // last start up to `readDay`, with its length; null when it started that day.
  function openSpell(result, readDay) {
    const from = result.lastStart.day + 1;
    return readDay >= from ? { from, to: readDay, length: readDay - from + 1, open: true } : null;
  }

  // The longest spell without a start, the open one among them; the open
  // one wins a tie, as the one still going on.
  function longestSpell(result, readDay) {
    const open = openSpell(result, readDay), closed = result.longestGap;
    return open && (!closed || open.length >= closed.length) ? open : closed;
  }

  // The days of `year`, {from, to}; year 0 is the twelve months up to the
  // month of `lastDay`, where the page opens. A month and 31 days on from the
  // first of a month is always in the next one.
  function yearSpan(year, lastDay) {
    if (year) return { from: daysFromCivil(year, 1, 1), to: daysFromCivil(year + 1, 1, 1) - 1 };
    const { year: y, month } = civilFromDays(lastDay), from = daysFromCivil(y - 1, month, 1) + 31;
    return { from: from - civilFromDays(from).day + 1, to: daysFromCivil(y + (month > 11), month % 12 + 1, 1) - 1 };
  }

  // The years with a start, in order; `none` alone when there are none.
  function yearsOf(days, none) {
    const years = [];
    days.forEach((entry) => {
      const year = civilFromDays(entry.day).year;
      if (years[years.length - 1] !== year) years.push(year);
    });
    return years.length ? years : [none];
  }

  // The day the calendar's focus goes to in `span`: `day` if it is in it,
  // else the span's first day with a start, else its first day.
  function dayIn(days, span, day) {
    if (day >= span.from && day <= span.to) return day;
    const [first] = daysBetween(days, span.from, span.to);
    return first ? first.day : span.from;
  }

  Object.assign(root.StartLog, {
    firstIndexFrom, daysBetween, daysWithoutStart, longestGap, runsOf, daysIn, daysOff, openSpell, longestSpell,
    yearSpan, yearsOf, dayIn
  });
})(globalThis);
