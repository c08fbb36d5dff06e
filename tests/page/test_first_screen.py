"""The history page's first screen, in headless Chromium and in headless
Firefox, with logs carried in the page as historial.exe writes them: one
machine over three years, three machines, thirty in thirty folders (two
unused for weeks, one not started today), and a district of 1,000 machines in
40 schools' folders, all made by harness/browsers/fleet.py up to the local
date they were made, the browser's clock set to that moment (a run that
passes midnight sees the same today). What the page shows is held against
fleet.py's count, from log_reader.py's reading of the bytes: the headline or the grid of first starts at the
top, those not started counted over it and listed first, the calendar's
levels counting machines missing, the first-start chart's axis, the CSV byte
by byte, a machine stopped for 60 days, the read day named on a page opened
the next day, and nothing wider than a phone's screen. Screenshots of each
view, at both sizes, in both languages and both themes go to
build/e2e-artifacts/first-screen/, with where each part of the page starts.
"""
import datetime
import json
import re
import shutil
import statistics
import unittest

import page_blocks
from browsers import axe, browser, fleet, log_reader, tabs

WIDE, NARROW = (1280, 900), (390, 844)
LANGUAGES = ["es", "en"]
DASH = "\u2014"
BOM = b"\xef\xbb\xbf"
SEPARATOR = {"es": b";", "en": b","}
# How many days the grid shows, past how many working days without a start a
# machine is unseen unless told otherwise, and how many machines the grid and
# the machine table show at first, at least: those in their boxes' view.
GRID_DAYS = 14
UNSEEN_DAYS = 7
SHOWN_ROWS = 8
EPOCH = datetime.date(1970, 1, 1)
ARTIFACTS = browser.ARTIFACTS / "first-screen"

# The views: what each carries, and what heads the page: the headline, or the
# count over the grid and the grid's box, which scrolls through the rest.
VIEWS = [("one", fleet.one_machine, "#headline"), ("three", fleet.three_machines, "#grid-box"),
         ("thirty", fleet.thirty_machines, "#grid-box")]

SETTLED = "!!window.StartLogProbe && StartLogProbe.shownCount > 0"
# Where each part of the page is, in the viewport once scrolled to the top.
RECTS = """((selectors) => {
  scrollTo(0, 0);
  const rect = (selector) => {
    const element = document.querySelector(selector);
    if (!element) return null;
    const box = element.getBoundingClientRect();
    return { top: box.top, bottom: box.bottom, height: box.height };
  };
  return { rects: Object.fromEntries(selectors.map((selector) => [selector, rect(selector)])),
           cardTops: Array.from(document.querySelectorAll("#summary > *"), (card) => card.getBoundingClientRect().top),
           innerHeight, innerWidth, scrollWidth: document.documentElement.scrollWidth };
})"""
GRID = """(() => ({
  days: Array.from(document.querySelectorAll("#grid thead th[data-day]"),
                   (th) => [th.dataset.day, th.classList.contains("today")]),
  rows: Array.from(document.querySelectorAll("#grid tbody tr[data-machine]"), (tr) => ({
    machine: tr.dataset.machine, unseen: tr.classList.contains("unseen"),
    name: (tr.querySelector("th[scope=row]") || { textContent: null }).textContent,
    cells: Array.from(tr.querySelectorAll("td"), (td) => td.textContent.trim()) })),
}))()"""
SET_UNSEEN_DAYS = """((days) => {
  const field = document.getElementById("unseen-days");
  field.value = String(days);
  for (const kind of ["input", "change"]) field.dispatchEvent(new Event(kind, { bubbles: true }));
})"""
UNSEEN = 'Array.from(document.querySelectorAll("#grid tbody tr.unseen"), (tr) => tr.dataset.machine)'
# Each row of the grid drawn now is tagged, to tell the same rows from rows drawn anew.
TAG_ROWS = 'document.querySelectorAll("#grid tr[data-m]").forEach((tr) => { tr.tagged = true; })'
UNTAGGED = 'Array.from(document.querySelectorAll("#grid tr[data-m]")).filter((tr) => !tr.tagged).length'
CALENDAR = """Array.from(document.querySelectorAll("#calendar [data-month]"), (group) => [group.dataset.month,
  Array.from(group.querySelectorAll("[data-day]"), (cell) => ({ day: Number(cell.dataset.day),
    machines: cell.getAttribute("data-machines"), classes: (cell.getAttribute("class") || "").split(/\\s+/),
    spoken: cell.getAttribute("aria-label") || cell.textContent }))])"""
