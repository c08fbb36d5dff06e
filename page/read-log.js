// Reads the bytes of "Registro de Arranques.txt" into plain numbers: no DOM
// here, so the same code runs in the page, in the tests and in the bench.
// Days are integer day numbers (days since 01/01/1970) worked out from the
// record's own digits; no Date, no time zone, so a start at 02:30 on the day
// the clocks change stays on that day at 02:30.
(function (root) {
  "use strict";
  const { daysFromCivil, weekdayOf, daysInMonth, dateText, timeText, longestGap, facts } = root.StartLog;
  const LOG_NAME = facts.log_name;
  // A record as startlog writes it, from the facts: a capital letter stands
  // for a digit, anything else for itself.
  const TEMPLATE = facts.record.template;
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
  // What each byte shows as, through windows-1252 as the log was written:
  // Latin-1 but for 0x80-0x9F, given here as the encoding standard gives
  // them, as no runtime's decoder can be relied on for them (Node's reads
  // them as Latin-1). The five bytes windows-1252 leaves undefined stand for
  // the control characters of the same number, which are then escaped.
  const HIGH = "\u20ac\x81\u201a\u0192\u201e\u2026\u2020\u2021\u02c6\u2030\u0160\u2039\u0152\x8d\u017d\x8f" +
    "\x90\u2018\u2019\u201c\u201d\u2022\u2013\u2014\u02dc\u2122\u0161\u203a\u0153\x9d\u017e\u0178";
  const CHARS = Array.from({ length: 256 }, (_, i) => (i >> 5 === 4 ? HIGH[i - 128] : String.fromCharCode(i)));
  const UTF8 = new TextDecoder("utf-8", { fatal: true });
  // What may stand for itself in a shown text: what windows-1252 prints, save
  // the no-break space and the soft hyphen, which pass for a space or for
  // nothing, and the ellipsis, which marks a text cut short.
  const SHOWN = new Set(Array.from(CHARS).filter((ch) => {
    const c = ch.charCodeAt(0);
    return c >= 32 && (c < 127 || c > 160) && c !== 173 && c !== 8230 && ch !== "\\";
  }));
  const div = (a, b) => Math.floor(a / b);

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

  // The record whose text starts at `at`: RECORD when it is one, its day and
  // second left in `found`; IMPOSSIBLE when it is shaped like one but names
  // no moment; NONE when the bytes there are not shaped like one. A log's
  // records come a few a day, so the last date's day is kept: it is worked
  // out once a day, not once a line. Nothing is made here: it runs for every
  // line of the log.
  const RECORD = 1, IMPOSSIBLE = 0, NONE = -1;
  const found = { day: 0, second: 0, date: -1 };
  function recordAt(bytes, at) {
    if (!hasRecordShape(bytes, at)) return NONE;
    const day = twoDigits(bytes, at + DAY_AT), month = twoDigits(bytes, at + MONTH_AT);
    const year = twoDigits(bytes, at + YEAR_AT) * 100 + twoDigits(bytes, at + YEAR_AT + 2);
    const hour = twoDigits(bytes, at + HOUR_AT), minute = twoDigits(bytes, at + MINUTE_AT);
    const second = twoDigits(bytes, at + SECOND_AT), date = (year * 100 + month) * 100 + day;
    if (hour > 23 || minute > 59 || second > 59) return IMPOSSIBLE;
    if (date !== found.date) {
      // No Windows clock gives a year before 1601.
      if (year < 1601 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return IMPOSSIBLE;
      found.date = date;
      found.day = daysFromCivil(year, month, day);
    }
    found.second = hour * 3600 + minute * 60 + second;
    return RECORD;
  }

  function hex(code) {
    const digits = code.toString(16).toUpperCase();
    return code < 256 ? "\\x" + digits.padStart(2, "0") : "\\u{" + digits + "}";
  }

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

  // A moment in seconds since 1970 (before it, below 0) as its day and its second of the day.
  const dayOf = (key) => div(key, 86400), secondOf = (key) => key - dayOf(key) * 86400;
  const recordText = (key) => dateText(dayOf(key)) + TEMPLATE.slice(YEAR_AT + 4, HOUR_AT) + timeText(secondOf(key));
  // A start as the result gives it, of its moment; null of none.
  const startOf = (key) => (isFinite(key) ? { valid: true, day: dayOf(key), second: secondOf(key) } : null);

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

  // Reads a log piece by piece, so that no file, however large, is ever held
  // whole: read(piece, last) takes the pieces in order and gives what it
  // found after the last. CR LF, LF and CR alone all end a line; the last
  // line may have no end, and a line may run over from one piece to the next.
  function logReader() {
    const hours = new Array(24).fill(0), weekdays = new Array(7).fill(0), unread = [], notes = [];
    // Each day with a start has its place: `slots` gives it by day, `rows`
    // holds the day's row there. Each start's day's place and second of the
    // day go, a pair, into `taken` as they are read, and each day's own list
    // of times, in the log's order, is made from them at its size when first
    // asked for: a list grown a start at a time for each of a district's
    // hundred thousand days keeps the browser collecting garbage, and typed
    // numbers are no objects for it to collect. `weekday` is `day`'s.
    const slots = new Map(), rows = [];
    let taken = new Int32Array(256), weekday = 0;
    // The last start read, as its moment in seconds and its line; the
    // earliest and the latest, as moments (infinite: none yet). `day` is the
    // day of the last start, with its row at `place`.
    let lines = 0, starts = 0, unreadCount = 0, noteCount = 0, previous = -Infinity, previousLine = 0;
    let earliest = Infinity, latest = -Infinity, day = null, entry = null, place = 0;

    function countStart(line) {
      const second = found.second, key = found.day * 86400 + second;
      if (found.day !== day) {
        day = found.day;
        place = slots.get(day);
        if (place === undefined) {
          slots.set(day, place = rows.length);
          rows.push({ day, count: 0, first: second, last: second });
        }
        entry = rows[place];
        weekday = weekdayOf(day);
      }
      entry.count++;
      if (second < entry.first) entry.first = second;
      if (second > entry.last) entry.last = second;
      if (2 * starts === taken.length) {
        const grown = new Int32Array(taken.length * 2);
        grown.set(taken);
        taken = grown;
      }
      taken[2 * starts] = place;
      taken[2 * starts + 1] = second;
      starts++;
      hours[div(second, 3600)]++;
      weekdays[weekday]++;
      // A clock set back gives a start earlier than the one before it: it still
      // happened, so it counts, but it is worth a word.
      if (key < previous && noteCount++ < KEPT_NOTES) {
        notes.push({ line, text: recordText(key), after: previousLine, afterText: recordText(previous) });
      }
      previous = key;
      previousLine = line;
      if (key < earliest) earliest = key;
      if (key >= latest) latest = key;
    }

    // Each day's times, by day in the order of the days' first starts.
    function timesByDay() {
      const lists = rows.map((row) => new Array(row.count)), filled = new Int32Array(rows.length);
      for (let i = 0; i < 2 * starts; i += 2) lists[taken[i]][filled[taken[i]]++] = taken[i + 1];
      return new Map(rows.map((row, at) => [row.day, lists[at]]));
    }

    function unreadLine(line, reason, bytes, from, to, hidden) {
      if (unreadCount++ < KEPT_UNREAD) unread.push({ line, reason, text: escapedText(bytes, from, to, hidden) });
    }

    // A start is the whole record at the end of a line: a full disk can leave a
    // partial record with no line end, and the next start's record then follows
    // it on the same line. What stands before the record is reported, not lost.
    // A long line comes as its start and its last bytes, `hidden` more between.
    function readLine(bytes, from, to, hidden = 0) {
      const line = ++lines;
      if (from === to) return;
      const at = to - RECORD_LENGTH, record = at >= from ? recordAt(bytes, at) : NONE;
      if (record === RECORD) {
        countStart(line);
        if (at > from) unreadLine(line, "before", bytes, from, at, hidden);
      } else {
        const shownTo = hidden ? at : to;
        unreadLine(line, record === IMPOSSIBLE ? "impossible" : "unreadable", bytes, from, shownTo,
          to - shownTo + hidden);
      }
    }

    const decoded = fromEncoding();
    // The line still open at the end of a piece, `open` bytes long: its
    // pieces, or once long its head and its last bytes.
    let open = 0, pieces = [], head = null, tail = null, skipLF = false;

    function keep(bytes) {
      open += bytes.length;
      if (head) {
        const end = joined([tail, bytes.subarray(Math.max(0, bytes.length - RECORD_LENGTH))]);
        tail = end.slice(Math.max(0, end.length - RECORD_LENGTH));
      } else {
        pieces.push(bytes.slice());
        if (open > LONG_LINE) [head, tail, pieces] = [joined(pieces), new Uint8Array(0), []];
      }
    }

    function close() {
      const bytes = head ? joined([head, tail]) : joined(pieces);
      readLine(bytes, 0, bytes.length, open - bytes.length);
      [open, pieces, head, tail] = [0, [], null, null];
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
        else readLine(bytes, start, end);
        if (bytes[end] === CR && end + 1 === n) skipLF = true;
        start = end + (bytes[end] === CR && bytes[end + 1] === LF ? 2 : 1);
      }
      if (!last) return null;
      if (open) close();
      const days = rows.slice().sort((a, b) => a.day - b.day);
      const result = { lines, starts, days, hours, weekdays, firstStart: startOf(earliest), lastStart: startOf(latest),
        longestGap: longestGap(days), unread, unreadCount, notes, noteCount };
      // Made when first asked for (a day's starts listed, or two logs of one
      // machine merged): the first screen needs none of them.
      let times = null;
      return Object.defineProperty(result, "times", { enumerable: true, get: () => times || (times = timesByDay()) });
    }
    return { read };
  }

  const readLog = (bytes) => logReader().read(bytes, true);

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

  Object.assign(root.StartLog, { readLog, logReader, logPathBeside, KEPT_UNREAD, KEPT_NOTES });
})(globalThis);
