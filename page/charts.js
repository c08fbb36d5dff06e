// The charts, drawn as SVG text: one string per chart is far quicker to
// put in the page than thousands of elements made one by one.
(function (root) {
  "use strict";
  const { daysFromCivil, civilFromDays, weekdayOf, daysBetween, dateText, isoDateText, timeText, minuteText, middleOf,
    hoursAround, gradeOf } = root.StartLog;
  const { xml, fillIn, plural } = root.StartLog.strings;
  const CELL = 12, PITCH = 14, LEFT = 32, TOP = 18, BAR_AREA = 680, BAR_HEIGHT = 140, BAR_TOP = 16;
  const DAY_WIDTH = 2;
  // Fixed steps, so a level of starts means the same in every year and every
  // log: `least` is the fewest starts a day needs for it. Past the first two, each
  // level has a mark besides its shade, so the levels stay apart on a page
  // printed in grey and for eyes that tell these blues apart badly. A day
  // with a start stands out from the page at 3:1 at least, as does each
  // mark from its shade and an empty day's border (style.css).
  const LEVELS = [
    { least: 0, shade: "#fff" },
    { least: 1, shade: "#4292c6" },
    { least: 2, shade: "#2171b5", mark: `<circle cx="${CELL / 2}" cy="${CELL / 2}" r=2.2 fill="#fff"/>` },
    { least: 3, shade: "#08519c", mark: `<path d="M1 ${CELL - 1}L${CELL - 1} 1" stroke=#fff stroke-width="1.6"/>` },
    { least: 5, shade: "#08306b", mark: `<path d="M2 2L${CELL - 2} ${CELL - 2}M${CELL - 2} 2L2 ${CELL - 2}" stroke=#fff stroke-width="1.6"/>` },
  ];

  // A day's level: from its starts, or with `of` machines (those that ever
  // started) from how many of them are missing.
  function levelOf(count, of) {
    if (of) return gradeOf(count, of);
    let level = 0;
    while (level + 1 < LEVELS.length && count >= LEVELS[level + 1].least) level++;
    return level;
  }

  // One tile a cell pitch wide, so every cell, drawn on the grid, takes its
  // level's square whole. The page puts these in once; cells and legend refer to them.
  function levelPatternsSvg() {
    const patterns = LEVELS.map((level, index) => `<pattern id="level${index}" patternUnits=userSpaceOnUse ` +
      `width="${PITCH}" height=${PITCH}><rect width=${CELL} height=${CELL} fill="${level.shade}"/>${level.mark || ""}</pattern>`);
    return `<svg class=patterns width=0 height=0 aria-hidden=true focusable=false><defs>${patterns.join("")}</defs></svg>`;
  }

  // Level -1 is a day still to come: blank.
  const levelAttributes = (level, more = "") => `class="day ${level < 0 ? "future" : "l" + level}${more}" ` +
    `fill="${level < 0 ? "none" : `url(#level${level})`}" width=${CELL} height="${CELL}"`;

  // What each level stands for, "0", "3–4", "5+", worked out from levelOf
  // itself; with `of` machines, in machines missing, from all there to none,
  // and levels no count reaches are left out.
  function legendHtml(texts, of, num) {
    const keys = [], most = of || LEVELS[LEVELS.length - 1].least;
    for (let n = 0; n <= most; n++) {
      const level = levelOf(of ? of - n : n, of), key = keys[keys.length - 1];
      if (key && key[0] === level) key[2] = n;
      else keys.push([level, n, n]);
    }
    return `<span>${xml(of ? fillIn(texts.legendMachines, { n: num(of) }) : texts.legend)}</span> ` +
      keys.map(([level, least, last]) => `<span class=key><svg viewBox="0 0 ${CELL} ${CELL}" width=16 height=16 ` +
        `aria-hidden=true><rect ${levelAttributes(level)}/></svg> ${num(least)}` +
        `${last > least ? "\u2013" + num(last) : of || level < LEVELS.length - 1 ? "" : "+"}</span>`).join("");
  }

  // The days a result is drawn from: with several machines, each with their first starts.
  const daysOf = (result) => result.machineDays || result.days;
  // Of several machines, how many count: those that ever started, where the page has said.
  const fleetOf = (result) => result.started || result.machineCount;

  // A day's words: its starts, or how many of `of` machines started and
  // are missing; of a day still to come, its date alone.
  function labelOf({ texts, of, today, num }, day, entry) {
    const date = dateText(day), k = entry && of ? entry.firsts.length : 0;
    if (day > today && !entry) return date;
    if (of) {
      return fillIn(plural(k < of ? texts.dayMachines : texts.dayAll, of - k), { date, k: num(k), n: num(of),
        m: num(of - k) });
    }
    if (!entry) return fillIn(texts.dayNone, { date });
    return fillIn(plural(texts.day, entry.count), { date, n: num(entry.count), first: timeText(entry.first),
      last: timeText(entry.last) });
  }

  // What the calendar's cell for `day` says, for the words under it.
  const dayLabel = (texts, result, day, today, num) =>
    labelOf({ texts, of: fleetOf(result), today, num }, day, daysBetween(daysOf(result), day, day)[0]);

  // Days ahead of the browser's clock are blank (a start there, from a clock
  // set wrong, still shows).
  function cellSvg(c, day, entry, col, row, focused) {
    const label = xml(labelOf(c, day, entry)), count = entry ? (c.of ? entry.firsts.length : entry.count) : 0;
    const level = day > c.today && !entry ? -1 : levelOf(count, c.of);
    return `<rect ${levelAttributes(level, day === c.today ? " today" : "")}` +
      `${c.of && level >= 0 ? ` data-machines=${count}` : ""} data-day=${day} x="${col * PITCH}" y="${row * PITCH}" ` +
      `tabindex="${focused ? 0 : -1}" role=img aria-label="${label}"><title>${label}</title></rect>`;
  }

  // A month's name, with its year at January and at the first month shown.
  const monthLabel = (texts, year, month, first) => xml(texts.months[month - 1] + (month === 1 || first ? " " + year : ""));

  function labelsSvg(texts, from, offset) {
    let out = "", { year, month } = civilFromDays(from);
    for (let i = 0; i < 12; i++, month = month % 12 + 1, year += month === 1) {
      const col = Math.floor((daysFromCivil(year, month, 1) - from + offset) / 7);
      out += `<text x="${LEFT + col * PITCH}" y="${TOP - 6}">${monthLabel(texts, year, month, !i)}</text>`;
    }
    for (let row = 0; row < 7; row += 2) out += `<text x=0 y="${TOP + row * PITCH + CELL - 2}">${xml(texts.weekdays[row])}</text>`;
    return out;
  }

  // Twelve months from the first of `from`'s, weeks as columns from Monday,
  // each month a group. `focusDay` is the one cell in the Tab order; the
  // arrow keys move from it. `today` is the browser's day.
  function calendarSvg(texts, result, from, to, focusDay, span, today, num) {
    const c = { texts, of: fleetOf(result), today, num }, offset = weekdayOf(from);
    const byDay = new Map(daysBetween(daysOf(result), from, to).map((entry) => [entry.day, entry]));
    let cells = "", month = "";
    for (let day = from; day <= to; day++) {
      const index = day - from + offset, iso = isoDateText(day).slice(0, 7);
      if (iso !== month) cells += `${month && "</g>"}<g data-month=${(month = iso)}>`;
      cells += cellSvg(c, day, byDay.get(day), Math.floor(index / 7), index % 7, day === focusDay);
    }
    const width = LEFT + Math.ceil((to - from + 1 + offset) / 7) * PITCH, height = TOP + 7 * PITCH;
    return `<svg class=calendar viewBox="0 0 ${width} ${height}" width=${width} height=${height} role=group ` +
      `aria-label="${xml(fillIn(texts.calendarLabel, { year: span }))}">${labelsSvg(texts, from, offset)}` +
      `<g transform="translate(${LEFT},${TOP})">${cells}</g></g></svg>`;
  }

  const largestIndex = (values) => values.reduce((best, value, i) => (value > values[best] ? i : best), 0);

  // Bars with their count above them: the number, not a shade, carries the value.
  function barsSvg(texts, title, values, labels, num) {
    const max = Math.max(...values) || 1, slot = BAR_AREA / values.length, base = BAR_TOP + BAR_HEIGHT;
    const countSize = Math.min(12, Math.floor(slot / 2.7));
    const bars = values.map((value, i) => {
      const height = Math.round((value / max) * BAR_HEIGHT), x = i * slot, middle = x + slot / 2;
      const count = value ? `<text font-size=${countSize} x=${middle} y="${base - height - 3}">${num(value)}</text>` : "";
      return `<g><title>${xml(labels[i] + ": " + num(value))}</title><rect class=bar x="${x + 2}" y="${base - height}" ` +
        `width="${slot - 4}" height="${height}"/>${count}<text x=${middle} y="${base + 14}">${xml(labels[i])}</text></g>`;
    });
    const top = largestIndex(values);
    const label = fillIn(texts.chartLabel, { title, top: labels[top], n: num(values[top]) });
    return `<svg class=bars viewBox="0 0 ${BAR_AREA} ${base + 20}" role=img aria-label="${xml(label)}">` +
      `<line class=base x1="0" x2=${BAR_AREA} y1=${base} y2="${base}"/>${bars.join("")}</svg>`;
  }


  // Each day from `from` to `to` across, its first start's time down, the
  // hours fitted to the times drawn; with several machines, the middle of
  // their first starts, and a bar from the earliest to the latest. A line at
  // the middle of them all, and the log's last week shaded, show a late
  // morning at a glance. The marks are one Tab stop, moved by the arrows.
  function firstStartsSvg(texts, span, result, from, to) {
    const of = result.machineCount, points = daysBetween(daysOf(result), from, to).map(({ day, first, firsts }) =>
      (of ? { day, at: middleOf(firsts), low: firsts[0], high: firsts[firsts.length - 1] } : { day, at: first }));
    // The machines' earliest and latest count in the hours shown, so their bars are seen whole.
    const times = points.map((point) => point.at), spanned = of ? points.flatMap((p) => [p.low, p.high]) : times;
    const hours = hoursAround(spanned.length ? spanned : [0]);
    const perHour = Math.max(12, 216 / ((hours.to - hours.from) / 3600));
    const height = ((hours.to - hours.from) / 3600) * perHour, width = LEFT + (to - from + 1) * DAY_WIDTH + 8;
    const base = TOP + height, x = (day) => LEFT + 4 + (day - from + 0.5) * DAY_WIDTH;
    const y = (at) => +(TOP + (Math.min(hours.to, Math.max(hours.from, at)) - hours.from) * perHour / 3600).toFixed(1);
    let out = "", marks = "";
    const last = result.lastStart.day, week = Math.max(from, last - 6);
    if (last >= from && last - 6 <= to) {
      // Named above it, its end under the words' end: the shade alone says nothing.
      out += `<rect class=week x=${x(week) - DAY_WIDTH / 2} y=${TOP} width=${(Math.min(to, last) - week + 1) * DAY_WIDTH} ` +
        `height="${height}"/><text class=note x=${x(Math.min(to, last)) + DAY_WIDTH / 2} y=${TOP - 6} ` +
        `text-anchor=end>${xml(texts.lastWeek)}</text>`;
    }
    for (let at = hours.from; at <= hours.to; at += 3600) {
      out += `<line class=base x1=${LEFT} x2=${width} y1=${y(at)} y2="${y(at)}"/>` +
        ((at - hours.from) % (perHour < 16 ? 7200 : 3600) ? "" : `<text x=0 y="${y(at) + 4}">${minuteText(at)}</text>`);
    }
    for (let day = from; day <= to; day++) {
      const date = civilFromDays(day);
      if (date.day === 1 || day === from) {
        out += `<text x="${x(day) - DAY_WIDTH / 2}" y="${base + 14}">${monthLabel(texts, date.year, date.month, day === from)}</text>`;
      }
    }
    points.forEach((point, i) => {
      if (of) out += `<line class=spread x1=${x(point.day)} x2=${x(point.day)} y1=${y(point.low)} y2="${y(point.high)}"/>`;
      // Beyond the hours shown, a square at the edge.
      const outside = point.at < hours.from || point.at > hours.to;
      marks += `<rect class="mark${outside ? " out" : ""}" x=${x(point.day) - 4} y=${y(point.at) - 4} width=8 height=8 ` +
        `rx=${outside ? 1 : 4} tabindex=${i === points.length - 1 ? 0 : -1}>` +
        `<title>${dateText(point.day)} ${minuteText(point.at)}</title></rect>`;
    });
    const middle = middleOf(times.sort((a, b) => a - b));
    if (times.length) {
      out += `<line class=median x1=${LEFT} x2=${width} y1=${y(middle)} y2="${y(middle)}"/><text class=note x=${width + 4} ` +
        `y="${y(middle) + 4}">${xml(fillIn(texts.medianAt, { time: minuteText(middle) }))}</text>`;
    }
    const label = fillIn(texts.firstsLabel, { year: span, from: minuteText(hours.from), to: minuteText(hours.to) }) +
      (of ? " " + texts.firstsMachines : "");
    // Room on the right for the median's time.
    return `<svg class=firsts viewBox="0 0 ${width + 104} ${base + 20}" data-from=${hours.from / 60} data-to=${hours.to / 60} ` +
      `role=group aria-label="${xml(label)}">${out}<g class=marks>${marks}</g></svg>`;
  }

  root.StartLog.charts = { levelPatternsSvg, legendHtml, dayLabel, calendarSvg, barsSvg, firstStartsSvg };
})(globalThis);
