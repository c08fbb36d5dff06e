// The charts, drawn as SVG text: one string per chart is far quicker to
// put in the page than thousands of elements made one by one.
(function (root) {
  "use strict";
  const S = root.StartLog;
  const CELL = 12, PITCH = 14, LEFT = 32, TOP = 18, BAR_AREA = 680, BAR_HEIGHT = 140, BAR_TOP = 16;
  const XML = { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;" };
  const xml = (text) => String(text).replace(/[&<>"]/g, (ch) => XML[ch]);
  const fill = (text, values) => text.replace(/\{(\w+)\}/g, (_, name) => values[name]);
  // Fixed steps, so a level means the same in every year and every log.
  const levelOf = (count) => (count >= 5 ? 4 : count >= 3 ? 3 : count);

  function dayLabel(t, day, entry) {
    const date = S.dateText(day);
    if (!entry) return fill(t.dayNone, { date });
    return fill(entry.count === 1 ? t.dayOne : t.dayMany, { date, n: entry.count, first: S.timeText(entry.first), last: S.timeText(entry.last) });
  }

  function entriesBetween(days, from, to) {
    const byDay = new Map();
    for (let i = S.firstIndexFrom(days, from); i < days.length && days[i].day <= to; i++) byDay.set(days[i].day, days[i]);
    return byDay;
  }

  function cellSvg(t, day, entry, col, row, focused) {
    const label = xml(dayLabel(t, day, entry)), level = entry ? levelOf(entry.count) : 0;
    return `<rect class="day l${level}" data-day="${day}" x="${col * PITCH}" y="${row * PITCH}" width="${CELL}" height="${CELL}" ` +
      `tabindex="${focused ? 0 : -1}" role="img" aria-label="${label}"><title>${label}</title></rect>`;
  }

  function labelsSvg(t, year, from, offset) {
    let out = "";
    for (let m = 1; m <= 12; m++) {
      const col = Math.floor((S.daysFromCivil(year, m, 1) - from + offset) / 7);
      out += `<text x="${LEFT + col * PITCH}" y="${TOP - 6}">${xml(t.months[m - 1])}</text>`;
    }
    for (let row = 0; row < 7; row += 2) out += `<text x="0" y="${TOP + row * PITCH + CELL - 2}">${xml(t.weekdays[row])}</text>`;
    return out;
  }

  // One year, weeks as columns from Monday. `focusDay` is the one cell in the
  // Tab order; the arrow keys move from it.
  function calendarSvg(t, days, year, focusDay) {
    const from = S.daysFromCivil(year, 1, 1), to = S.daysFromCivil(year + 1, 1, 1) - 1;
    const byDay = entriesBetween(days, from, to), offset = S.weekdayOf(from);
    let cells = "";
    for (let day = from; day <= to; day++) {
      const index = day - from + offset;
      cells += cellSvg(t, day, byDay.get(day), Math.floor(index / 7), index % 7, day === focusDay);
    }
    const width = LEFT + Math.ceil((to - from + 1 + offset) / 7) * PITCH, height = TOP + 7 * PITCH;
    return `<svg class="calendar" viewBox="0 0 ${width} ${height}" width="${width}" height="${height}" role="group" ` +
      `aria-label="${xml(fill(t.calendarLabel, { year }))}">${labelsSvg(t, year, from, offset)}` +
      `<g transform="translate(${LEFT},${TOP})">${cells}</g></svg>`;
  }

  const largestIndex = (values) => values.reduce((best, v, i) => (v > values[best] ? i : best), 0);

  // Bars with their count above them: the number, not a shade, carries the value.
  function barsSvg(t, title, values, labels) {
    const max = Math.max(...values) || 1, slot = BAR_AREA / values.length, base = BAR_TOP + BAR_HEIGHT;
    const countSize = Math.min(12, Math.floor(slot / 2.7));
    const bars = values.map((value, i) => {
      const h = Math.round((value / max) * BAR_HEIGHT), x = i * slot, middle = x + slot / 2;
      const count = value ? `<text style="font-size:${countSize}px" x="${middle}" y="${base - h - 3}">${value}</text>` : "";
      return `<g><title>${xml(labels[i] + ": " + value)}</title><rect class="bar" x="${x + 2}" y="${base - h}" width="${slot - 4}" height="${h}"/>` +
        `${count}<text x="${middle}" y="${base + 14}">${xml(labels[i])}</text></g>`;
    });
    const top = largestIndex(values), label = fill(t.chartLabel, { title, top: labels[top], n: values[top] });
    return `<svg class="bars" viewBox="0 0 ${BAR_AREA} ${base + 20}" role="img" aria-label="${xml(label)}">` +
      `<line class="base" x1="0" x2="${BAR_AREA}" y1="${base}" y2="${base}"/>${bars.join("")}</svg>`;
  }

  S.charts = { fill, xml, levelOf, dayLabel, calendarSvg, barsSvg };
})(typeof window !== "undefined" ? window : globalThis);
