// Text for the page's markup, shared by the charts and the page: the words
// come from texts.js with {name} holes, and whatever goes into markup
// (a word, a file name, a line the log could not be read from) is escaped.
(function (root) {
  "use strict";
  const MARKUP = { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;" };
  const xml = (text) => String(text).replace(/[&<>"]/g, (ch) => MARKUP[ch]);
  const fillIn = (text, values, wrap = String) => text.replace(/\{(\w+)\}/g, (_, name) => wrap(values[name]));
  // A text said of `n`, with [one|more] where one and more differ.
  const plural = (text, n) => text.replace(/\[([^|\]]*)\|([^\]]*)\]/g, (_, one, more) => (n === 1 ? one : more));
  // A path may hold a right-to-left mark that would turn the words after it
  // around: each value stands isolated from the text it is put in.
  const fillInMarkup = (text, values) => fillIn(xml(text), values, (value) => `<bdi>${xml(value)}</bdi>`);
  // A count of bytes in one language's words `t`: in bytes below a KB, else
  // in KB or MB (1,024 and 1,048,576 bytes) to a tenth, rounded down, so that
  // a note's "the last 1.9 MB" of a log never says more than the page holds.
  function sizeText(bytes, t) {
    const [key, unit] = bytes < 1024 ? ["bytesN", 1] : bytes < 1048576 ? ["kbN", 1024] : ["mbN", 1048576];
    const n = Math.floor((bytes * 10) / unit) / 10;
    return fillIn(plural(t[key], n), { n: new Intl.NumberFormat(t.locale).format(n) });
  }

  // A whole number in one language's words `t`, as Intl.NumberFormat writes
  // it: its digits in threes, `t.group` between them, once it has
  // `t.groupFrom` digits (Spanish writes 1000 but 10.000). Written here:
  // making a formatter costs the first screen more than all its numbers.
  function wholeNumber(n, t) {
    const digits = String(Math.abs(n));
    return (n < 0 ? "-" : "") + (digits.length < +t.groupFrom ? digits : digits.replace(/\B(?=(\d{3})+$)/g, t.group));
  }

  root.StartLog.strings = { xml, fillIn, fillInMarkup, plural, sizeText, wholeNumber };
})(globalThis);
