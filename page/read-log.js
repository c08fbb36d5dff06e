// Reads the bytes of "Registro de Arranques.txt" into plain numbers: no DOM
// here, so the same code runs in the page, in the tests and in the bench.
// Days are integer day numbers (days since 01/01/1970) worked out from the
// record's own digits; no Date, no time zone, so a start at 02:30 on the day
// the clocks change stays on that day at 02:30.
(function (root) {
  "use strict";
  const LOG_NAME = "Registro de Arranques.txt";
  // A record as startlog writes it: a capital letter stands for a digit,
  // anything else for itself.
  const TEMPLATE = "DD/MM/YYYY a las HH:MM:SS";
  const RECORD_LENGTH = TEMPLATE.length; // without its line end
  // Where each field's digits start; the month's MM comes before the minute's.
  const DAY_AT = TEMPLATE.indexOf("DD"), MONTH_AT = TEMPLATE.indexOf("MM"), YEAR_AT = TEMPLATE.indexOf("YYYY");
  const HOUR_AT = TEMPLATE.indexOf("HH"), MINUTE_AT = TEMPLATE.lastIndexOf("MM"), SECOND_AT = TEMPLATE.indexOf("SS");
  const SHOWN_LENGTH = 120; // of an unread text; the rest is only counted
  // What is kept to be shown; the rest is only counted, so that a file that
  // is no log at all is read in memory that does not grow with it.
  const KEPT_UNREAD = 1000, KEPT_NOTES = 200;
  // A line longer than this keeps only its start and its last record's worth.
  const LONG_LINE = 1 << 20;
  const CR = 13, LF = 10;
  // What each byte shows as, through windows-1252 as the log was written.
  const CHARS = new TextDecoder("windows-1252").decode(Uint8Array.from({ length: 256 }, (_, i) => i));
  const UTF8 = new TextDecoder("utf-8", { fatal: true });
  // What may stand for itself in a shown text: what windows-1252 prints, save
  // the no-break space and the soft hyphen, which pass for a space or for
  // nothing, and the ellipsis, which marks a text cut short.
  const SHOWN = new Set(Array.from(CHARS).filter((ch) => {
    const c = ch.charCodeAt(0);
    return c >= 32 && (c < 127 || c > 160) && c !== 173 && c !== 8230 && ch !== "\\";
  }));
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

  function dateText(days) {
    const c = civilFromDays(days);
    return two(c.day) + "/" + two(c.month) + "/" + four(c.year);
  }

  function isoDateText(days) {
    const c = civilFromDays(days);
    return four(c.year) + "-" + two(c.month) + "-" + two(c.day);
  }

  // Both ways the day table's search looks for a date, from one conversion.
  function dateTexts(days) {
    const c = civilFromDays(days), d = two(c.day), m = two(c.month), y = four(c.year);
    return d + "/" + m + "/" + y + "\n" + y + "-" + m + "-" + d;
  }

  const timeText = (seconds) => two(div(seconds, 3600)) + ":" + two(div(seconds, 60) % 60) + ":" + two(seconds % 60);

  // A date typed as DD/MM/YYYY (D/M/YYYY too), as a day number; null when it names no day.
  function dayFromText(text) {
    const m = /^\s*(\d{1,2})\/(\d{1,2})\/(\d{4})\s*$/.exec(text);
    if (!m) return null;
    const d = +m[1], mo = +m[2], y = +m[3];
    return y < 1 || mo < 1 || mo > 12 || d < 1 || d > daysInMonth(y, mo) ? null : daysFromCivil(y, mo, d);
  }

  // For each byte of a record: whether a digit goes there, or else which byte.
  const DIGIT_AT = Array.from(TEMPLATE, (ch) => ch >= "A" && ch <= "Z");
  const LITERAL_AT = Array.from(TEMPLATE, (ch) => ch.charCodeAt(0));
  const isDigit = (byte) => byte >= 48 && byte <= 57;
  const twoDigits = (bytes, at) => (bytes[at] - 48) * 10 + bytes[at + 1] - 48;

  // One plain loop with no allocation: it runs for every line of the log.
  function hasRecordShape(bytes, at) {
    for (let i = 0; i < RECORD_LENGTH; i++) {
      const byte = bytes[at + i];
      if (DIGIT_AT[i] ? !isDigit(byte) : byte !== LITERAL_AT[i]) return false;
    }
    return true;
  }

  // The record whose text starts at `at`: {valid, day, second}, or null when
  // the bytes there are not shaped like one.
  function recordAt(bytes, at) {
    if (!hasRecordShape(bytes, at)) return null;
    const day = twoDigits(bytes, at + DAY_AT), month = twoDigits(bytes, at + MONTH_AT);
    const year = twoDigits(bytes, at + YEAR_AT) * 100 + twoDigits(bytes, at + YEAR_AT + 2);
    const hour = twoDigits(bytes, at + HOUR_AT), minute = twoDigits(bytes, at + MINUTE_AT), second = twoDigits(bytes, at + SECOND_AT);
    // No Windows clock gives a year before 1601.
    const valid = year >= 1601 && month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth(year, month) &&
      hour <= 23 && minute <= 59 && second <= 59;
    return valid ? { valid, day: daysFromCivil(year, month, day), second: hour * 3600 + minute * 60 + second } : { valid };
  }

  const hex = (code) => (code < 256 ? "\\x" + (code < 16 ? "0" : "") : "\\u{") + code.toString(16).toUpperCase() + (code < 256 ? "" : "}");

  function isUtf8(bytes) {
    try {
      UTF8.decode(bytes);
      return true;
    } catch {
      return false;
    }
  }

  // Bytes as text someone can read and copy: as UTF-8 when the whole text is
  // (a log an editor saved again), else as windows-1252, as startlog writes.
  // What would not show, or would pass for something else, is escaped: a
  // byte as \xHH, a character beyond windows-1252 as \u{H}, a run of one
  // byte as \N×\xHH (NTFS leaves thousands of NULs after a power cut). A
  // backslash is doubled, so every escape starts with a lone one and reads
  // only one way. `hidden` bytes more, not given, are counted at the end.
  function escapedText(bytes, from, to, hidden = 0) {
    const asUtf8 = isUtf8(bytes.subarray(from, to)), out = [];
    let i = from, length = 0;
    while (i < to && length < SHOWN_LENGTH) {
      let code = bytes[i], size = 1;
      if (asUtf8 && code > 127) {
        size = code < 224 ? 2 : code < 240 ? 3 : 4;
        code &= 127 >> size;
        for (let k = 1; k < size; k++) code = (code << 6) | (bytes[i + k] & 63);
      }
      const ch = asUtf8 ? String.fromCodePoint(code) : CHARS[code];
      let run = i + size, piece = ch;
      if (ch === "\\") piece = "\\\\";
      else if (!SHOWN.has(ch)) {
        while (size === 1 && run < to && bytes[run] === code) run++;
        piece = (run - i > size ? "\\" + (run - i) + "\u00d7" : "") + hex(code);
      }
      out.push(piece);
      length += piece.length;
      i = run;
    }
    const left = to - i + hidden;
    return out.join("") + (left ? "\u2026 (+" + left + ")" : "");
  }

  const keyOf = (record) => record.day * 86400 + record.second;
  const recordText = (record) => dateText(record.day) + TEMPLATE.slice(YEAR_AT + 4, HOUR_AT) + timeText(record.second);

  function countStart(tally, record, line) {
    tally.starts++;
    const entry = tally.byDay.get(record.day);
    if (entry) {
      entry.count++;
      entry.first = Math.min(entry.first, record.second);
      entry.last = Math.max(entry.last, record.second);
    } else {
      tally.byDay.set(record.day, { day: record.day, count: 1, first: record.second, last: record.second });
    }
    tally.hours[div(record.second, 3600)]++;
    tally.weekdays[weekdayOf(record.day)]++;
    const key = keyOf(record), before = tally.previous;
    // A clock set back gives a start earlier than the one before it: it still
    // happened, so it counts, but it is worth a word.
    if (before && key < keyOf(before.record) && tally.noteCount++ < KEPT_NOTES) {
      tally.notes.push({ line, text: recordText(record), after: before.line, afterText: recordText(before.record) });
    }
    tally.previous = { record, line };
    if (!tally.first || key < keyOf(tally.first)) tally.first = record;
    if (!tally.last || key >= keyOf(tally.last)) tally.last = record;
  }

  function unreadLine(tally, line, reason, bytes, from, to, hidden) {
    if (tally.unreadCount++ < KEPT_UNREAD) tally.unread.push({ line, reason, text: escapedText(bytes, from, to, hidden) });
  }

  // A start is the whole record at the end of a line: a full disk can leave a
  // partial record with no line end, and the next start's record then follows
  // it on the same line. What stands before the record is reported, not lost.
  // A long line comes as its start and its last bytes, `hidden` more between.
  function readLine(tally, bytes, from, to, line, hidden = 0) {
    if (from === to) return;
    const at = to - RECORD_LENGTH, record = at >= from ? recordAt(bytes, at) : null;
    if (record && record.valid) {
      countStart(tally, record, line);
      if (at > from) unreadLine(tally, line, "before", bytes, from, at, hidden);
    } else {
      const shownTo = hidden ? at : to;
      unreadLine(tally, line, record ? "impossible" : "unreadable", bytes, from, shownTo, to - shownTo + hidden);
    }
  }

  function joined(pieces) {
    const out = new Uint8Array(pieces.reduce((n, piece) => n + piece.length, 0));
    let at = 0;
    pieces.forEach((piece) => {
      out.set(piece, at);
      at += piece.length;
    });
    return out;
  }

  // An editor may save the log again in another encoding, and startlog then
  // goes on adding its records in ANSI after it. A byte-order mark at the
  // start tells: UTF-8's is dropped (its records are ASCII as they were);
  // UTF-16 is turned into UTF-8 up to where a record in ANSI follows, which
  // is where startlog went on writing. Gives each piece of the file as bytes
  // to read; a piece may be kept back to look ahead into the next.
  function fromEncoding() {
    // order: 0 bytes as they are, 1 UTF-16 LE, 2 UTF-16 BE. What is kept
    // back starts with the byte before it, where a record may start in BE.
    let order = -1, rest = null, back = 0;
    return (piece, last) => {
      let bytes = rest ? joined([rest, piece]) : piece, i = back;
      rest = null;
      if (order < 0) {
        if (bytes.length < 3 && !last) {
          rest = bytes;
          return bytes.subarray(0, 0);
        }
        const b = bytes;
        order = b[0] === 255 && b[1] === 254 ? 1 : b[0] === 254 && b[1] === 255 ? 2 : 0;
        bytes = b.subarray(order ? 2 : b[0] === 239 && b[1] === 187 && b[2] === 191 ? 3 : 0);
      }
      if (!order) return bytes;
      const n = bytes.length, high = order === 1 ? 1 : 0, out = new Uint8Array(n * 2);
      let o = 0;
      for (; i + 1 < n && (last || i + RECORD_LENGTH + 1 < n); i += 2) {
        const unit = bytes[i + high] * 256 + bytes[i + 1 - high];
        // In BE a record may start in the low byte of the unit before, which went out as itself.
        if (bytes[i + high] && [i - 1, i, i + 1].some((at) => at >= 0 && hasRecordShape(bytes, at))) {
          order = 0;
          break;
        }
        if (unit < 128) out[o++] = unit;
        else if (unit < 2048) out.set([192 | (unit >> 6), 128 | (unit & 63)], (o += 2) - 2);
        else out.set([224 | (unit >> 12), 128 | ((unit >> 6) & 63), 128 | (unit & 63)], (o += 3) - 3);
      }
      if (order && !last) {
        back = i > 0 ? 1 : 0;
        rest = bytes.slice(i - back);
        return out.subarray(0, o);
      }
      return joined([out.subarray(0, o), bytes.subarray(i)]);
    };
  }

  function longestGap(days) {
    let best = null;
    for (let i = 1; i < days.length; i++) {
      const length = days[i].day - days[i - 1].day - 1;
      if (length > 0 && (!best || length > best.length)) best = { from: days[i - 1].day + 1, to: days[i].day - 1, length };
    }
    return best;
  }

  // Reads a log piece by piece, so that no file, however large, is ever held
  // whole: read(piece, last) takes the pieces in order and gives what it
  // found after the last. CR LF, LF and CR alone all end a line; the last
  // line may have no end, and a line may run over from one piece to the next.
  function logReader() {
    const tally = { lines: 0, starts: 0, byDay: new Map(), hours: new Array(24).fill(0), weekdays: new Array(7).fill(0),
      unread: [], unreadCount: 0, notes: [], noteCount: 0, previous: null, first: null, last: null };
    const decoded = fromEncoding();
    // The line still open at the end of a piece: its pieces, or once long its head and its last bytes.
    let open = null, skipLF = false;

    function keep(bytes) {
      if (!open) open = { pieces: [], length: 0, head: null, tail: null };
      open.length += bytes.length;
      if (open.head) {
        const tail = joined([open.tail, bytes.subarray(Math.max(0, bytes.length - RECORD_LENGTH))]);
        open.tail = tail.slice(Math.max(0, tail.length - RECORD_LENGTH));
      } else {
        open.pieces.push(bytes.slice());
        if (open.length > LONG_LINE) Object.assign(open, { head: joined(open.pieces), tail: new Uint8Array(0), pieces: null });
      }
    }

    function close() {
      const bytes = open.head ? joined([open.head, open.tail]) : joined(open.pieces);
      readLine(tally, bytes, 0, bytes.length, ++tally.lines, open.length - bytes.length);
      open = null;
    }

    function read(piece, last) {
      const bytes = decoded(piece, last), n = bytes.length;
      let start = 0;
      if (skipLF && n) {
        skipLF = false;
        if (bytes[0] === LF) start = 1;
      }
      while (start < n) {
        let end = start;
        while (end < n && bytes[end] !== LF && bytes[end] !== CR) end++;
        if (open || end === n) keep(bytes.subarray(start, end));
        if (end === n) break;
        if (open) close();
        else readLine(tally, bytes, start, end, ++tally.lines);
        if (bytes[end] === CR && end + 1 === n) skipLF = true;
        start = end + (bytes[end] === CR && bytes[end + 1] === LF ? 2 : 1);
      }
      if (!last) return null;
      if (open) close();
      const days = Array.from(tally.byDay.values()).sort((a, b) => a.day - b.day);
      return { lines: tally.lines, starts: tally.starts, days, hours: tally.hours, weekdays: tally.weekdays,
        firstStart: tally.first, lastStart: tally.last, longestGap: longestGap(days), unread: tally.unread,
        unreadCount: tally.unreadCount, notes: tally.notes, noteCount: tally.noteCount };
    }
    return { read };
  }

  const readLog = (bytes) => logReader().read(bytes, true);
  const earliest = (a, b) => (!a || keyOf(b) < keyOf(a) ? b : a), latest = (a, b) => (!a || keyOf(b) >= keyOf(a) ? b : a);

  // Several machines' logs read as one: a day counts every machine's starts,
  // and its first start is the earliest of any. What could not be read keeps
  // `m`, the machine it came from.
  function mergedResults(results) {
    const byDay = new Map(), sum = (key) => results.reduce((n, result) => n + result[key], 0);
    const tagged = (key, kept) => results.flatMap((result, m) => result[key].map((item) => ({ ...item, m }))).slice(0, kept);
    const sums = (key) => results.reduce((out, result) => out.map((n, i) => n + result[key][i]), results[0][key].map(() => 0));
    results.forEach((result) => result.days.forEach((entry) => {
      const seen = byDay.get(entry.day);
      byDay.set(entry.day, !seen ? entry : { day: entry.day, count: seen.count + entry.count, first: Math.min(seen.first, entry.first),
        last: Math.max(seen.last, entry.last) });
    }));
    const days = Array.from(byDay.values()).sort((a, b) => a.day - b.day), starts = results.filter((result) => result.starts);
    return { lines: sum("lines"), starts: sum("starts"), days, hours: sums("hours"), weekdays: sums("weekdays"),
      firstStart: starts.map((result) => result.firstStart).reduce(earliest, null),
      lastStart: starts.map((result) => result.lastStart).reduce(latest, null),
      longestGap: longestGap(days), unread: tagged("unread", KEPT_UNREAD), unreadCount: sum("unreadCount"),
      notes: tagged("notes", KEPT_NOTES), noteCount: sum("noteCount") };
  }

  // Each month from `from` to `to` that has a start, with its days' earliest,
  // middle (the lower of two) and latest first start.
  function firstStartsByMonth(days, from, to) {
    const months = [];
    for (let i = firstIndexFrom(days, from); i < days.length && days[i].day <= to; i++) {
      const { year, month } = civilFromDays(days[i].day), last = months[months.length - 1];
      if (!last || last.year !== year || last.month !== month) months.push({ year, month, firsts: [] });
      months[months.length - 1].firsts.push(days[i].first);
    }
    return months.map(({ year, month, firsts }) => {
      firsts.sort((a, b) => a - b);
      return { year, month, days: firsts.length, earliest: firsts[0], median: firsts[(firsts.length - 1) >> 1], latest: firsts[firsts.length - 1] };
    });
  }

  function decodedOr(text) {
    try {
      return decodeURIComponent(text);
    } catch (e) {
      return text;
    }
  }

  // Where the log should be: beside this page, as a path the file dialog takes.
  function logPathBeside(href) {
    const url = new URL(href), path = decodedOr(url.pathname), folder = path.slice(0, path.lastIndexOf("/") + 1);
    if (url.protocol !== "file:") return url.origin + folder + LOG_NAME;
    if (/^\/[A-Za-z]:\//.test(folder)) return folder.slice(1).replace(/\//g, "\\") + LOG_NAME;
    if (url.host) return "\\\\" + url.host + folder.replace(/\//g, "\\") + LOG_NAME;
    return folder + LOG_NAME;
  }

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

  // Days without a start from `from` to `to`, both included, as runs {from, to}.
  function daysWithoutStart(days, from, to) {
    const runs = [];
    let next = from;
    for (let i = firstIndexFrom(days, from); i < days.length && days[i].day <= to; i++) {
      if (days[i].day > next) runs.push({ from: next, to: days[i].day - 1 });
      next = days[i].day + 1;
    }
    if (next <= to) runs.push({ from: next, to });
    return runs;
  }

  // The log as historial.exe writes it into a copy of the page: a printable
  // ASCII byte stands for itself, save those that markup or an escape would
  // read; any other byte is \x and two lowercase hex digits. Anything else
  // means the page was damaged on its way, and a guess could count starts
  // that never were, so it throws with `at`, the first wrong character.
  const HEX = "0123456789abcdef";
  const STANDS_FOR_ITSELF = Array.from({ length: 128 }, (_, c) => c >= 32 && c <= 126 && !"<>&\"'\\".includes(String.fromCharCode(c)));

  function bytesOfEscaped(text) {
    const bytes = new Uint8Array(text.length);
    let n = 0;
    for (let i = 0; i < text.length; i++) {
      const c = text.charCodeAt(i);
      if (STANDS_FOR_ITSELF[c]) {
        bytes[n++] = c;
        continue;
      }
      const high = HEX.indexOf(text.charAt(i + 2)), low = HEX.indexOf(text.charAt(i + 3));
      if (c !== 92 || text.charAt(i + 1) !== "x" || high < 0 || low < 0 || i + 3 >= text.length) {
        throw Object.assign(new Error("bad escape"), { at: i });
      }
      bytes[n++] = high * 16 + low;
      i += 3;
    }
    return bytes.subarray(0, n);
  }

  root.StartLog = Object.assign(root.StartLog || {}, {
    LOG_NAME, readLog, logReader, bytesOfEscaped, logPathBeside, daysFromCivil, civilFromDays, weekdayOf, daysInMonth, dateText,
    isoDateText, dateTexts, timeText, dayFromText, firstIndexFrom, daysWithoutStart, mergedResults, firstStartsByMonth
  });
})(typeof window !== "undefined" ? window : globalThis);
