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

  root.StartLog.strings = { xml, fillIn, fillInMarkup, plural };
})(globalThis);
