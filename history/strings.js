// Text for the page's markup, shared by the charts and the page: the words
// come from texts.js with {name} holes, and whatever goes into markup
// (a word, a file name, a line the log could not be read from) is escaped.
(function (root) {
  "use strict";
  const MARKUP = { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;" };
  const xml = (text) => String(text).replace(/[&<>"]/g, (ch) => MARKUP[ch]);
  const fillIn = (text, values) => text.replace(/\{(\w+)\}/g, (_, name) => values[name]);

  root.StartLog = root.StartLog || {};
  root.StartLog.strings = { xml, fillIn };
})(typeof window !== "undefined" ? window : globalThis);
