// The day table as CSV, as a spreadsheet opens it: a line a row, CR LF
// after each, dates as YYYY-MM-DD. A spreadsheet set to Spanish splits a
// line at ";" (its decimal mark is the comma), one set to English at ",";
// without the byte-order mark it takes the accents for another encoding.
(function (root) {
  "use strict";
  const { isoDateText, timeText } = root.StartLog;
  const BOM = "\uFEFF";

  // A machine's name is quoted, and one that starts like a formula is kept
  // from a spreadsheet's reading it as one.
  const csvField = (name) => `"${name.replace(/^[=+\-@\t\r]/, "'$&").replace(/"/g, '""')}"`;

  // `head` is the header's fields; `nameOf`, given with several machines,
  // names each row's machine in a first column; `sep` splits the fields.
  const csvText = (head, rows, nameOf, sep) => BOM + [head.join(sep)].concat(rows.map((entry) =>
    (nameOf ? [csvField(nameOf(entry))] : [])
      .concat([isoDateText(entry.day), entry.count, timeText(entry.first), timeText(entry.last)]).join(sep)))
    .join("\r\n") + "\r\n";

  Object.assign(root.StartLog, { csvField, csvText });
})(globalThis);
