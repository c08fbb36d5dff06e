// The day table as CSV, as a spreadsheet opens it: a line a row, CR LF
// after each, dates as YYYY-MM-DD.
(function (root) {
  "use strict";
  const { isoDateText, timeText } = root.StartLog;

  // A machine's name is quoted, and one that starts like a formula is kept
  // from a spreadsheet's reading it as one.
  const csvField = (name) => `"${name.replace(/^[=+\-@\t\r]/, "'$&").replace(/"/g, '""')}"`;

  // `head` is the header line; `nameOf`, given with several machines, names
  // each row's machine in a first column.
  const csvText = (head, rows, nameOf) => [head].concat(rows.map((entry) => (nameOf ? [csvField(nameOf(entry))] : [])
    .concat([isoDateText(entry.day), entry.count, timeText(entry.first), timeText(entry.last)]).join(",")))
    .join("\r\n") + "\r\n";

  Object.assign(root.StartLog, { csvField, csvText });
})(globalThis);