FIRSTS = """(() => {
  const chart = document.querySelector("#firsts svg");
  if (!chart) return null;
  return { from: chart.getAttribute("data-from"), to: chart.getAttribute("data-to"),
           median: !!chart.querySelector(".median"),
           marks: Array.from(chart.querySelectorAll("[tabindex]"), (mark) =>
             (mark.querySelector("title") || { textContent: "" }).textContent) };
})()"""
# The CSV as the page hands it to the browser: the Blob caught as its URL is
# made, and the link's click kept from saving a file.
CATCH_CSV = """(() => {
  if (!window.caughtCsv) {
    window.caughtCsv = [];
    const make = URL.createObjectURL;
    URL.createObjectURL = (blob) => { window.caughtCsv.push(blob); return make.call(URL, blob); };
    HTMLAnchorElement.prototype.click = function () {};
  }
  window.caughtCsv.length = 0;
  document.getElementById("csv").click();
  return window.caughtCsv.length;
})()"""
CSV_BYTES = "(async () => Array.from(new Uint8Array(await window.caughtCsv[0].arrayBuffer())))()"
THEME = """({ dark: matchMedia("(prefers-color-scheme: dark)").matches, lang: document.documentElement.lang,
            background: getComputedStyle(document.documentElement).backgroundColor })"""
CLICK_LANGUAGE = 'document.getElementById("language").click()'
MARK_TITLE = re.compile(r"(\d\d)/(\d\d)/(\d{4}) (\d\d):(\d\d)")


def call(function, *arguments):
    """An expression calling a function's source with JSON-made arguments."""
    return f"({function})({', '.join(json.dumps(argument) for argument in arguments)})"


def clock(seconds):
    return f"{int(seconds) // 3600:02}:{int(seconds) // 60 % 60:02}"


def seconds(moment):
    return moment.hour * 3600 + moment.minute * 60 + moment.second


