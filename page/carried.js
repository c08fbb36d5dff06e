// The blocks historial.exe writes into a copy of the page, in place of a
// comment, to show the logs with one click: three a log (the log or why there
// is none, its path, when it was read), then one for each folder it could not
// search, then one for each log it left out and names, then one for each
// reason it left logs out. They are data, never run; read here into the logs
// to show and the notes to show with them. A block is anything with the
// element's localName, type, className, dataset and textContent, so that the
// same code reads plain objects under Node.
(function (root) {
  "use strict";
  const { block_classes: CLASSES, log_states: STATES, not_a_disk_file: DEVICE, left_out_reasons: REASONS,
    escape: ESCAPE, limits: LIMITS } = root.StartLog.facts;
  const READ_AT = /^\d\d\/\d\d\/\d{4} \d\d:\d\d:\d\d$/;
  const COUNT = /^[1-9]\d*$/;
  // historial.exe names this many folders it could not search, and this many
  // logs it left out, and counts the rest.
  const MAX_FOLDERS = LIMITS.most_unsearched, MAX_NAMED = LIMITS.most_left_out_named;
  // The reasons it names logs for: a folder not searched has blocks of its own.
  const NAMES_LOGS = ["long", "size"];
  const HEX = "0123456789abcdef", PREFIX = ESCAPE.escape_prefix;
  const STANDS_FOR_ITSELF = Array.from({ length: 128 }, (_, c) => c >= ESCAPE.plain_first && c <= ESCAPE.plain_last &&
    !ESCAPE.escaped_punctuation.includes(String.fromCharCode(c)));
  const SELECTOR = Object.values(CLASSES).map((name) => "." + name).join();
  // What stands for itself and the prefix, by byte; each lowercase hex digit's value by byte (-1: none).
  const ENCODER = new TextEncoder(), PREFIX_BYTES = ENCODER.encode(PREFIX);
  const PLAIN = Uint8Array.from({ length: 256 }, (_, c) => STANDS_FOR_ITSELF[c] || 0);
  const HEX_VALUE = Int8Array.from({ length: 256 }, (_, c) => HEX.indexOf(String.fromCharCode(c)));

  // The text of a block as its bytes: a plain byte stands for itself, save
  // the punctuation that markup or an escape would read; any other byte is
  // the prefix and two lowercase hex digits. Anything else means the page was
  // damaged on its way, and a guess could count starts that never were, so
  // it throws with `at`, the first wrong character. A page carries megabytes
  // of logs, so the text is taken as UTF-8 bytes at once and its escapes are
  // undone in place: up to the first wrong character every one is ASCII, a
  // byte each, so the byte that fails is at that character's place.
  function bytesOfEscaped(text) {
    const bytes = ENCODER.encode(text), p = PREFIX_BYTES.length;
    let n = 0;
    for (let i = 0; i < bytes.length; i++) {
      const byte = bytes[i];
      if (PLAIN[byte]) {
        bytes[n++] = byte;
        continue;
      }
      const high = HEX_VALUE[bytes[i + p]], low = HEX_VALUE[bytes[i + p + 1]];
      let k = 0;
      while (k < p && bytes[i + k] === PREFIX_BYTES[k]) k++;
      if (k < p || !(high >= 0 && low >= 0)) throw Object.assign(new Error("bad escape"), { at: i });
      bytes[n++] = high * 16 + low;
      i += p + 1;
    }
    return bytes.subarray(0, n);
  }

  // A Win32 error code is 32 bits, written in decimal without leading zeros.
  const isCode = (text) => /^(0|[1-9]\d{0,9})$/.test(text) && +text <= 0xffffffff;
  // The words for a code, a log's or a folder's: the reasons a person can act on, else the number.
  const whyOf = (code, what) => (code === "5" ? "whyDenied" + what : code === "32" || code === "33" ? "whyInUse" : "whyError");
  // A block is a plain-text script of one class, with exactly the data the
  // program gives it, named in order with commas between.
  const isBlock = (block, data) => block.localName === "script" && block.type === "text/plain" &&
    Object.keys(block.dataset).sort().join() === data;
  const BAD = { key: "badPage" };

  // A path, or "" when its block is damaged, which stops it like a missing one.
  function pathOf(text) {
    try {
      return new TextDecoder().decode(bytesOfEscaped(text));
    } catch {
      return "";
    }
  }

  // One log's blocks as {bytes, path, when, limit}, `limit` the bytes the end
  // shown is cut to for a log too long to show whole; or as a note on why
  // there is none.
  function carriedLog(logBlock, nameBlock, readBlock) {
    const { state, error, limit } = logBlock.dataset;
    const name = pathOf(nameBlock.textContent), when = readBlock.textContent;
    const refused = state === "refused", tail = state === "tail";
    if (!isBlock(logBlock, refused ? "error,state" : tail ? "limit,state" : "state") ||
        !isBlock(nameBlock, "") || !isBlock(readBlock, "") || (refused && error !== DEVICE && !isCode(error)) ||
        (tail && !COUNT.test(limit))) return BAD;
    let bytes;
    try {
      bytes = bytesOfEscaped(logBlock.textContent);
    } catch (failure) {
      return { key: "badChar", values: { at: failure.at } };
    }
    const hasLog = state === "whole" || tail;
    // Bytes under a state that says there are none break the rules like the rest: no guess at what was meant.
    if (!name || !STATES.includes(state) || !READ_AT.test(when) || (!hasLog && bytes.length)) return BAD;
    if (hasLog) return { bytes, path: name, when, limit: tail ? +limit : 0 };
    if (refused && error !== DEVICE) return { key: state, why: whyOf(error, "Log"), values: { name, code: error } };
    return { key: refused ? "refusedDevice" : state, values: { name } };
  }

  function unsearchedFolder(block) {
    const name = pathOf(block.textContent), code = block.dataset.error;
    if (!isBlock(block, "error") || !name || !isCode(code)) return BAD;
    return { key: "unsearched", why: whyOf(code, "Folder"), values: { name, code } };
  }

  // The logs left out, by reason: those named, each with its reason's limit,
  // then how many more there were (or how many, with none named); `n` the
  // count, `limit` the limit they reached. A reason out of its place or twice,
  // or logs named beyond its count or for none, is damage.
  function leftOutNotes(named, blocks) {
    let last = -1, seen = 0;
    const notes = [];
    for (const block of blocks) {
      const { reason, limit } = block.dataset, at = REASONS.indexOf(reason), n = +block.textContent;
      const names = named.filter((log) => log.reason === reason).map((log) => log.name);
      if (!isBlock(block, "limit,reason") || at <= last || !COUNT.test(block.textContent) || !COUNT.test(limit) ||
        names.length > n) return [BAD];
      last = at;
      seen += names.length;
      const key = "leftOut" + reason[0].toUpperCase() + reason.slice(1), values = { limit: +limit };
      notes.push(...names.map((name) => ({ key: key + "Log", values: { ...values, name } })));
      if (n > names.length) notes.push(names.length ? { key: "leftOutMore", n: n - names.length } : { key, n, values });
    }
    return seen === named.length ? notes : [BAD];
  }

  // A log left out and named: its reason and its path.
  function namedLog(block) {
    const name = pathOf(block.textContent), reason = block.dataset.reason;
    return isBlock(block, "reason") && name && NAMES_LOGS.includes(reason) ? { reason, name } : null;
  }

  // The blocks, in the order the program writes them, as what the page shows:
  // null when there are none; else {notes, given, path}: the notes, the logs
  // to read as {bytes, path, when}, and the path to show as the log's, or
  // none (with a note alone) when a block is damaged, missing or out of its place.
  function carriedLogs(blocks) {
    let i = 0;
    const next = (kind) => (i < blocks.length && blocks[i].className === CLASSES[kind] ? blocks[i++] : null);
    const all = (kind) => {
      const these = [];
      for (let block; (block = next(kind));) these.push(block);
      return these;
    };
    if (!blocks.length) return null;
    const logs = [];
    for (let log; (log = next("log"));) logs.push([log, next("log_name"), next("log_read")]);
    const folders = all("unsearched"), named = all("left_out_log").map(namedLog), leftOut = all("left_out");
    if (i < blocks.length || logs.some((three) => !three.every(Boolean)) || folders.length > MAX_FOLDERS ||
        named.length > MAX_NAMED || !named.every(Boolean)) {
      return { notes: [BAD] };
    }
    const read = logs.map((three) => carriedLog(...three));
    const notes = folders.map(unsearchedFolder).concat(leftOutNotes(named, leftOut));
    const damaged = read.concat(notes).find((note) => note.key && note.key.startsWith("bad"));
    if (damaged) return { notes: [damaged] };
    const given = read.filter((log) => log.bytes);
    const tails = given.filter((log) => log.limit).map((log) => ({ key: "tail", values: { name: log.path, limit: log.limit } }));
    // What is missing of the logs, cut or left out, is seen whole by choosing them in the page itself.
    const missing = tails.length || named.length || leftOut.some((block) => NAMES_LOGS.includes(block.dataset.reason));
    return { given, notes: read.filter((log) => log.key).concat(tails, notes, missing ? [{ key: "seeMissing" }] : []),
      path: given.length ? given[0].path : read.length ? read[0].values.name : null };
  }

  Object.assign(root.StartLog, { SELECTOR, bytesOfEscaped, carriedLogs });
})(globalThis);
