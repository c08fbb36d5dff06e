// Days as integer day numbers (days since 01/01/1970) worked out from a
// date's own digits; no Date, no time zone, so a start at 02:30 on the day the
// clocks change stays on that day at 02:30. Dates are written day first, as
// the log writes them.
(function (root) {
  "use strict";
  const MONTH_DAYS = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31];
  const div = (a, b) => Math.floor(a / b);

  function daysFromCivil(year, month, day) {
    const y = month <= 2 ? year - 1 : year, era = div(y, 400), yearOfEra = y - era * 400;
    const dayOfYear = div(153 * (month + (month > 2 ? -3 : 9)) + 2, 5) + day - 1;
    return era * 146097 + yearOfEra * 365 + div(yearOfEra, 4) - div(yearOfEra, 100) + dayOfYear - 719468;
  }

  function civilFromDays(days) {
    const z = days + 719468, era = div(z, 146097), dayOfEra = z - era * 146097;
    const yearOfEra = div(dayOfEra - div(dayOfEra, 1460) + div(dayOfEra, 36524) - div(dayOfEra, 146096), 365);
    const dayOfYear = dayOfEra - (365 * yearOfEra + div(yearOfEra, 4) - div(yearOfEra, 100));
    const mp = div(5 * dayOfYear + 2, 153), month = mp < 10 ? mp + 3 : mp - 9;
    return { year: yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day: dayOfYear - div(153 * mp + 2, 5) + 1 };
  }

  // Monday is 0: weeks in the log's countries start on Monday.
  const weekdayOf = (days) => (((days + 3) % 7) + 7) % 7;
  const isLeapYear = (year) => (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0;
  const daysInMonth = (year, month) => (month === 2 && isLeapYear(year) ? 29 : MONTH_DAYS[month - 1]);
  const two = (n) => (n < 10 ? "0" : "") + n;
  const four = (n) => ("000" + n).slice(-4);

  // A day's date as [DD, MM, YYYY].
  function parts(days) {
    const c = civilFromDays(days);
    return [two(c.day), two(c.month), four(c.year)];
  }

  const dateText = (days) => parts(days).join("/");
  const isoDateText = (days) => parts(days).reverse().join("-");
  // Both ways the day table's search looks for a date, from one conversion.
  function dateTexts(days) {
    const p = parts(days);
    return p.join("/") + "\n" + p.reverse().join("-");
  }

  const timeText = (seconds) => two(div(seconds, 3600)) + ":" + two(div(seconds, 60) % 60) + ":" + two(seconds % 60);
  // HH:MM of a second of the day.
  const minuteText = (seconds) => timeText(seconds).slice(0, 5);

  // A date typed as DD/MM/YYYY (D/M/YYYY too), as a day number; null when it names no day.
  function dayFromText(text) {
    const m = /^\s*(\d{1,2})\/(\d{1,2})\/(\d{4})\s*$/.exec(text);
    if (!m) return null;
    const d = +m[1], mo = +m[2], y = +m[3];
    return y < 1 || mo < 1 || mo > 12 || d < 1 || d > daysInMonth(y, mo) ? null : daysFromCivil(y, mo, d);
  }

  Object.assign(root.StartLog, {
    daysFromCivil, civilFromDays, weekdayOf, daysInMonth, dateText, isoDateText, dateTexts, timeText, minuteText,
    dayFromText,
  });
})(globalThis);
