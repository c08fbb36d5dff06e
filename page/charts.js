// The charts, drawn as SVG text: one string per chart is far quicker to
// put in the page than thousands of elements made one by one.
(function (root) {
  "use strict";
  const { daysFromCivil, civilFromDays, weekdayOf, daysBetween, dateText, timeText } = root.StartLog;
  const { xml, fillIn, plural } = root.StartLog.strings;
  const CELL = 12, PITCH = 14, LEFT = 32, TOP = 18, BAR_AREA = 680, BAR_HEIGHT = 140, BAR_TOP = 16;
  const DAY_WIDTH = 2, DAY_HEIGHT = 144;
  // Fixed steps, so a level means the same in every year and every log:
  // `least` is the fewest starts a day needs for it. Past the first two, each
  // level has a mark besides its shade, so the levels stay apart on a page
  // printed in grey and for eyes that tell these blues apart badly.
  const LEVELS = [
    { least: 0, shade: "#fff" },
    { least: 1, shade: "#c6dbef" },
    { least: 2, shade: "#6baed6", mark: `<circle cx="${CELL / 2}" cy="${CELL / 2}" r=2.2 fill="#08306b"/>` },
    { least: 3, shade: "#2171b5", mark: `<path d="M1 ${CELL - 1}L${CELL - 1} 1" stroke=#fff stroke-width="1.6"/>` },
    { least: 5, shade: "#08306b", mark: `<path d="M2 2L${CELL - 2} ${CELL - 2}M${CELL - 2} 2L2 ${CELL - 2}" stroke=#fff stroke-width="1.6"/>` },
  ];

  function levelOf(count) {
    let level = 0;
    while (level + 1 < LEVELS.length && count >= LEVELS[level + 1].least) level++;
    return level;
  }

  // What the legend says a level stands for: "2", "3–4", "5+".
  function countsOf(level) {
    const least = LEVELS[level].least, next = LEVELS[level + 1];
    if (!next) return least + "+";
    return next.least - 1 === least ? String(least) : least + "\u2013" + (next.least - 1);
  }

  // One tile a cell pitch wide, so every cell, drawn on the grid, takes its
  // level's square whole. The page puts these in once; cells and legend refer to them.
  function levelPatternsSvg() {
    const patterns = LEVELS.map((level, index) => `<pattern id="level${index}" patternUnits=userSpaceOnUse ` +
      `width="${PITCH}" height=${PITCH}><rect width=${CELL} height=${CELL} fill="${level.shade}"/>${level.mark || ""}</pattern>`);
    return `<svg class=patterns width=0 height=0 aria-hidden=true focusable=false><defs>${patterns.join("")}</defs></svg>`;
  }

  const levelAttributes = (level) => `class="day l${level}" fill="url(#level${level})" width=${CELL} height="${CELL}"`;

  function legendHtml() {
    return LEVELS.map((_, level) => `<span class=key><svg viewBox="0 0 ${CELL} ${CELL}" width=16 height=16 aria-hidden=true>` +
      `<rect ${levelAttributes(level)}/></svg> ${countsOf(level)}</span>`).join("");
  }

  function dayLabel(texts, day, entry) {
    const date = dateText(day);
    if (!entry) return fillIn(texts.dayNone, { date });
    return fillIn(plural(texts.day, entry.count), { date, n: entry.count, first: timeText(entry.first),
      last: timeText(entry.last) });
  }

  function cellSvg(texts, day, entry, col, row, focused) {
    const label = xml(dayLabel(texts, day, entry)), level = entry ? levelOf(entry.count) : 0;
    return `<rect ${levelAttributes(level)} data-day=${day} x="${col * PITCH}" y="${row * PITCH}" ` +
      `tabindex="${focused ? 0 : -1}" role=img aria-label="${label}"><title>${label}</title></rect>`;
  }

  function labelsSvg(texts, from, offset) {
    let out = "", { year, month } = civilFromDays(from);
    for (let i = 0; i < 12; i++, month = month % 12 + 1, year += month === 1) {
      const col = Math.floor((daysFromCivil(year, month, 1) - from + offset) / 7);
      out += `<text x="${LEFT + col * PITCH}" y="${TOP - 6}">${xml(texts.months[month - 1])}</text>`;
    }
    for (let row = 0; row < 7; row += 2) out += `<text x=0 y="${TOP + row * PITCH + CELL - 2}">${xml(texts.weekdays[row])}</text>`;
    return out;
  }

  // Twelve months from the first of `from`'s, weeks as columns from Monday.
  // `focusDay` is the one cell in the Tab order; the arrow keys move from it.
  function calendarSvg(texts, days, from, to, focusDay, span) {
    const byDay = new Map(daysBetween(days, from, to).map((entry) => [entry.day, entry])), offset = weekdayOf(from);
    let cells = "";
    for (let day = from; day <= to; day++) {
      const index = day - from + offset;
      cells += cellSvg(texts, day, byDay.get(day), Math.floor(index / 7), index % 7, day === focusDay);
    }
    const width = LEFT + Math.ceil((to - from + 1 + offset) / 7) * PITCH, height = TOP + 7 * PITCH;
    return `<svg class=calendar viewBox="0 0 ${width} ${height}" width=${width} height=${height} role=group ` +
      `aria-label="${xml(fillIn(texts.calendarLabel, { year: span }))}">${labelsSvg(texts, from, offset)}` +
      `<g transform="translate(${LEFT},${TOP})">${cells}</g></svg>`;
  }

  const largestIndex = (values) => values.reduce((best, value, i) => (value > values[best] ? i : best), 0);

  // Bars with their count above them: the number, not a shade, carries the value.
  function barsSvg(texts, title, values, labels) {
    const max = Math.max(...values) || 1, slot = BAR_AREA / values.length, base = BAR_TOP + BAR_HEIGHT;
    const countSize = Math.min(12, Math.floor(slot / 2.7));
    const bars = values.map((value, i) => {
      const height = Math.round((value / max) * BAR_HEIGHT), x = i * slot, middle = x + slot / 2;
      const count = value ? `<text font-size=${countSize} x=${middle} y="${base - height - 3}">${value}</text>` : "";
      return `<g><title>${xml(labels[i] + ": " + value)}</title><rect class=bar x="${x + 2}" y="${base - height}" width="${slot - 4}" height="${height}"/>` +
        `${count}<text x=${middle} y="${base + 14}">${xml(labels[i])}</text></g>`;
    });
    const top = largestIndex(values), label = fillIn(texts.chartLabel, { title, top: labels[top], n: values[top] });
    return `<svg class=bars viewBox="0 0 ${BAR_AREA} ${base + 20}" role=img aria-label="${xml(label)}">` +
      `<line class=base x1="0" x2=${BAR_AREA} y1=${base} y2="${base}"/>${bars.join("")}</svg>`;
  }

  // Each day from `from` to `to` across, its first start's time down from
  // 00:00: the days work began late, or not at all, stand out at a glance.
  function firstStartsSvg(label, days, from, to, monthNames) {
    const width = LEFT + (to - from + 1) * DAY_WIDTH, base = TOP + DAY_HEIGHT;
    let out = "";
    for (let hour = 0; hour <= 24; hour += 6) {
      const y = TOP + (hour * DAY_HEIGHT) / 24;
      out += `<line class=base x1=${LEFT} x2=${width} y1=${y} y2="${y}"/><text x=0 y="${y + 4}">${timeText(hour * 3600).slice(0, 5)}</text>`;
    }
    for (let day = from; day <= to; day++) {
      const date = civilFromDays(day);
      if (date.day === 1) out += `<text x="${LEFT + (day - from) * DAY_WIDTH}" y="${base + 14}">${xml(monthNames[date.month - 1])}</text>`;
    }
    for (const { day, first } of daysBetween(days, from, to)) {
      out += `<rect class=mark x="${LEFT + (day - from) * DAY_WIDTH}" ` +
        `y="${TOP + Math.round((first * DAY_HEIGHT) / 86400) - 1}" width=${DAY_WIDTH} height="3"/>`;
    }
    return `<svg class=firsts viewBox="0 0 ${width} ${base + 20}" role=img aria-label="${xml(label)}">${out}</svg>`;
  }

  root.StartLog.charts = { levelPatternsSvg, legendHtml, dayLabel, calendarSvg, barsSvg, firstStartsSvg };
})(globalThis);