def middle_clocks(moments):
    """Each way of showing the median of times of day: the middle two of an
    even count, their mean, to the minute down or to the nearest."""
    ordered = sorted(map(seconds, moments))
    middle = [ordered[(len(ordered) - 1) // 2], ordered[len(ordered) // 2], statistics.median(ordered)]
    return {clock(value) for value in middle} | {clock(round(value / 60) * 60) for value in middle}


def usual_first_starts(machine):
    """The median first start of the last 30 days with a start, as it may be shown."""
    firsts = log_reader.first_starts(machine.data)
    return middle_clocks(firsts[day] for day in sorted(firsts)[-30:])


class Carried:
    """A view's machines, the page carrying their logs, and what it must show."""

    def __init__(self, name, machines, top, folder, joined, today, read_at):
        self.name, self.machines, self.top, self.today = name, machines, top, today
        self.page = folder / f"{name}.html"
        # Each log's blocks, checked one by one: a district's thousand are
        # more than historial.exe has put on a page so far.
        blocks = "".join(page_blocks.log_blocks(state, data, path, read_at) for state, data, path in fleet.carried(machines))
        self.page.write_text(page_blocks.page_with_blocks(joined, blocks), encoding="utf-8")

    @property
    def many(self):
        return len(self.machines) > 1


views = {}
# When the logs were made and read; the browser's clock starts from it at each page.
made = []
# The same, read by historial.exe the day before the browser's today.
read_before = {}
# The district, {"district": Carried}.
district = {}


def setUpModule():
    root = browser.temporary_folder("startlog-first-screen-")
    unittest.addModuleCleanup(shutil.rmtree, root, ignore_errors=True)
    joined = browser.page_for_test(root).read_text(encoding="utf-8")
    now = datetime.datetime.now()
    made.append(now)
    for name, make, top in VIEWS:
        views[name] = Carried(name, make(now.date()), top, root, joined, now.date(),
                              now.strftime(page_blocks.READ_AT_FORMAT))
    before = now - datetime.timedelta(days=1)
    for name, make, top in VIEWS[:2]:
        read_before[name] = Carried(f"{name}-read-before", make(before.date()), top, root, joined, before.date(),
                                    before.strftime(page_blocks.READ_AT_FORMAT))
    district["district"] = Carried("district", fleet.district(now.date()), "#grid-box", root, joined, now.date(),
                                   now.strftime(page_blocks.READ_AT_FORMAT))
    ARTIFACTS.mkdir(parents=True, exist_ok=True)


# The district's first screen: the count over the grid, the read day's name,
# the machine chooser's first option, and the grid's and the machine table's
# bodies as drawn, a row each: [group heading or machine, its words]. The
# spacers that stand for the rows out of view are no rows.
OFFICE = """(() => {
  const text = (id) => document.getElementById(id).textContent, rows = (table) => Array.from(
    document.querySelectorAll(`#${table} tbody:not(.pad) tr`), (tr) => [tr.dataset.machine || "", tr.textContent]);
  return { count: text("office-count"), status: text("read-status"), readOn: text("read-on"),
           today: document.querySelector("#grid th.today").textContent,
           all: document.getElementById("machine").options[0].text,
           grid: rows("grid"), table: rows("machine-table") };
})()"""
# A long table's rows as a person sees them scrolling its box from the top to
# the bottom, a box's height at a time, each once: [group heading or
# machine, its words] (a heading known by the machine after it); then the box
# is scrolled back to the top.
SCROLLED_THROUGH = """(async (id) => {
  const table = document.getElementById(id), box = table.parentNode, seen = [], known = new Set();
  const drawn = () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
  box.scrollTop = 0;
  await drawn();
  for (let last = -1; last !== box.scrollTop; box.scrollTop += box.clientHeight, await drawn()) {
    last = box.scrollTop;
    for (const tr of table.querySelectorAll("tbody:not(.pad) tr")) {
      // A heading drawn last, its machines not yet, is seen again with them.
      const next = tr.dataset.machine ? tr : tr.nextElementSibling;
      const key = next && tr.textContent + "|" + next.dataset.machine;
      if (key && !known.has(key)) seen.push([tr.dataset.machine || "", tr.textContent]);
      known.add(key);
    }
  }
  box.scrollTop = 0;
  await drawn();
  return seen;
})"""
# Each field by its id set to a value, as typed, and left.
TYPE = """((id, value) => {
  const field = document.getElementById(id);
  if (field.type === "checkbox") field.checked = value; else field.value = value;
  for (const kind of ["input", "change"]) field.dispatchEvent(new Event(kind, { bubbles: true }));
})"""
# The machine table's Tab stops, and where the arrow keys take the focus from its first row.
TABLE_KEYS = """(() => {
  const table = document.getElementById("machine-table");
  const stops = Array.from(table.querySelectorAll("button, input")).filter((element) => element.tabIndex >= 0).length;
  const first = table.querySelector(".rename"), moves = [];
  first.focus();
  for (const key of ["ArrowDown", "ArrowDown", "ArrowUp"]) {
    document.activeElement.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true }));
    moves.push(document.activeElement.closest("tr").dataset.machine);
  }
  return { stops, moves, rows: Array.from(table.querySelectorAll("tr[data-machine]"), (tr) => tr.dataset.machine) };
})()"""
WEEKDAYS = ["lun", "mar", "mié", "jue", "vie", "sáb", "dom"]


def day_words(day, today):
    """A day as the first screen names it: "vie 11/12", with the year if not today's."""
    return f"{WEEKDAYS[day.weekday()]} {day:%d/%m}" + (f"/{day:%Y}" if day.year != today.year else "")


class FirstScreenCase(tabs.OneTabPerClass):
    """The tests, for one browser; one session of it for the class."""
    folder_name = "startlog-first-screen"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.tab.set_clock(made[0])

    def show(self, view, size=WIDE, language="es"):
        """Opens a view's page at `size` in `language`; once it has shown its logs."""
        self.tab.set_viewport(*size)
        self.tab.open(view.page)
        tabs.until(self.tab, lambda: self.tab.value(SETTLED), f"{view.name}: the carried logs shown")
        if self.tab.value("document.documentElement.lang") != language:
            self.tab.value(CLICK_LANGUAGE)
        self.assertEqual(self.tab.value("document.documentElement.lang"), language)

    def rects(self, *selectors):
        return self.tab.value(call(RECTS, list(selectors)))

    def test_the_first_viewport_holds_the_top_the_summary_and_the_newest_month(self):
        for view in views.values():
            with self.subTest(view.name):
                self.show(view)
                newest = f'#calendar [data-month="{view.today:%Y-%m}"]'
                found = self.rects(view.top, "#summary", newest)
                for selector, rect in found["rects"].items():
                    self.assertIsNotNone(rect, selector)
                    self.assertGreater(rect["height"], 0, f"{selector} is not shown")
                    self.assertGreaterEqual(rect["top"], 0, selector)
                    self.assertLessEqual(rect["bottom"], found["innerHeight"], f"{selector} ends below the first screen")
                # The summary's cards in one row.
                self.assertGreater(len(found["cardTops"]), 1)
                self.assertEqual(len(set(found["cardTops"])), 1, found["cardTops"])
                other = "#grid" if view.top == "#headline" else "#headline"
                rect = self.rects(other)["rects"][other]
                self.assertFalse(rect and rect["height"], f"{other} shown with {len(view.machines)} machines")

    def test_one_machine_is_headed_by_its_last_start_and_its_usual_first_start(self):
        view = views["one"]
        machine = view.machines[0]
        last = max(log_reader.days_of(machine.data)[view.today])
        usual = usual_first_starts(machine)
        for language, opening, at in [("es", "Último arranque: hoy, ", "a las"), ("en", "Last start: today, ", "at")]:
            with self.subTest(language):
                self.show(view, language=language)
                headline = self.tab.value('document.getElementById("headline").textContent').strip()
                self.assertTrue(headline.startswith(opening), headline)
                self.assertIn(f"{view.today:%d/%m}, {at} {last:%H:%M} · ", headline)
                self.assertIn(re.search(r"\d\d:\d\d$", headline).group(0), usual, headline)

    def test_when_the_logs_were_read_and_an_old_read_day_named_by_its_date(self):
        # Language: when the logs were read, the headline's opening, the read day's name if today, if before.
        said = {"es": ("Leído el {:%d/%m/%Y} a las {:%H:%M}", "Último arranque: ", "hoy", "el {:%d/%m}"),
                "en": ("Read on {:%d/%m/%Y} at {:%H:%M}", "Last start: ", "today", "on {:%d/%m}")}
        for read in (views, read_before):
            for name, view in read.items():
                at = datetime.datetime.strptime(page_blocks.read(view.page.read_text(encoding="utf-8"))
                                                .logs[0].read_at, page_blocks.READ_AT_FORMAT)
                for language, (read_on, opening, today, before) in said.items():
                    with self.subTest(view.name, language=language):
                        self.show(view, language=language)
                        self.assertEqual(self.tab.value('document.getElementById("read-on").textContent'),
                                         read_on.format(at, at))
                        # Read today, the read day is "today"; read before, its date, and never "today".
                        called = before.format(view.today) if read is read_before else today
                        if name == "one":
                            headline = self.tab.value('document.getElementById("headline").textContent')
                            self.assertTrue(headline.startswith(f"{opening}{called}, "), headline)
                        else:
                            heading = self.tab.value('document.querySelector("#grid thead th.today").textContent')
                            self.assertTrue(heading.startswith(called), heading)

    def test_the_grid_holds_each_machines_first_start_of_each_day(self):
        # The fleet's two unused machines, and no other, quiet past the default.
        thirty = views["thirty"]
        self.assertEqual(fleet.unused(thirty.machines, thirty.today, UNSEEN_DAYS), {"PC07", "PC21"})
        for view in (views["three"], views["thirty"]):
            with self.subTest(view.name):
                self.show(view)
                shown = self.tab.value(GRID)
                span = [view.today - datetime.timedelta(days=back) for back in range(GRID_DAYS - 1, -1, -1)]
                self.assertEqual(shown["days"], [[day.isoformat(), day == view.today] for day in span])
                expected = fleet.grid(view.machines, view.today, GRID_DAYS)
                self.assertEqual([(row["machine"], row["cells"]) for row in shown["rows"]], expected)
                for row in shown["rows"]:
                    self.assertTrue(row["name"].startswith(row["machine"]), row)
                # Those not started today lead, each with its last start: the fleet has some.
                self.assertEqual(expected[0][1][-1], DASH)
                for row in shown["rows"]:
                    self.assertEqual("último: " in row["name"], row["cells"][-1] == DASH, row)
                self.assertEqual({row["machine"] for row in shown["rows"] if row["unseen"]},
                                 fleet.unused(view.machines, view.today, UNSEEN_DAYS))
        # Told to wait longer, a machine quiet for less is seen again: the same rows, another class.
        self.assertEqual(fleet.unused(thirty.machines, thirty.today, 20), {"PC21"})
        self.tab.value(TAG_ROWS)
        self.tab.value(call(SET_UNSEEN_DAYS, 20))
        tabs.until(self.tab, lambda: set(self.tab.value(UNSEEN)) == {"PC21"}, "PC07 seen at 20 working days")
        self.assertEqual(self.tab.value(UNTAGGED), 0)

    def test_the_calendar_levels_count_machines(self):
        for view in (views["three"], views["thirty"]):
            with self.subTest(view.name):
                self.show(view)
                started = fleet.machines_by_day(view.machines)
                whole = len(fleet.last_starts(view.machines))
                months = self.tab.value(CALENDAR)
                self.assertIn(f"{view.today:%Y-%m}", [month for month, _ in months])
                levels = {}
                for month, cells in months:
                    for cell in cells:
                        day = EPOCH + datetime.timedelta(days=cell["day"])
                        where = f"{day}: {cell}"
                        self.assertEqual(f"{day:%Y-%m}", month, where)
                        level = [name for name in cell["classes"] if re.fullmatch(r"l\d", name)]
                        if day > view.today:
                            self.assertIn("future", cell["classes"], where)
                            self.assertIsNone(cell["machines"], where)
                            self.assertEqual(level, [], where)
                            self.assertNotIn("sin arranques", cell["spoken"], where)
                            continue
                        self.assertEqual(day == view.today, "today" in cell["classes"], where)
                        count = started.get(day, 0)
                        if day < view.today or cell["machines"] is not None:
                            self.assertEqual(cell["machines"], str(count), where)
                        # How many started, and how many of those that ever did are missing.
                        said = f"los {whole} equipos" if count == whole else \
                            f"{count} de {whole} equipos; falta{'' if whole - count == 1 else 'n'} {whole - count}"
                        if count or day < view.today:
                            self.assertTrue(cell["spoken"].endswith(said), where)
                        self.assertEqual(len(level), 1, where)
                        levels.setdefault(count, set()).add(int(level[0][1:]))
                # A level for each count, none lower for more machines, none for no machine.
                ordered = [levels[count] for count in sorted(levels)]
                self.assertTrue(all(len(found) == 1 for found in ordered), levels)
                self.assertEqual([min(found) for found in ordered], sorted(min(found) for found in ordered), levels)
                self.assertEqual(levels.get(0, {0}), {0})
                self.assertTrue(min(levels[max(levels)]) > 0, levels)

    def test_the_first_start_chart_spans_its_data(self):
        for view in views.values():
            with self.subTest(view.name):
                self.show(view)
                chart = self.tab.value(FIRSTS)
                self.assertIsNotNone(chart)
                self.assertTrue(chart["median"], "no median line")
                self.assertTrue(chart["marks"])
                # Each day's first starts, one a machine that started then.
                firsts = {}
                for machine in view.machines:
                    for day, moment in log_reader.first_starts(machine.data).items():
                        firsts.setdefault(day, []).append(moment)
                plotted = []
                for title in chart["marks"]:
                    found = MARK_TITLE.fullmatch(title)
                    self.assertTrue(found, title)
                    day, month, year = map(int, found.groups()[:3])
                    those = firsts.get(datetime.date(year, month, day), [])
                    # One machine's first start; of several, their middle one.
                    self.assertIn(title[-5:], middle_clocks(those) if those else set(), title)
                    plotted += those
                low, high = int(chart["from"]), int(chart["to"])
                earliest, latest = min(map(seconds, plotted)) // 60, -(-max(map(seconds, plotted)) // 60)
                self.assertEqual((low % 60, high % 60), (0, 0), chart)
                self.assertLessEqual(low, earliest)
                self.assertGreaterEqual(high, latest)
                # The data sits in a band of hours: the axis is no whole day.
                self.assertGreaterEqual(low, earliest // 60 * 60 - 60)
                self.assertLessEqual(high, -(-latest // 60) * 60 + 60)

    def test_nothing_scrolls_sideways_on_a_phone(self):
        for view in views.values():
            for language in LANGUAGES:
                with self.subTest(view.name, language=language):
                    self.show(view, NARROW, language)
                    found = self.rects()
                    self.assertLessEqual(found["scrollWidth"], found["innerWidth"])

    def csv_bytes(self):
        self.assertEqual(self.tab.value(CATCH_CSV), 1)
        return bytes(self.tab.value(CSV_BYTES))

    def test_the_csv_has_the_languages_separator_and_a_byte_order_mark(self):
        for view in (views["one"], views["three"]):
            expected_rows = []
            for machine in view.machines:
                for day, moments in log_reader.days_of(machine.data).items():
                    fields = [f'"{machine.name}"'.encode()] if view.many else []
                    fields += [day.isoformat().encode(), str(len(moments)).encode(),
                               min(moments).strftime("%H:%M:%S").encode(), max(moments).strftime("%H:%M:%S").encode()]
                    expected_rows.append(fields)
            for language in LANGUAGES:
                with self.subTest(view.name, language=language):
                    self.show(view, language=language)
                    data = self.csv_bytes()
                    self.assertEqual(data[:3], BOM)
                    lines = data[3:].split(b"\r\n")
                    self.assertEqual(lines.pop(), b"", "the last line ends in CR LF")
                    separator = SEPARATOR[language]
                    header = lines[0].split(separator)
                    self.assertEqual(len(header), len(expected_rows[0]), lines[0])
                    self.assertEqual(sorted(lines[1:]), sorted(separator.join(row) for row in expected_rows))

    def test_screenshots_of_each_view_in_both_languages_and_themes(self):
        positions = {}
        self.addCleanup(self.tab.set_dark, False)
        for dark in (False, True):
            self.tab.set_dark(dark)
            theme = "dark" if dark else "light"
            for view in views.values():
                for size in (WIDE, NARROW):
                    for language in LANGUAGES:
                        with self.subTest(view.name, size=size, language=language, theme=theme):
                            self.show(view, size, language)
                            shown = self.tab.value(THEME)
                            self.assertEqual((shown["dark"], shown["lang"]), (dark, language))
                            positions.setdefault(theme, {})[f"{view.name}-{size[0]}x{size[1]}-{language}"] = shown
                            found = self.rects(view.top, "#open-other", "#source", "#summary", "#calendar",
                                               "#day-table")
                            if not dark and language == "es":
                                positions[f"{view.name}-{size[0]}x{size[1]}"] = found
                            self.tab.save_screenshot(ARTIFACTS / f"{self.tab.name}-{view.name}-{size[0]}x{size[1]}-"
                                                     f"{language}-{theme}.png")
        # The theme asked for is the one drawn.
        self.assertNotEqual(positions["light"]["one-1280x900-es"]["background"],
                            positions["dark"]["one-1280x900-es"]["background"])
        (ARTIFACTS / f"positions-{self.tab.name}.json").write_text(json.dumps(positions, indent=1), encoding="utf-8")


    def test_the_machine_table_fits_a_desk_screen(self):
        for view in (views["thirty"], district["district"]):
            for language in LANGUAGES:
                with self.subTest(view.name, language=language):
                    self.show(view, WIDE, language)
                    box = self.tab.value('(() => { const box = document.getElementById("machine-table").parentNode;'
                                         ' return [box.scrollWidth, box.clientWidth]; })()')
                    self.assertLessEqual(box[0], box[1], "no column cut off at the right")

    def office(self):
        return self.tab.value(OFFICE)

    def test_a_district_counts_every_machine_and_lists_first_those_not_started(self):
        view = district["district"]
        machines, today = view.machines, view.today
        self.show(view)
        last = fleet.last_starts(machines)
        off = [machine.name for machine in machines if last.get(machine.name) != today]
        over = fleet.unused(machines, today, UNSEEN_DAYS)
        order = fleet.order(machines, today, fleet.school_of)
        # The district as made: some of each kind, one of them empty.
        self.assertEqual((len(machines), len(last)), (1000, 999))
        self.assertTrue(0 < len(over) < len(off) < 100, (len(over), len(off)))
        shown = self.office()
        self.assertTrue(shown["status"].startswith("Leídos 1000 registros el "), shown["status"])
        self.assertEqual(shown["all"], "Todos los equipos (1000)")
        self.assertEqual(shown["count"], f"{len(off)} de 1000 sin arrancar hoy · {len(over)} llevan más de")
        # The count and the first of those not started, the longest unused (here the one never started),
        # in the first screen.
        first = "#grid tbody tr[data-machine]"
        found = self.rects("#office-count", first)
        for selector, rect in found["rects"].items():
            self.assertGreaterEqual(rect["top"], 0, selector)
            self.assertLessEqual(rect["bottom"], found["innerHeight"], selector)
        self.assertEqual(order[0].name, "escuela02\\PC05")
        self.assertEqual(self.tab.value(f'document.querySelector("{first}").dataset.machine'), order[0].name)
        # The machines in the grid's view at first, each in its school's group, headed by its name and count;
        # the rest drawn as the grid is scrolled, every machine once, in order.
        grid = self.tab.value(GRID)
        expected = fleet.grid(machines, today, GRID_DAYS, fleet.school_of)
        self.assertGreaterEqual(len(grid["rows"]), SHOWN_ROWS)
        self.assertEqual([(row["machine"], row["cells"]) for row in grid["rows"]], expected[:len(grid["rows"])])
        self.assert_groups(shown["grid"], order)
        scrolled = self.tab.value(call(SCROLLED_THROUGH, "grid"))
        self.assertEqual([name for name, _ in scrolled if name], [name for name, _ in expected])
        self.assert_groups(scrolled, order)
        grid = self.tab.value(GRID)
        for row in grid["rows"]:
            machine = next(m for m in machines if m.name == row["machine"])
            said = "sin ningún arranque" if machine.name not in last else f"último: {day_words(last[machine.name], today)}"
            self.assertEqual(said in row["name"], row["cells"][-1] == DASH, row)
        # The machine table, the longest unused first with its school's other machines: every machine in it
        # once, as it is scrolled through.
        self.assertEqual(shown["table"][0], ["", "escuela02 (25)"])
        self.assertEqual([name for name, _ in shown["table"][1:27]][:1], ["escuela02\\PC05"])
        self.assertEqual({name.split("\\")[0] for name, _ in shown["table"][1:26]}, {"escuela02"})
        table = self.tab.value(call(SCROLLED_THROUGH, "machine-table"))
        self.assertEqual(sorted(name for name, _ in table if name), sorted(machine.name for machine in machines))
        self.assert_groups(table, order)
        groups = [re.fullmatch(r"(escuela\d\d) \((\d+)\)", words) for name, words in table if not name]
        self.assertEqual(sum(int(group.group(2)) for group in groups), 1000)
        self.assertEqual(len({group.group(1) for group in groups}), 40)
        # Its rows are one Tab stop beside the columns' buttons; the arrow keys go from row to row.
        keys = self.tab.value(TABLE_KEYS)
        self.assertEqual(keys["stops"], 7 + 1)
        self.assertEqual(keys["moves"], [keys["rows"][1], keys["rows"][2], keys["rows"][1]])
        # A number typed changes the rows' class, not the rows.
        self.tab.value(TAG_ROWS)
        self.tab.value(call(SET_UNSEEN_DAYS, 20))
        over = fleet.unused(machines, today, 20)
        tabs.until(self.tab, lambda: f"· {len(over)} llevan" in self.office()["count"], "the count at 20 days")
        self.assertEqual(self.tab.value(UNTAGGED), 0)
        self.assertEqual(set(self.tab.value(UNSEEN)), over & {row["machine"] for row in grid["rows"]})
        # Those not started alone, and a school found by its name.

        def listed():
            return [name for name, _ in self.tab.value(call(SCROLLED_THROUGH, "grid")) if name]
        self.tab.value(call(TYPE, "only-off", True))
        self.assertEqual(listed(), [m.name for m in order[:len(off)]])
        self.tab.value(call(TYPE, "only-off", False))
        self.tab.value(call(TYPE, "find-machine", "ESCUELA07"))
        school = [m.name for m in order if m.name.startswith("escuela07\\")]
        self.assertEqual(listed(), school)
        not_started = len([name for name in school if name in off])
        self.assertEqual(self.office()["grid"][0][1], f"escuela07 ({not_started or len(school)})")

    def assert_groups(self, rows, order):
        """Each group heading names the school of the machines below it, and
        counts those of its part."""
        school = {machine.name: fleet.school_of(machine) for machine in order}
        heading = None
        for name, words in rows:
            if not name:
                heading = re.fullmatch(r"(escuela\d\d) \((\d+)\)", words)
                self.assertTrue(heading, words)
            else:
                self.assertEqual(school[name], heading.group(1), name)

    def test_a_machine_stopped_for_sixty_days_shows_so_everywhere(self):
        view = district["district"]
        machines, today = view.machines, view.today
        name = "escuela01\\PC13"
        stopped = next(machine for machine in machines if machine.name == name)
        last = fleet.last_starts([stopped])[name]
        self.assertEqual((today - last).days, 60)
        self.show(view)
        self.tab.value(call(TYPE, "machine", str(machines.index(stopped))))
        headline = self.tab.value('document.getElementById("headline").textContent')
        self.assertTrue(headline.startswith(f"Último arranque: {day_words(last, today)}, a las "), headline)
        self.assertIn(" · 60 días sin arrancar · ", headline)
        summary = self.tab.value('Object.fromEntries(Array.from(document.querySelectorAll("#summary dd"), '
                                 '(dd) => [dd.dataset.k, dd.textContent]))')
        since = last + datetime.timedelta(days=1)
        self.assertEqual(summary["gap"], f"60 días, desde el {since:%d/%m/%Y}, sigue")
        self.assertTrue(summary["gaps"].endswith("(60 días con fines de semana)"), summary["gaps"])
        table = dict(self.office()["table"])
        self.assertIn("60 días", table[name])
        # Its calendar runs to this month, every day since its last start without one.
        cells = {cell["day"]: cell for _, month in self.tab.value(CALENDAR) for cell in month}
        for back in range(60):
            day = today - datetime.timedelta(days=back)
            cell = cells[(day - EPOCH).days]
            self.assertIn("l0", cell["classes"], day)
            self.assertTrue(cell["spoken"].endswith("sin arranques"), cell)
        self.assertNotIn("l0", cells[(last - EPOCH).days]["classes"])

    def test_a_page_opened_the_day_after_it_was_read_names_its_read_day(self):
        view = district["district"]
        self.tab.set_clock(made[0] + datetime.timedelta(days=1))
        self.addCleanup(self.tab.set_clock, made[0])
        self.show(view)
        shown = self.office()
        self.assertTrue(shown["today"].startswith(f"el {view.today:%d/%m}"), shown["today"])
        self.assertIn(f" sin arrancar el {view.today:%d/%m} · ", shown["count"])
        self.assertTrue(shown["readOn"].startswith(f"Leído el {view.today:%d/%m/%Y} a las "), shown["readOn"])
        self.assertEqual(self.tab.value("new Date().getDate()"), (view.today + datetime.timedelta(days=1)).day)


class ChromiumTest(FirstScreenCase, unittest.TestCase):
    tab_class = tabs.InChromium

    def test_axe_finds_no_serious_fault_in_any_state(self):
        self.addCleanup(self.tab.set_dark, False)
        open_a_day = 'document.querySelector("#calendar .day.l1, #calendar .day.l2, #calendar .day.l3").dispatchEvent(' \
            'new MouseEvent("click", { bubbles: true }))'
        # What, the view, its size, language and theme, and what is done on it first.
        cases = [(name, view, size, "es", dark, None) for name, view in views.items()
                 for size, dark in ((WIDE, False), (NARROW, True))]
        cases += [("district", district["district"], WIDE, "es", False, None),
                  ("district", district["district"], NARROW, "en", True, None),
                  ("one, its day panel open", views["one"], WIDE, "en", False, open_a_day),
                  ("one, its day panel open", views["one"], NARROW, "es", True, open_a_day)]
        for what, view, size, language, dark, action in cases:
            with self.subTest(what, size=size, language=language, dark=dark):
                self.tab.set_dark(dark)
                self.show(view, size, language)
                if action:
                    self.tab.value(action)
                    tabs.until(self.tab, lambda: self.tab.value('!document.getElementById("day-panel").hidden'),
                               "the day's panel open")
                self.assertEqual(axe.failing_violations(self.tab.driver), [])


class FirefoxTest(FirstScreenCase, unittest.TestCase):
    tab_class = tabs.InFirefox


if __name__ == "__main__":
    unittest.main(verbosity=2)
