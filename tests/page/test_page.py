"""The offline history page, "Historial de Arranques.html", in headless Chromium.

The page is built by scripts/make-history-page.py into a temporary folder (or
taken from STARTLOG_HISTORY_PAGE) and opened from file://, as a person opens it
beside the log. Screenshots go to build/e2e-artifacts/; with
STARTLOG_UPDATE_SCREENSHOT=1 the Spanish one also becomes page/screenshot.png.
"""
import base64
import codecs
import csv
import datetime
import io
import json
import os
import pathlib
import random
import shutil
import unicodedata
import unittest

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.select import Select

import page_blocks
from browsers import browser
from browsers import log_reader, sample_logs
from browsers.sample_logs import R1, R2, R3
from winrun import log, wine

# The odd logs a real disk may hold, which the page's reader also reads under
# Node (read_log_test.js).
ODD_LOGS = sample_logs.odd_logs(pathlib.Path(__file__).with_name("odd_logs.json"))

READ_ON_PAGE = """
const bytes = Uint8Array.from(atob(arguments[0]), (c) => c.charCodeAt(0));
const r = StartLog.readLog(bytes);
const start = (s) => s && StartLog.dateText(s.day) + " " + StartLog.timeText(s.second);
return {
  lines: r.lines, starts: r.starts, unread: r.unread.map((u) => [u.line, u.reason, u.text]),
  days: r.days.map((d) => [StartLog.dateText(d.day), d.count, StartLog.timeText(d.first), StartLog.timeText(d.last)]),
  notes: r.notes.map((n) => n.line), hours: r.hours, weekdays: r.weekdays,
  first: start(r.firstStart), last: start(r.lastStart),
  gap: r.longestGap && [StartLog.dateText(r.longestGap.from), StartLog.dateText(r.longestGap.to), r.longestGap.length]
};
"""

# The same logs saved again by Notepad in each of its encodings, and with
# startlog's records in ANSI after that: what a start wrote counts wherever it
# is. The last item is the log as startlog alone would have written it, for
# log_reader.py.
PLAIN = R1 + b"\r\nRegistro de Jos\xe9\r\n" + R2 + b"\r\n"
RESAVED_LOGS = [(f"{name} in {encoding}", sample_logs.resaved(data, encoding) + appended, starts, days, unread,
                 data + appended) for encoding in sample_logs.ENCODINGS for name, data, appended, starts, days, unread in [
    ("a log", PLAIN, b"", 2, 2, [(2, "unreadable", "Registro de José")]),
    ("records after it", PLAIN, R3 + b"\r\n" + R1 + b"\r\n", 4, 3, [(2, "unreadable", "Registro de José")]),
    ("a record glued to its last line", PLAIN + R3, R1 + b"\r\n", 3, 2,
     [(2, "unreadable", "Registro de José"), (4, "before", R3.decode())]),
    ("NULs before the next record", PLAIN, b"\x00" * 3 + R3 + b"\r\n", 3, 3,
     [(2, "unreadable", "Registro de José"), (4, "before", None)]),
    ("a partial record before the next", PLAIN, b"13/12/2" + R3 + b"\r\n", 3, 3,
     [(2, "unreadable", "Registro de José"), (4, "before", None)]),
]]


def page_reading(driver, data):
    return driver.execute_script(READ_ON_PAGE, sample_logs.as_base64(data))


def drop_log(driver, data, name):
    """Drops `data` on the page as a file called `name` and waits until it is shown."""
    before = browser.shown_count(driver)
    driver.execute_script("""
        const transfer = new DataTransfer();
        transfer.items.add(new File([Uint8Array.from(atob(arguments[0]), (c) => c.charCodeAt(0))], arguments[1]));
        document.getElementById("drop").dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, bubbles: true }));
    """, sample_logs.as_base64(data), name)
    browser.wait_until(driver, lambda d: browser.shown_count(d) > before, f"the dropped {name} shown")


def read_log_on(driver, data, name, read_at):
    """Shows `data` as a log called `name` that was read at `read_at` (DD/MM/YYYY
    HH:MM:SS), as historial.exe hands its logs to the page, so that what runs
    up to the day read does not move with the browser's today."""
    before = browser.shown_count(driver)
    driver.execute_script("""
        const file = new File([Uint8Array.from(atob(arguments[0]), (c) => c.charCodeAt(0))], arguments[1]);
        StartLogProbe.showFiles([{ file, path: arguments[1], when: arguments[2] }]);
    """, sample_logs.as_base64(data), name, read_at)
    browser.wait_until(driver, lambda d: browser.shown_count(d) > before, f"{name} shown")


class PageCase(unittest.TestCase):
    """The page in a folder whose name needs decoding (a space and a non-ASCII
    letter), opened afresh for the class in the browser that the classes
    with the same language and options share (starting one costs more than
    most classes' tests)."""
    language = "es-ES"
    browser_options = {}

    @classmethod
    def setUpClass(cls):
        cls.root = browser.temporary_folder("startlog-history-")
        cls.folder = cls.root / "Mis cosas ñ"
        cls.folder.mkdir()
        cls.page = browser.page_for_test(cls.folder)
        cls.driver = browser.shared_browser(language=cls.language, **cls.browser_options)
        browser.open_page(cls.driver, cls.page)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, ignore_errors=True)

    def element(self, element_id):
        return self.driver.find_element(By.ID, element_id)

    def unfold(self):
        """Opens the chooser that shown starts fold behind #open-other."""
        other = self.element("open-other")
        if other.is_displayed() and other.get_attribute("aria-expanded") == "false":
            other.click()

    def text_of(self, element_id):
        # What it says, as drawn, or whole when folded away (the chooser and
        # what was read fold behind one button once starts are shown).
        return self.driver.execute_script("return arguments[0].innerText;", self.element(element_id)).strip()


class ReadingTest(PageCase):
    """The page's own reader on every kind of log a real machine holds."""

    def test_odd_logs(self):
        for name, data, starts, days, unread, *plain in ODD_LOGS + RESAVED_LOGS:
            with self.subTest(name):
                got = page_reading(self.driver, data)
                self.assertEqual(got["starts"], starts)
                self.assertEqual(len(got["days"]), days)
                self.assertEqual([line for line, _, _ in got["unread"]], [line for line, _, _ in unread])
                for (line, reason, text), (_, got_reason, got_text) in zip(unread, got["unread"]):
                    self.assertEqual(got_reason, reason, f"line {line}")
                    if text is not None:
                        self.assertEqual(got_text, text, f"line {line}")
                # The independent reader agrees on every one of them.
                other = log_reader.reading_of(plain[0] if plain else data)
                self.assertEqual((len(other.starts), len(other.days), other.unread_lines),
                                 (starts, days, [line for line, _, _ in unread]))

    def test_line_numbers_count_every_kind_of_line_end(self):
        got = page_reading(self.driver, b"x\r\n\ny\rz\n\r\n" + R1 + b"\rw")
        self.assertEqual(got["lines"], 7)
        self.assertEqual([line for line, _, _ in got["unread"]], [1, 3, 4, 7])

    def test_out_of_order_starts_count_and_are_noted(self):
        got = page_reading(self.driver, R2 + b"\r\n" + R1 + b"\r\n" + R3 + b"\r\n")
        self.assertEqual(got["notes"], [2])
        self.assertEqual(got["first"], "05/03/2024 09:07:03")
        self.assertEqual(got["last"], "07/03/2024 11:00:00")

    def test_the_same_second_twice_is_two_starts_on_one_day(self):
        got = page_reading(self.driver, R1 + b"\r\n" + R1 + b"\r\n")
        self.assertEqual(got["days"], [["05/03/2024", 2, "09:07:03", "09:07:03"]])
        self.assertEqual(got["notes"], [])

    def test_days_come_from_the_record_in_every_time_zone(self):
        # Starts at hours the local clock skips or repeats: Madrid's spring and
        # autumn changes at 02:00 and São Paulo's at midnight.
        data = b"".join(line + b"\r\n" for line in [
            b"31/03/2024 a las 02:30:00", b"27/10/2024 a las 02:30:00", b"27/10/2024 a las 02:30:00",
            b"04/11/2018 a las 00:30:00", b"17/02/2019 a las 23:30:00", b"01/01/1601 a las 00:00:00",
            b"31/12/9999 a las 23:59:59"])
        expected_days = [["01/01/1601", 1, "00:00:00", "00:00:00"], ["04/11/2018", 1, "00:30:00", "00:30:00"],
                         ["17/02/2019", 1, "23:30:00", "23:30:00"], ["31/03/2024", 1, "02:30:00", "02:30:00"],
                         ["27/10/2024", 2, "02:30:00", "02:30:00"], ["31/12/9999", 1, "23:59:59", "23:59:59"]]
        for zone in ["America/Sao_Paulo", "Europe/Madrid", "Pacific/Kiritimati", "Pacific/Pago_Pago"]:
            with self.subTest(zone):
                self.driver.execute_cdp_cmd("Emulation.setTimezoneOverride", {"timezoneId": zone})
                got = page_reading(self.driver, data)
                self.assertEqual(got["days"], expected_days)
                self.assertEqual(got["hours"][0], 2)
                self.assertEqual(got["hours"][2], 3)
                self.assertEqual(got["weekdays"], log_reader.reading_of(data).weekdays)
        self.driver.execute_cdp_cmd("Emulation.setTimezoneOverride", {"timezoneId": ""})

    def test_the_longest_run_without_a_start(self):
        data = b"".join(line + b"\r\n" for line in [
            b"01/01/2024 a las 08:00:00", b"05/01/2024 a las 08:00:00", b"06/01/2024 a las 08:00:00",
            b"02/03/2024 a las 08:00:00", b"03/03/2024 a las 08:00:00"])
        # 07/01 to 01/03 of a leap year.
        self.assertEqual(page_reading(self.driver, data)["gap"], ["07/01/2024", "01/03/2024", 55])

    def test_where_the_log_should_be(self):
        cases = {
            "file:///C:/Users/Ana%20Mar%C3%ADa/startlog/Historial%20de%20Arranques.html":
                "C:\\Users\\Ana María\\startlog\\Registro de Arranques.txt",
            "file:///d:/Mis%20cosas/a%23b/Historial%20de%20Arranques.html?x#y":
                "d:\\Mis cosas\\a#b\\Registro de Arranques.txt",
            "file://servidor/compartido/startlog/Historial%20de%20Arranques.html":
                "\\\\servidor\\compartido\\startlog\\Registro de Arranques.txt",
            "file:///C:/100%25/Historial%20de%20Arranques.html": "C:\\100%\\Registro de Arranques.txt",
            "file:///home/ana/startlog/Historial%20de%20Arranques.html": "/home/ana/startlog/Registro de Arranques.txt",
        }
        for href, path in cases.items():
            with self.subTest(href):
                self.assertEqual(self.driver.execute_script("return StartLog.logPathBeside(arguments[0])", href), path)


class RandomLogsTest(PageCase):
    """Thousands of seeded random logs: whole records among garbage, NULs,
    partial records and every mix of line ends, saved again in each of
    Notepad's encodings with startlog's records after that at times, and
    given to the reader in pieces of random lengths. The page never throws
    and counts every whole record, agreeing line by line with
    log_reader.py on the same log as startlog alone would have written it."""
    SEED = 20241213
    LOGS = 3000
    BATCH = 250

    # Each log is given to the reader in pieces of random lengths, as a file is read.
    READ_BATCH = """
    return arguments[0].map(([encoded, lengths]) => {
      try {
        const bytes = Uint8Array.from(atob(encoded), (c) => c.charCodeAt(0)), reader = StartLog.logReader();
        let r = null, at = 0;
        lengths.forEach((length, i) => { r = reader.read(bytes.subarray(at, at += length), i === lengths.length - 1); });
        const time = StartLog.timeText;
        return { starts: r.starts, lines: r.unread.map((u) => u.line), hours: r.hours, weekdays: r.weekdays,
                 days: r.days.map((d) => [StartLog.isoDateText(d.day), d.count, time(d.first), time(d.last)]),
                 texts: r.unread.map((u) => u.text).join("") };
      } catch (error) {
        return { error: String(error && error.stack || error) };
      }
    });
    """

    def test_random_logs(self):
        rng = random.Random(self.SEED)
        made = [sample_logs.random_resaved_log(rng) for _ in range(self.LOGS)]
        self.assertGreater(sum(placed for _, placed, _ in made), self.LOGS * 5, "the logs hold records")
        self.assertGreater(sum(data != plain for data, _, plain in made), self.LOGS // 2, "and many were saved again")
        for first in range(0, self.LOGS, self.BATCH):
            batch = made[first:first + self.BATCH]
            results = self.driver.execute_script(self.READ_BATCH, [(sample_logs.as_base64(data), self.pieces(rng, len(data)))
                                                                   for data, _, _ in batch])
            for index, ((data, placed, plain), got) in enumerate(zip(batch, results), first):
                self.check_one(index, data, placed, plain, got)

    @staticmethod
    def pieces(rng, length):
        """Random lengths that add up to `length`; one empty piece for nothing."""
        lengths = []
        while sum(lengths) < length or not lengths:
            lengths.append(min(rng.choice([1, 2, 3, 7, 26, 27, 64, 1000]), length - sum(lengths)))
        return lengths

    def check_one(self, index, data, placed, plain, got):
        where = f"log {index} of seed {self.SEED}: {data[:200]!r}"
        self.assertNotIn("error", got, where)
        expected = log_reader.reading_of(plain)
        self.assertEqual(len(expected.starts), placed, where)
        self.assertEqual(got["starts"], placed, where)
        self.assertEqual(got["lines"], expected.unread_lines, where)
        self.assertEqual([tuple(row) for row in got["days"]], expected.day_rows(), where)
        self.assertEqual(got["hours"], expected.hours, where)
        self.assertEqual(got["weekdays"], expected.weekdays, where)
        # What the page lists as unread is escaped: no control character, and
        # nothing that would pass for a space or for nothing, reaches the screen.
        self.assertFalse([ch for ch in got["texts"] if ord(ch) < 32 or 127 <= ord(ch) <= 160 or ord(ch) == 0xAD or
                          unicodedata.category(ch) in ("Cf", "Zs") and ch != " "], where)


def sample_log():
    """About two years of starts, with the odd lines a real log gathers."""
    rng = random.Random(7)
    lines = [b"Registro de arranques del port\xe1til\r\n"]
    day = datetime.date(2024, 1, 2)
    while day < datetime.date(2025, 12, 20):
        if rng.random() < 0.97:
            times = sorted(datetime.time(rng.randint(7, 22), rng.randint(0, 59), rng.randint(0, 59))
                           for _ in range(rng.choice([0, 1, 1, 1, 2, 2, 3, 4, 6])))
            lines += [sample_logs.record(datetime.datetime.combine(day, time)) + b"\r\n" for time in times]
        else:
            day += datetime.timedelta(days=rng.randint(5, 12))  # away
        day += datetime.timedelta(days=1)
    lines.insert(120, b"13/05/2024")  # glued to the next record
    lines.insert(300, b"\x00" * 27)
    lines.insert(301, b"\r\n")
    lines.insert(500, b"30/02/2025 a las 08:00:00\r\n")
    lines.append(b"19/12/2025 a las 16:55:00\r\n")  # the clock set back an hour
    lines.append(b"\x1a")
    return b"".join(lines)


def shown_start(moment):
    return moment.strftime("%d/%m/%Y %H:%M:%S")


def open_run(after, today, workdays):
    """The run without a start from the day after `after` up to `today` (a
    log given by hand is read on the browser's today) as the page lists it,
    (from, to, days), weekends left out at its ends and in its count if
    `workdays`; None when there is none."""
    days = [after + datetime.timedelta(days=n) for n in range(1, (today - after).days + 1)]
    days = [day for day in days if not workdays or day.weekday() < 5]
    return (f"{days[0]:%d/%m/%Y}", f"{days[-1]:%d/%m/%Y}", len(days)) if days else None


def longest_spell_words(expected, today):
    """The summary's longest spell without a start, in Spanish and in
    English: the open one up to `today` when it is the longest."""
    closed, after = expected.longest_gap(), max(expected.days)
    run = open_run(after, today, False)
    if run and (not closed or run[2] >= closed[2]):
        return f"{run[2]} días, desde el {run[0]}, sigue", f"{run[2]} days, since {run[0]}, ongoing"
    first, last, length = closed
    return (f"{length} días, del {first:%d/%m/%Y} al {last:%d/%m/%Y}",
            f"{length} days, {first:%d/%m/%Y} to {last:%d/%m/%Y}")


class RealProgramLogTest(PageCase):
    """A log that the real program wrote under Wine, given to the page as a
    person would: what the page shows is what the file holds."""
    STARTS = 4

    def test_the_page_counts_what_the_program_wrote(self):
        program_folder = self.root / "programa"
        program_folder.mkdir()
        exe = program_folder / "startlog.exe"
        shutil.copy(wine.target().programs.startlog, exe)
        prefix = wine.target().prefix()
        for _ in range(self.STARTS):
            wine.run(prefix, exe, cwd=self.root).expect(0)
        written = (program_folder / log.NAME).read_bytes()
        records = log.records(written)
        self.assertEqual(len(records or []), self.STARTS, written)
        moments = [log.moment_of(record) for record in records]

        summary = browser.give_log(self.driver, program_folder / log.NAME)
        self.assertEqual(browser.shown_number(summary["starts"]), self.STARTS)
        self.assertEqual(browser.shown_number(summary["days"]),
                         len({moment.date() for moment in moments}))
        self.assertEqual(summary["first"], shown_start(min(moments)))
        self.assertEqual(summary["last"], shown_start(max(moments)))
        self.assertEqual(browser.shown_number(summary["unreadCount"]), 0)


class PageInUseTest(PageCase):
    """The page as a person uses it: the log given through the file input."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.log_bytes = sample_log()
        cls.log = cls.folder / browser.LOG_NAME
        cls.log.write_bytes(cls.log_bytes)
        cls.expected = log_reader.reading_of(cls.log_bytes)
        cls.downloads = cls.root / "downloads"
        cls.downloads.mkdir()
        cls.driver.execute_cdp_cmd("Page.setDownloadBehavior",
                                   {"behavior": "allow", "downloadPath": str(cls.downloads)})

    def setUp(self):
        self.summary = browser.give_log(self.driver, self.log)
        if self.driver.find_element(By.TAG_NAME, "html").get_attribute("lang") != "es":
            self.element("language").click()
            self.summary = browser.shown_summary(self.driver)

    def test_the_summary_matches_the_file(self):
        expected = self.expected
        self.assertEqual(browser.shown_number(self.summary["starts"]), len(expected.starts))
        self.assertEqual(browser.shown_number(self.summary["days"]), len(expected.days))
        self.assertEqual(self.summary["first"], shown_start(min(expected.starts)))
        self.assertEqual(self.summary["last"], shown_start(max(expected.starts)))
        self.assertEqual(browser.shown_number(self.summary["unreadCount"]), len(expected.unread_lines))
        # The log ends in 2025: given by hand, its spell runs on to the browser's today.
        self.assertEqual(self.summary["gap"], longest_spell_words(expected, datetime.date.today())[0])
        self.assertIn(f"{len(log_reader.lines_of(self.log_bytes))} líneas", self.text_of("read-status"))

    def test_a_log_dropped_on_the_page_is_read(self):
        drop_log(self.driver, R1 + b"\r\n" + R2 + b"\r\n" + R3 + b"\r\n", "dropped.txt")
        summary = browser.shown_summary(self.driver)
        self.assertEqual((summary["starts"], summary["days"], summary["unreadCount"]), ("3", "3", "0"))
        self.assertIn("dropped.txt", self.text_of("read-status"))

    def test_the_lines_not_read_are_listed_with_their_text(self):
        rows = self.driver.find_elements(By.CSS_SELECTOR, "#unread-table tbody tr")
        shown = [row.find_elements(By.TAG_NAME, "td") for row in rows]
        self.assertEqual([int(cells[0].text) for cells in shown], self.expected.unread_lines)
        texts = [cells[1].text for cells in shown]
        self.assertEqual(texts[0], "Registro de arranques del portátil")
        self.assertIn("13/05/2024", texts)
        self.assertIn("\\27×\\x00", texts)
        self.assertIn("30/02/2025 a las 08:00:00", texts)
        self.assertEqual(texts[-1], "\\x1A")
        notes = [item.text for item in self.driver.find_elements(By.CSS_SELECTOR, "#notes li")]
        self.assertEqual(len(notes), 1)
        line = len(log_reader.lines_of(self.log_bytes)) - 1
        self.assertTrue(notes[0].startswith(f"Línea {line}: 19/12/2025 a las 16:55:00 es anterior a "))

    def test_a_view_that_fails_is_said_and_drawn_again_at_the_next_change(self):
        # The day table's rows broken under the page: its view throws at the
        # language switch, the views after it are drawn all the same.
        self.driver.execute_script("""
            const state = StartLogProbe.state;
            window.keptFound = state.found;
            state.found = { rows: null, all: [], query: "" };""")
        self.element("language").click()
        failed = self.element("view-failed")
        browser.wait_until(self.driver, lambda d: failed.is_displayed(), "the failure said")
        self.assertTrue(failed.text.startswith("Part of the page could not be drawn: "), failed.text)
        self.assertIn(" without a start from ", self.text_of("gaps-count"))
        # Mended, the view is drawn at the next change, whatever it changes:
        # here the chooser unfolded, which the day table does not show.
        self.driver.execute_script("StartLogProbe.state.found = window.keptFound;")
        self.element("open-other").click()
        browser.wait_until(self.driver, lambda d: not failed.is_displayed(), "the failure gone")
        self.assertEqual(len(self.driver.find_elements(By.CSS_SELECTOR, "#day-table tbody tr")), 31)
        self.assertTrue(self.text_of("page").startswith("Page 1 of "), self.text_of("page"))
        self.element("open-other").click()

    def test_once_read_the_focus_is_on_the_headline_and_the_status_is_said(self):
        # Given through the file input, which folds away with the chooser,
        # the focus where it was before: nowhere.
        self.driver.execute_script("document.activeElement.blur()")
        browser.give_log(self.driver, self.log)
        self.assertEqual(self.driver.execute_script("return document.activeElement.id"), "headline")
        status = self.element("read-status")
        self.assertEqual(status.get_attribute("role"), "status")
        self.assertIsNone(status.get_attribute("hidden"), "a live region hidden says nothing")
        self.assertIn("líneas", status.get_attribute("textContent"))

    def test_every_table_is_named_for_a_screen_reader(self):
        # The charts' tables fold away under "Show as a table": unfolded, as one would.
        for summary in self.driver.find_elements(By.CSS_SELECTOR, "#results details:not([open]) summary"):
            summary.click()
            self.addCleanup(summary.click)
        tables = [table for table in self.driver.find_elements(By.CSS_SELECTOR, "#results table")
                  if table.is_displayed()]
        self.assertGreaterEqual(len(tables), 4, "the day table and the three charts' tables")
        for table in tables:
            with self.subTest(table.get_attribute("id") or table.get_attribute("outerHTML")[:60]):
                self.assertTrue(table.accessible_name.strip())

    def test_the_path_shown_is_beside_the_page_and_copies(self):
        expected = str(self.page.parent / browser.LOG_NAME)
        self.unfold()
        self.assertEqual(self.element("log-path").get_attribute("value"), expected)
        self.element("copy-path").click()
        browser.wait_until(self.driver, lambda d: self.text_of("copy-status"), "the path copied")
        search = self.element("search")
        search.clear()
        search.send_keys(Keys.CONTROL, "v")
        self.assertEqual(search.get_attribute("value"), expected)

    def test_screenshots_in_both_languages(self):
        browser.ARTIFACTS.mkdir(parents=True, exist_ok=True)
        self.driver.set_window_size(1100, 1600)  # the whole of the summary and the calendar in view
        self.addCleanup(self.driver.set_window_size, 1200, 1000)
        shots = {}
        for language, title in [("es", "Historial de Arranques"), ("en", "Start-up history")]:
            if self.driver.find_element(By.TAG_NAME, "html").get_attribute("lang") != language:
                self.element("language").click()
            self.assertEqual(self.driver.find_element(By.TAG_NAME, "h1").text, title)
            shots[language] = browser.ARTIFACTS / f"history-{language}.png"
            self.element("overview").screenshot(str(shots[language]))
            self.assertEqual(shots[language].read_bytes()[:8], b"\x89PNG\r\n\x1a\n")
        if os.environ.get("STARTLOG_UPDATE_SCREENSHOT") == "1":
            shutil.copyfile(shots["es"], browser.SOURCE / "page" / "screenshot.png")

    def test_the_language_switch_changes_the_words_not_the_dates(self):
        labels = lambda: [dt.text for dt in self.driver.find_elements(By.CSS_SELECTOR, "#summary dt")]
        spanish = labels()
        self.assertIn("Arranques", spanish)
        button = self.element("language")
        self.assertEqual(button.text, "English")
        button.send_keys(Keys.ENTER)
        self.assertEqual(self.driver.find_element(By.TAG_NAME, "html").get_attribute("lang"), "en")
        self.assertIn("Starts", labels())
        self.assertEqual(self.element("language").text, "Español")
        self.assertEqual(self.driver.title, "Start-up history")
        english = browser.shown_summary(self.driver)
        self.assertEqual(english["first"], self.summary["first"])
        self.assertEqual(english["gap"], longest_spell_words(self.expected, datetime.date.today())[1])
        first_row = self.driver.find_element(By.CSS_SELECTOR, "#day-table tbody td[data-k=date]")
        self.assertRegex(first_row.text, r"^\d\d/\d\d/\d{4}$")
        button.send_keys(Keys.ENTER)
        self.assertEqual(labels(), spanish)

    def test_tab_reaches_the_file_picker_and_shows_where_focus_is(self):
        browser.open_page(self.driver, self.page)  # focus back at the top of a fresh page
        reached = []
        for _ in range(6):
            ActionChains(self.driver).send_keys(Keys.TAB).perform()
            reached.append(self.driver.switch_to.active_element.get_attribute("id"))
            if reached[-1] == "log-file":
                break
        self.assertEqual(reached, ["language", "log-path", "copy-path", "log-file"])
        outline = self.driver.execute_script("return getComputedStyle(document.getElementById('drop')).outlineStyle")
        self.assertEqual(outline, "solid", "the drop zone shows the focus of the file picker inside it")
        self.element("log-file").send_keys(str(self.log))
        browser.wait_until(self.driver, lambda d: self.element("summary").text, "the chosen log shown")

    def test_a_log_read_after_the_calendar_had_the_focus_is_drawn_whole(self):
        self.driver.execute_script("""window.pageErrors = [];
            addEventListener("error", (e) => pageErrors.push(e.message));
            addEventListener("unhandledrejection", (e) => pageErrors.push(String(e.reason)));""")
        self.driver.find_element(By.CSS_SELECTOR, '#calendar [tabindex="0"]').click()
        drop_log(self.driver, R1 + b"\r\n", "otro.txt")
        self.assertEqual(self.driver.execute_script("return pageErrors"), [])
        self.assertEqual(browser.shown_summary(self.driver)["starts"], "1")

    def test_the_calendar_is_one_tab_stop_moved_by_arrows(self):
        # Read the day after its last start: the calendar opens on that month, the focus on the last start.
        read_log_on(self.driver, self.log_bytes, browser.LOG_NAME, "20/12/2025 09:00:00")
        self.element("year").send_keys(Keys.TAB)
        cell = self.driver.switch_to.active_element
        last_day = max(self.expected.starts).date()
        self.assertTrue(cell.get_attribute("aria-label").startswith(f"{last_day:%d/%m/%Y}: "))
        self.assertEqual(len(self.driver.find_elements(By.CSS_SELECTOR, "#calendar [tabindex='0']")), 1)
        cell.send_keys(Keys.ARROW_LEFT)
        cell = self.driver.switch_to.active_element
        week_before = last_day - datetime.timedelta(days=7)
        self.assertTrue(cell.get_attribute("aria-label").startswith(f"{week_before:%d/%m/%Y}: "))
        cell.send_keys(Keys.ARROW_UP)
        day = week_before - datetime.timedelta(days=1)
        cell = self.driver.switch_to.active_element
        label = cell.get_attribute("aria-label")
        self.assertTrue(label.startswith(f"{day:%d/%m/%Y}: "))
        self.assertEqual(self.text_of("day-focus"), label)
        self.assertEqual(cell.find_element(By.TAG_NAME, "title").get_attribute("textContent"), label)
        count = self.expected.days.get(day, 0)
        self.assertIn("sin arranques" if not count else f"{count} arranque", label)
        # Enter opens the day's own list of starts under the calendar.
        cell.send_keys(Keys.ENTER)
        self.assertTrue(self.element("day-panel").is_displayed())
        self.assertIn(f"{day:%d/%m/%Y}", self.text_of("day-panel-title"))
        listed = self.driver.find_element(By.CSS_SELECTOR, "#day-panel tbody td:last-child").text
        self.assertEqual(listed, ", ".join(f"{moment:%H:%M:%S}" for moment in sorted(self.expected.starts)
                                           if moment.date() == day) or "\u2014")

    def test_each_year_in_the_log_has_its_calendar(self):
        years = [option.text for option in self.element("year").find_elements(By.TAG_NAME, "option")][1:]
        self.assertEqual(years, sorted({str(moment.year) for moment in self.expected.starts}))
        for year in years:
            self.element("year").send_keys(year)
            days = self.driver.find_elements(By.CSS_SELECTOR, "#calendar .day")
            self.assertEqual(len(days), 366 if int(year) % 4 == 0 else 365)
            self.assertTrue(days[0].get_attribute("aria-label").startswith(f"01/01/{year}: "))
            busy = [day for day in days if "l0" not in day.get_attribute("class")]
            self.assertEqual(len(busy), sum(1 for day in self.expected.days if str(day.year) == year))

    def test_the_day_table_is_searched_and_paged(self):
        rows = self.expected.day_rows()[::-1]  # newest first
        first_page = self.driver.find_elements(By.CSS_SELECTOR, "#day-table tbody tr")
        self.assertEqual(len(first_page), 31)
        self.element("next").click()
        second = [self.driver.find_element(By.CSS_SELECTOR, f"#day-table tbody tr td[data-k={key}]").text
                  for key in ("date", "starts", "firstAt", "lastAt")]
        iso, count, first, last = rows[31]
        self.assertEqual(second, [f"{datetime.date.fromisoformat(iso):%d/%m/%Y}", str(count), first, last])
        self.element("search").send_keys("02/2025")
        february = [f"{datetime.date.fromisoformat(row[0]):%d/%m/%Y}" for row in rows if row[0].startswith("2025-02")]
        browser.wait_until(self.driver, lambda d: self.shown_days() == february, "the search done")
        self.assertFalse(self.element("next").is_enabled())

    def shown_days(self):
        # At once, as the rows may be drawn again between two looks.
        return self.driver.execute_script(
            "return Array.from(document.querySelectorAll('#day-table tbody td[data-k=date]'), (cell) => cell.textContent)")

    def test_the_search_waits_for_a_pause_in_typing(self):
        before = self.driver.execute_script("""
            const search = document.getElementById("search"), before = StartLogProbe.searches;
            for (const text of ["0", "02", "02/", "02/2", "02/20", "02/202", "02/2025"]) {
              search.value = text;
              search.dispatchEvent(new Event("input"));
            }
            return before;""")
        browser.wait_until(self.driver, lambda d: d.execute_script("return StartLogProbe.searches") > before,
                           "the search done")
        self.assertEqual(self.driver.execute_script("return StartLogProbe.searches"), before + 1, "one search, not seven")
        self.assertEqual(self.shown_days(), [f"{datetime.date.fromisoformat(row[0]):%d/%m/%Y}"
                                             for row in self.expected.day_rows()[::-1] if row[0].startswith("2025-02")])

    def test_printing_draws_a_bounded_table_and_says_what_it_left_out(self):
        data = sample_logs.steady_log(3000)
        days = len(log_reader.reading_of(data).days)
        self.assertGreater(days, 1000)
        drop_log(self.driver, data, "largo.txt")
        self.driver.execute_script("window.dispatchEvent(new Event('beforeprint'))")
        self.addCleanup(self.driver.execute_script, "window.dispatchEvent(new Event('afterprint'))")
        self.assertEqual(len(self.driver.find_elements(By.CSS_SELECTOR, "#day-table tbody tr")), 1000)
        self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": "print"})
        self.addCleanup(self.driver.execute_cdp_cmd, "Emulation.setEmulatedMedia", {"media": ""})
        self.assertEqual(self.text_of("page"),
                         f"Se imprimen los primeros 1000 de {days} días; la tabla entera está en el CSV.")

    def test_the_days_without_a_start_in_a_range(self):
        start, end = datetime.date(2024, 6, 1), datetime.date(2024, 8, 31)
        for field, day in [("gaps-from", start), ("gaps-to", end)]:
            self.element(field).clear()
            self.element(field).send_keys(f"{day:%d/%m/%Y}")
        self.element("gaps-to").send_keys(Keys.ENTER)
        days = [start + datetime.timedelta(days=n) for n in range((end - start).days + 1)]
        missing = [day for day in days if day not in self.expected.days]
        # At first weekends are left out; with them, and by date, every day.
        workdays = [day for day in missing if day.weekday() < 5]
        self.assertEqual(self.text_of("gaps-count"), f"{len(workdays)} días sin arranque del 01/06/2024 al 31/08/2024.")
        self.element("gaps-workdays").click()
        Select(self.element("gaps-order")).select_by_value("")
        self.assertEqual(self.text_of("gaps-count"), f"{len(missing)} días sin arranque del 01/06/2024 al 31/08/2024.")
        shown = [item.text for item in self.driver.find_elements(By.CSS_SELECTOR, "#gaps-list li")]
        self.assertEqual(shown[0].split(" ")[0], f"{missing[0]:%d/%m/%Y}")
        self.element("gaps-from").clear()
        self.element("gaps-from").send_keys("31/02/2024", Keys.ENTER)
        self.assertIn("DD/MM/AAAA", self.text_of("gaps-count"))

    def test_the_day_table_downloads_as_csv_as_it_shows_filter_and_all(self):
        target = self.downloads / "arranques-por-dia.csv"
        every = self.expected.day_rows()
        cases = [("no filter", "", every),
                 ("a month searched", "02/2025", [row for row in every if row[0].startswith("2025-02")]),
                 ("nothing matches", "31/02", [])]
        for what, query, expected in cases:
            with self.subTest(what):
                search = self.element("search")
                search.clear()
                search.send_keys(query, Keys.ENTER)
                browser.wait_until(self.driver, lambda d: self.driver.execute_script(
                    "return StartLogProbe.state.found.query") == query, "the search done")
                target.unlink(missing_ok=True)
                self.element("csv").click()
                browser.wait_until(self.driver, lambda d: target.exists() and target.stat().st_size > 0,
                                   "the CSV downloaded")
                data = target.read_bytes()
                self.assertEqual(data[:3], codecs.BOM_UTF8, "a spreadsheet takes the accents for UTF-8")
                # A Spanish spreadsheet splits at ";", its decimal mark being the comma.
                rows = list(csv.reader(io.StringIO(data[3:].decode("utf-8")), delimiter=";"))
                self.assertEqual(rows[0], ["fecha", "arranques", "primero", "ultimo"])
                # Oldest first, as a spreadsheet reads down.
                self.assertEqual([(iso, int(count), first, last) for iso, count, first, last in rows[1:]], expected)
        self.element("clear-search").click()

    def test_print_shows_the_results_without_the_controls(self):
        self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": "print"})
        try:
            for hidden in ["source", "language", "previous", "search", "gaps-form"]:
                self.assertFalse(self.element(hidden).is_displayed(), hidden)
            for shown in ["summary", "calendar", "hours", "weekdays", "day-table", "unread-table"]:
                self.assertTrue(self.element(shown).is_displayed(), shown)
        finally:
            self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": ""})
        self.driver.execute_script("window.dispatchEvent(new Event('beforeprint'))")
        rows = self.driver.find_elements(By.CSS_SELECTOR, "#day-table tbody tr")
        self.assertEqual(len(rows), len(self.expected.days), "on paper the table has every day")
        self.driver.execute_script("window.dispatchEvent(new Event('afterprint'))")
        pdf = self.driver.execute_cdp_cmd("Page.printToPDF", {"paperWidth": 8.27, "paperHeight": 11.69})
        browser.ARTIFACTS.mkdir(parents=True, exist_ok=True)
        (browser.ARTIFACTS / "history-print.pdf").write_bytes(base64.b64decode(pdf["data"]))


# The path of a log under a profile folder with letters beyond ASCII and every
# character the escaping has to change.
CARRIED_NAME = "C:\\Users\\José Ñúñez \"&'<>\\startlog\\" + log.NAME
CARRIED_AT = "19/12/2025 17:42:08"

# The bytes of the log the page carried, as they reached the reader.
SENT_BYTES = """
let text = "";
StartLogProbe.lastBytes.forEach((byte) => { text += String.fromCharCode(byte); });
return btoa(text);
"""

# Whether the characters of each text node beside a <bdi> in `arguments[0]`
# are laid out left to right on each line, as Spanish and English read.
LEFT_TO_RIGHT_AROUND_NAME = """
const bdi = document.getElementById(arguments[0]).querySelector("bdi");
const boxes = (node) => Array.from(node.data, (_, i) => {
  const range = document.createRange();
  range.setStart(node, i);
  range.setEnd(node, i + 1);
  return range.getBoundingClientRect();
});
const inOrder = (node) => boxes(node).every((box, i, all) => i === 0 || box.top !== all[i - 1].top ||
                                             box.left > all[i - 1].left) && node.data.length > 1;
return { name: bdi.textContent, before: inOrder(bdi.previousSibling), after: inOrder(bdi.nextSibling),
         markup: document.getElementById(arguments[0]).querySelectorAll("b").length };
"""


def raw_blocks(state="whole", log="", name="C:\\x5cRegistro", read_at=CARRIED_AT):
    """The three blocks with their text as given, escaped or not."""
    return page_blocks.raw_log_blocks([("state", state)], log, name, read_at)


class CarriedLogTest(PageCase):
    """The page as historial.exe writes it, with the log inside: shown at
    once, as it would be from the file input, or why there is none."""

    # What the program may say instead of a whole log; what the page then
    # says in Spanish and in English, and whether it shows results. A refused
    # log, for each kind of reason, is in test_historial_page.py's table, in
    # both browsers.
    STATES = [
        # A tail's note says how much of the log's end the page holds: here its 27 bytes.
        ("tail", R1 + b"\r\n", "pasa de 27 bytes: solo se muestra su final, los últimos 27 bytes.",
         "over 27 bytes: only its end, the last 27 bytes, is shown.", True),
        ("missing", b"", "Aún no hay registro: lo creará el primer arranque tras iniciar sesión, en",
         "There is no log yet: the first start after signing in will create it, at", False),
        ("empty", b"", "existe, pero aún no tiene ningún arranque.", "exists but holds no start yet.", False),
        ("held", b"", "un arranque lo estaba escribiendo. Vuelva a abrir el historial dentro de un momento.",
         "a start was writing it. Open the history again in a moment.", False),
    ]

    # Blocks a damaged page may hold, and the character of the log that is
    # wrong (None: the page as a whole is).
    DAMAGED = [
        ("a capital hex digit", raw_blocks(log="ab\\x0D"), 2),
        ("a short escape at the end", raw_blocks(log="abc\\x0"), 3),
        ("a backslash alone", raw_blocks(log="a\\\\x41"), 1),
        ("another escape letter", raw_blocks(log="\\u0041"), 0),
        ("a quote as itself", raw_blocks(log="a'"), 1),
        ("an ampersand as itself", raw_blocks(log="a&amp;"), 1),
        ("a tab as itself", raw_blocks(log="a\tb"), 1),
        ("a letter beyond ASCII", raw_blocks(log="añ"), 1),
        ("an unknown state", raw_blocks(state="partial"), None),
        ("no log with bytes", raw_blocks(state="missing", log="a"), None),
        ("no time of reading", raw_blocks(read_at="19/12/2025"), None),
        ("a damaged name", raw_blocks(name="C:\\Registro"), None),
        ("a tail without its limit", raw_blocks(state="tail", log=R1.decode()), None),
        ("the log block alone", page_blocks.block("log", [("state", "whole")]), None),
        ("a second log without its name", raw_blocks(log=R1.decode()) + page_blocks.block("log", [("state", "whole")]),
         None),
        ("a count left out that is no number", raw_blocks(log=R1.decode()) +
         page_blocks.block("left_out", page_blocks.left_out_attributes("size"), "x"), None),
        ("a count left out that is empty", raw_blocks(log=R1.decode()) +
         page_blocks.block("left_out", page_blocks.left_out_attributes("size")), None),
    ]

    def open_carried(self, state, log=b"", name=CARRIED_NAME, blocks_text=None):
        """Writes the page with the blocks in it and opens it; waits until a
        log in it is shown."""
        joined = self.page.read_text(encoding="utf-8")
        carried = self.page.with_name("carried.html")
        carried.write_text(page_blocks.page_with_log(joined, state, log, name, CARRIED_AT, blocks_text),
                           encoding="utf-8")
        browser.open_page(self.driver, carried)
        if blocks_text is None and state in ("whole", "tail"):
            browser.wait_until(self.driver, lambda d: browser.shown_count(d) > 0, f"the {state} log shown")

    def shows_results(self):
        return self.element("results").is_displayed()

    def test_every_byte_reaches_the_reader_as_it_was(self):
        data = bytes(range(256)) + b"</script><!--]]>" + "\u2028".encode() + b"</SCRIPT >\\x41\r\n" + R1 + b"\r\n"
        self.open_carried("whole", data)
        self.assertEqual(base64.b64decode(self.driver.execute_script(SENT_BYTES)), data)
        self.assertEqual(self.element("log-path").get_attribute("value"), CARRIED_NAME)
        lines = len(log_reader.lines_of(data))
        self.assertEqual(self.text_of("read-status"), f"Leído {CARRIED_NAME} el {CARRIED_AT}: {lines} líneas.")
        self.assertEqual(self.text_of("source-title"), "Abrir otro registro")
        self.assertFalse(self.element("log-note").is_displayed())
        self.assertEqual(browser.shown_number(browser.shown_summary(self.driver)["starts"]), 1)

    def test_the_same_summary_as_from_the_file_input_and_another_log_dropped(self):
        data = sample_log()
        self.open_carried("tail", data)
        carried = browser.shown_summary(self.driver), self.text_of("read-status").rsplit(": ", 1)[1]
        self.assertTrue(self.element("log-note").is_displayed())
        given = self.folder / browser.LOG_NAME
        given.write_bytes(data)
        by_hand = browser.give_log(self.driver, given), self.text_of("read-status").rsplit(": ", 1)[1]
        # The same but for the days without a start, which run up to the day each was read:
        # the program's, the day of the last start, then the browser's today.
        others = lambda shown: ({key: value for key, value in shown[0].items() if key not in ("gap", "gaps")}, shown[1])
        self.assertEqual(others(by_hand), others(carried))
        expected = log_reader.reading_of(data)
        self.assertEqual(carried[0]["gap"], longest_spell_words(expected, datetime.date(2025, 12, 19))[0])
        self.assertEqual(by_hand[0]["gap"], longest_spell_words(expected, datetime.date.today())[0])
        self.assertEqual(browser.shown_number(carried[0]["starts"]), len(log_reader.reading_of(data).starts))
        self.assertFalse(self.element("log-note").is_displayed(), "the note was about the log from the program")
        drop_log(self.driver, R1 + b"\r\n" + R2 + b"\r\n", "otro.txt")
        self.assertEqual(self.text_of("read-status"), "Leído otro.txt: 2 líneas.")

    def test_each_state_says_so_in_both_languages(self):
        for state, data, spanish, english, results in self.STATES:
            with self.subTest(state):
                self.open_carried(state, data)
                for language, words in [("es", spanish), ("en", english)]:
                    if self.driver.find_element(By.TAG_NAME, "html").get_attribute("lang") != language:
                        self.element("language").click()
                    note = self.text_of("log-note")
                    self.assertIn(words, note)
                    if not results:
                        self.assertIn(CARRIED_NAME, note)
                    self.assertEqual(self.shows_results(), results)
                    # Starts shown fold the chooser behind one button.
                    self.assertEqual(self.element("drop").is_displayed(), not results)
                    self.assertEqual(self.element("log-path").get_attribute("value"), CARRIED_NAME)
                self.unfold()
                self.assertTrue(self.element("drop").is_displayed())

    def test_a_damaged_page_says_so_and_shows_nothing(self):
        for what, blocks_text, at in self.DAMAGED:
            with self.subTest(what):
                self.open_carried("whole", blocks_text=blocks_text)
                expected = (f"El registro de esta página está dañado (carácter {at})" if at is not None else
                            "Esta página está dañada y no muestra el registro.")
                self.assertIn(expected, self.text_of("log-note"))
                self.assertFalse(self.shows_results())
                self.assertEqual(browser.shown_count(self.driver), 0)

    def test_a_right_to_left_mark_in_the_name_stays_inside_it(self):
        name = "C:\\Users\\\u202eAna <b>x</b>\\Registro de Arranques.txt"
        for state, where in [("whole", "read-status"), ("empty", "log-note")]:
            with self.subTest(state):
                self.open_carried(state, R1 + b"\r\n" if state == "whole" else b"", name)
                self.unfold()  # laid out, to be measured
                self.assertEqual(self.driver.execute_script(LEFT_TO_RIGHT_AROUND_NAME, where),
                                 {"name": name, "before": True, "after": True, "markup": 0})

    def test_no_code_but_the_pages_own_runs(self):
        # Code where the program puts its blocks, as a forged or damaged page may hold.
        forged = ('<script>window.forged = "script";</script><img src="data:," onerror="window.forged = \'handler\'">'
                  '<style>#results { display: none !important; }</style>')
        self.open_carried("whole", blocks_text=raw_blocks(log=R1.decode()) + forged)
        browser.wait_until(self.driver, lambda d: browser.shown_count(d) > 0, "the log shown")
        self.assertIsNone(self.driver.execute_script("return window.forged"))
        self.assertTrue(self.shows_results(), "the forged stylesheet is not applied either")
        self.assertEqual(browser.shown_number(browser.shown_summary(self.driver)["starts"]), 1)

    def test_the_page_on_its_own_waits_for_a_log_as_before(self):
        browser.open_page(self.driver, self.page)
        self.assertFalse(self.element("log-note").is_displayed())
        self.assertFalse(self.shows_results())
        self.assertEqual(self.text_of("source-title"), "El registro")
        self.assertEqual(self.element("log-path").get_attribute("value"), str(self.page.parent / browser.LOG_NAME))
        self.assertEqual(browser.shown_count(self.driver), 0)


# A stand-in for a File whose bytes come (or fail to) only when the test says:
# it lets two reads end in the order the test chooses. The page reads a file
# as a stream, as this one gives its bytes: in one piece, or the error.
HELD_FILE = """
const held = (name, text, fails) => {
  let release;
  const bytes = new Promise((resolve, reject) => {
    release = () => (fails ? reject(new Error(text)) : resolve(new TextEncoder().encode(text)));
  });
  const stream = () => new ReadableStream({ pull: (pieces) => bytes.then((piece) => {
    pieces.enqueue(piece);
    pieces.close();
  }) });
  return [{ name, size: text.length, stream }, release];
};
"""

# A PNG of one white pixel: a file that is no log and has line ends in it.
PNG = (b"\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR\x00\x00\x00\x01\x00\x00\x00\x01\x08\x02\x00\x00\x00\x90wS\xde"
       b"\x00\x00\x00\x0cIDATx\x9cc\xf8\xff\xff?\x00\x05\xfe\x02\xfe\xa7\x35\x81\x84"
       b"\x00\x00\x00\x00IEND\xaeB`\x82")


class AnythingDroppedTest(PageCase):
    """Whatever file is given, and however often: the page reads it in
    bounded memory, shows only the latest read under its own name, and says
    plainly when a file holds no start."""

    # A file, what the page then says in Spanish and in English, and whether
    # it shows the calendar and the lines not read.
    FILES = [
        ("vacio.txt", b"", "vacio.txt no tiene ningún arranque (0 líneas): no parece un registro de startlog.",
         "vacio.txt holds no start (0 lines): it does not look like a startlog log.", False, False),
        ("cr.txt", b"\r", "cr.txt no tiene ningún arranque (1 línea): no parece un registro de startlog.",
         "cr.txt holds no start (1 line): it does not look like a startlog log.", False, False),
        ("imagen.png", PNG, f"imagen.png no tiene ningún arranque ({len(log_reader.lines_of(PNG))} líneas): "
         "no parece un registro de startlog.", f"imagen.png holds no start ({len(log_reader.lines_of(PNG))} lines): "
         "it does not look like a startlog log.", False, True),
        ("imposible.txt", b"31/02/2025 a las 10:00:00\r\n", "imposible.txt no tiene ningún arranque (1 línea): "
         "no parece un registro de startlog.", "imposible.txt holds no start (1 line): it does not look like a "
         "startlog log.", False, True),
        ("uno.txt", R1 + b"\r\n", "Leído uno.txt: 1 línea.", "Read uno.txt: 1 line.", True, False),
        ("dos.txt", R1 + b"\r\n\r\n", "Leído dos.txt: 2 líneas.", "Read dos.txt: 2 lines.", True, False),
    ]

    def shows(self, element_id):
        return self.element(element_id).is_displayed()

    def use_language(self, language):
        if self.driver.find_element(By.TAG_NAME, "html").get_attribute("lang") != language:
            self.element("language").click()

    def test_what_each_file_shows(self):
        for name, data, spanish, english, calendar, unread in self.FILES:
            with self.subTest(name):
                drop_log(self.driver, data, name)
                for language, status in [("es", spanish), ("en", english)]:
                    self.use_language(language)
                    self.assertEqual(self.text_of("read-status"), status)
                    self.assertEqual(self.shows("calendar"), calendar)
                    self.assertEqual(self.shows("unread-table"), unread)
                self.use_language("es")

    def test_a_large_file_that_is_no_log_is_read_in_bounded_memory(self):
        size = 32 << 20
        self.driver.execute_async_script("""
            const done = arguments[arguments.length - 1], pieces = [];
            for (let made = 0; made < arguments[0]; made += 65536) pieces.push(crypto.getRandomValues(new Uint8Array(65536)));
            StartLogProbe.showFile(new File(pieces, "ruido.bin")).then(() => done());
        """, size)
        kept, counted = self.driver.execute_script(
            "const r = StartLogProbe.state.result; return [r.unread.length, r.unreadCount];")
        self.assertEqual(kept, 1000, "only what is shown is kept")
        self.assertGreater(counted, size // 1000, "but every line is counted")
        self.assertIn("ruido.bin no tiene ningún arranque", self.text_of("read-status"))
        self.driver.execute_cdp_cmd("HeapProfiler.collectGarbage", {})
        used = self.driver.execute_cdp_cmd("Runtime.getHeapUsage", {})["usedSize"]
        self.assertLess(used, 64 << 20, "the page's heap does not grow with the file")

    def test_only_the_latest_read_is_shown(self):
        self.driver.execute_async_script(HELD_FILE + """
            const done = arguments[arguments.length - 1], [first, release] = held("primero.txt", arguments[0]);
            const reading = StartLogProbe.showFile(first);
            StartLogProbe.showFile(new File([arguments[1]], "segundo.txt"))
              .then(() => { release(); return reading; }).then(() => done());
        """, (R1 + b"\r\n").decode(), (R2 + b"\r\n" + R3 + b"\r\n").decode())
        self.assertEqual(self.text_of("read-status"), "Leído segundo.txt: 2 líneas.")
        self.assertEqual(browser.shown_summary(self.driver)["starts"], "2")

    def test_a_read_that_fails_clears_what_was_shown(self):
        drop_log(self.driver, R1 + b"\r\n", "bueno.txt")
        self.driver.execute_async_script(HELD_FILE + """
            const done = arguments[arguments.length - 1], [file, release] = held("roto.txt", "gone", true);
            const reading = StartLogProbe.showFile(file);
            release();
            reading.then(() => done());
        """)
        for language, said in [("es", "No se pudo leer roto.txt: gone"), ("en", "Could not read roto.txt: gone")]:
            self.use_language(language)
            self.assertEqual(self.text_of("read-status"), said)
            self.assertFalse(self.shows("results"))
        self.use_language("es")

    def test_a_right_to_left_mark_in_a_given_name_stays_inside_it(self):
        name = "\u202eAna <b>x</b>.txt"
        drop_log(self.driver, R1 + b"\r\n", name)
        self.unfold()  # laid out, to be measured
        self.assertEqual(self.driver.execute_script(LEFT_TO_RIGHT_AROUND_NAME, "read-status"),
                         {"name": name, "before": True, "after": True, "markup": 0})


# The page's own colours, as [r, g, b]: its background and text, each
# calendar level's square and its mark, if it has one, and the strokes and
# fills of the charts' marks, read off marks made for the purpose inside a
# calendar and a first-start chart (the day with the focus focused).
COLOURS = """
const rgb = (color) => color.match(/[\\d.]+/g).slice(0, 3).map(Number);
const style = (element) => getComputedStyle(element);
const probe = document.createElement("div");
probe.innerHTML = '<svg class=calendar><rect class="day l0"/><rect class="day future"/><rect class="day today"/>' +
  '<rect class="day l1" tabindex=0 id=probe-focus /></svg><svg class=firsts><line class=spread /><rect class=mark />' +
  '<rect class="mark out"/></svg>';
document.body.appendChild(probe);
probe.querySelector("#probe-focus").focus();
const [empty, future, today, focused] = probe.querySelectorAll(".calendar rect");
const [spread, mark, out] = probe.querySelectorAll(".firsts *");
const seen = {
  page: [rgb(style(document.documentElement).backgroundColor), rgb(style(document.documentElement).color)],
  levels: [0, 1, 2, 3, 4].map((level) => {
    const sign = document.querySelector(`#level${level} circle, #level${level} path`);
    return [rgb(style(document.querySelector(`#level${level} rect`)).fill),
            sign && rgb(style(sign)[sign.tagName === "circle" ? "fill" : "stroke"])];
  }),
  strokes: { empty: rgb(style(empty).stroke), future: rgb(style(future).stroke), today: rgb(style(today).stroke),
             focused: rgb(style(focused).stroke), spread: rgb(style(spread).stroke) },
  fills: { mark: rgb(style(mark).fill), out: rgb(style(out).fill) },
};
probe.remove();
return seen;
"""


def contrast(a, b):
    """The contrast ratio of two colours, [r, g, b] each, as WCAG 2 defines it."""
    def luminance(rgb):
        linear = [c / 255 / 12.92 if c / 255 <= 0.03928 else ((c / 255 + 0.055) / 1.055) ** 2.4 for c in rgb]
        return 0.2126 * linear[0] + 0.7152 * linear[1] + 0.0722 * linear[2]
    high, low = sorted([luminance(a), luminance(b)], reverse=True)
    return (high + 0.05) / (low + 0.05)


# Storage that throws when asked for, as where a browser refuses it to a page from disk.
def log_of(*moments):
    return b"".join(sample_logs.record(moment) + b"\r\n" for moment in moments)


SHOWN_CELLS = """return Array.from(document.querySelectorAll("#calendar .day"), (cell) => cell.getAttribute("aria-label"))"""
MONTH_LABELS = """return Array.from(document.querySelectorAll("#calendar text"), (text) => text.textContent).slice(0, 12)"""


def twelve_months_to(day):
    """The first and last day of the twelve months that end with `day`'s."""
    after = datetime.date(day.year + day.month // 12, day.month % 12 + 1, 1)
    return datetime.date(after.year - 1, after.month, 1), after - datetime.timedelta(days=1)


class CalendarSpanTest(PageCase):
    """The calendar opens on the twelve months up to the day the log was
    read, the browser's today for a log given by hand (or up to the last
    start's, if later); each year of the log stays a choice."""

    FIRST = datetime.datetime(2022, 11, 30, 7)

    def test_the_last_twelve_months_first_and_every_year_to_choose(self):
        today = datetime.date.today()
        at = lambda day: datetime.datetime.combine(day, datetime.time(8))
        # The last start: today, two months ago (the empty weeks since drawn too), years ago, a clock set ahead.
        cases = [at(today), at(today - datetime.timedelta(days=60)), datetime.datetime(2024, 3, 1, 9),
                 at(twelve_months_to(today)[1] + datetime.timedelta(days=40))]
        for last in cases:
            first_day, last_day = twelve_months_to(max(last.date(), today))
            with self.subTest(last=last):
                drop_log(self.driver, log_of(self.FIRST, last), "meses.txt")
                options = self.element("year").find_elements(By.TAG_NAME, "option")
                # The years that have a start.
                years = [str(self.FIRST.year), str(last.year)]
                self.assertEqual([option.text for option in options], ["Últimos 12 meses"] + years)
                self.assertTrue(options[0].is_selected())
                cells = self.driver.execute_script(SHOWN_CELLS)
                self.assertEqual(len(cells), (last_day - first_day).days + 1)
                self.assertTrue(cells[0].startswith(f"{first_day:%d/%m/%Y}: "))
                # Days still to come say their date alone.
                self.assertTrue(cells[-1].startswith(f"{last_day:%d/%m/%Y}"))
                months = "ene feb mar abr may jun jul ago sep oct nov dic".split()
                # The first month, and each January, says its year.
                labels = [months[(first_day.month - 1 + i) % 12] for i in range(12)]
                labels = [label + (f" {first_day.year + (first_day.month - 1 + i) // 12}"
                                   if i == 0 or label == months[0] else "") for i, label in enumerate(labels)]
                self.assertEqual(self.driver.execute_script(MONTH_LABELS), labels)
                # Picked, not typed: typing twice within a second joins the two into one search.
                Select(self.element("year")).select_by_visible_text(str(self.FIRST.year))
                cells = self.driver.execute_script(SHOWN_CELLS)
                self.assertEqual(len(cells), 365)
                self.assertTrue(cells[0].startswith(f"01/01/{self.FIRST.year}: "))
                self.assertEqual(sum("sin arranques" not in cell for cell in cells), 1)
                self.assertEqual(self.driver.execute_script(MONTH_LABELS), [f"ene {self.FIRST.year}"] + months[1:])


def office_log():
    """Weekdays from Monday 03/03/2025 to Friday 28/03/2025, weekends off,
    away on Friday 07/03 and from Wednesday 12/03 to Monday 17/03."""
    days = [datetime.date(2025, 3, 3) + datetime.timedelta(days=n) for n in range(26)]
    away = {datetime.date(2025, 3, 7)} | {datetime.date(2025, 3, n) for n in range(12, 18)}
    return log_of(*(datetime.datetime.combine(day, datetime.time(8, 30)) for day in days
                    if day.weekday() < 5 and day not in away))


class DaysOffTest(PageCase):
    """The days without a start as runs, in either order, with or without weekends."""

    # Weekends left out, longest first, then the runs shown as (from, to, days).
    CASES = [
        (False, False, [("07/03/2025", "09/03/2025", 3), ("12/03/2025", "17/03/2025", 6), ("22/03/2025", "23/03/2025", 2)]),
        (False, True, [("12/03/2025", "17/03/2025", 6), ("07/03/2025", "09/03/2025", 3), ("22/03/2025", "23/03/2025", 2)]),
        (True, False, [("07/03/2025", "07/03/2025", 1), ("12/03/2025", "17/03/2025", 4)]),
        (True, True, [("12/03/2025", "17/03/2025", 4), ("07/03/2025", "07/03/2025", 1)]),
    ]
    # The days off lead with the weekdays, which are the ones that tell.
    WORDS = {"es": ("día", "días", "{} de lunes a viernes ({} con fines de semana)"),
             "en": ("day", "days", "{} on weekdays ({} with weekends)")}

    def use_language(self, language):
        if self.driver.find_element(By.TAG_NAME, "html").get_attribute("lang") != language:
            self.element("language").click()

    def test_the_runs_in_each_order_with_and_without_weekends(self):
        drop_log(self.driver, office_log(), "oficina.txt")
        # Given by hand, the log is read today: its last start on Friday 28/03/2025, a run from then on.
        today = datetime.date.today()
        for workdays, longest, runs in self.CASES:
            ongoing = open_run(datetime.date(2025, 3, 28), today, workdays)
            runs = [ongoing] + runs if longest else runs + [ongoing]
            with self.subTest(workdays=workdays, longest=longest):
                if self.element("gaps-workdays").is_selected() != workdays:
                    self.element("gaps-workdays").click()
                Select(self.element("gaps-order")).select_by_index(int(longest))
                for language, (one, many, summary) in self.WORDS.items():
                    self.use_language(language)
                    days = lambda n: f"{n} {one if n == 1 else many}"
                    expected = [(f"{first} \u2013 {last}" if first != last else first) + f" ({days(n)})"
                                for first, last, n in runs]
                    shown = [item.text for item in self.driver.find_elements(By.CSS_SELECTOR, "#gaps-list li")]
                    self.assertEqual(shown, expected)
                    self.assertEqual(browser.shown_summary(self.driver)["gaps"],
                                     summary.format(days(5 + open_run(datetime.date(2025, 3, 28), today, True)[2]),
                                                    days(11 + open_run(datetime.date(2025, 3, 28), today, False)[2])))


STORAGE_REFUSED = """
Object.defineProperty(window, "localStorage", { get() { throw new DOMException("refused", "SecurityError"); } });
"""


class PreferencesTest(PageCase):
    """What the page takes from the person and from the system: the language
    last chosen, and a dark theme."""

    def lang(self):
        return self.driver.find_element(By.TAG_NAME, "html").get_attribute("lang")

    def test_the_language_chosen_is_kept_for_the_next_visit(self):
        browser.open_page(self.driver, self.page)
        for chosen in ["en", "es"]:
            self.element("language").click()
            browser.open_page(self.driver, self.page, keep_language=True)
            self.assertEqual(self.lang(), chosen)
            self.assertEqual(self.driver.title, "Start-up history" if chosen == "en" else "Historial de Arranques")

    def test_where_storage_is_refused_the_page_still_works(self):
        added = self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": STORAGE_REFUSED})
        self.addCleanup(self.driver.execute_cdp_cmd, "Page.removeScriptToEvaluateOnNewDocument", added)
        browser.open_page(self.driver, self.page)
        self.assertRaisesRegex(Exception, "refused", self.driver.execute_script, "return localStorage.length")
        self.assertEqual(self.lang(), "es")
        self.element("language").click()
        self.assertEqual(self.lang(), "en")
        drop_log(self.driver, R1 + b"\r\n", "uno.txt")
        self.assertEqual(self.text_of("read-status"), "Read uno.txt: 1 line.")
        self.element("language").click()

    def test_dark_as_the_system_with_the_levels_told_apart_without_colour(self):
        browser.open_page(self.driver, self.page)
        self.addCleanup(self.driver.execute_cdp_cmd, "Emulation.setEmulatedMedia", {"features": []})
        for theme in ["light", "dark"]:
            with self.subTest(theme):
                self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia",
                                            {"features": [{"name": "prefers-color-scheme", "value": theme}]})
                seen = self.driver.execute_script(COLOURS)
                background, text = seen["page"]
                self.assertGreater(contrast(background, text), 7, "the text stands out")
                squares = [square for square, _ in seen["levels"]]
                # A day with a start stands out from the page; each level from the one before, by a step the
                # eye tells apart; past the second, its mark from its square: 3:1 is the least for graphics.
                for level, square in enumerate(squares[1:], 1):
                    self.assertGreaterEqual(contrast(square, background), 3, f"level {level}")
                    self.assertGreaterEqual(contrast(square, squares[level - 1]), 1.4, f"level {level} after the one before")
                for level, (square, mark) in enumerate(seen["levels"][2:], 2):
                    self.assertGreaterEqual(contrast(square, mark), 3, f"the mark of level {level}")
                # The borders and marks that carry meaning, against the page.
                for name, colour in {**seen["strokes"], **seen["fills"]}.items():
                    self.assertGreaterEqual(contrast(colour, background), 3, name)
                # The focus is not today's outline.
                self.assertNotEqual(seen["strokes"]["focused"], seen["strokes"]["today"])


class NothingLeavesTheComputerTest(PageCase):
    """No request leaves the page, whatever one does on it. The browser here
    prefers English, so the page also starts in English."""
    language = "en-US"
    browser_options = {"performance_log": True}

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        # Only what the browser did for this page counts: start it again,
        # its own start (a new tab page) left behind.
        cls.driver.get_log("performance")
        cls.driver.get("about:blank")
        cls.driver.get_log("performance")
        browser.open_page(cls.driver, cls.page)

    def test_no_request_but_the_page_itself(self):
        self.assertEqual(self.driver.find_element(By.TAG_NAME, "html").get_attribute("lang"), "en")
        self.assertEqual(self.element("language").text, "Español")
        log = self.folder / browser.LOG_NAME
        log.write_bytes(sample_log())
        summary = browser.give_log(self.driver, log)
        self.assertEqual(browser.shown_number(summary["starts"]), len(log_reader.reading_of(log.read_bytes()).starts))
        self.element("csv").click()
        self.unfold()
        self.element("copy-path").click()
        self.element("next").click()
        self.element("year").send_keys("2024")
        self.element("language").click()
        self.driver.find_element(By.CSS_SELECTOR, "#calendar [tabindex='0']").click()
        urls = []
        for entry in self.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message["method"] == "Network.requestWillBeSent":
                urls.append(message["params"]["request"]["url"])
        page_url = self.page.as_uri()
        self.assertIn(page_url, urls, "the log of requests is read")
        self.assertEqual([url for url in urls if url != page_url and not url.startswith(("data:", "blob:"))], [])


class WithoutJavaScriptTest(PageCase):
    browser_options = {"javascript": False}

    @classmethod
    def setUpClass(cls):
        cls.root = browser.temporary_folder("startlog-history-")
        cls.page = browser.page_for_test(cls.root)
        cls.driver = browser.shared_browser(**cls.browser_options)
        cls.driver.get(cls.page.as_uri())

    def test_a_clear_message_in_both_languages(self):
        messages = {p.get_attribute("lang"): p.text for p in self.driver.find_elements(By.CSS_SELECTOR, ".noscript")
                    if p.is_displayed()}
        self.assertIn("JavaScript", messages.get("es", ""))
        self.assertIn("JavaScript", messages.get("en", ""))
        self.assertFalse(self.element("source").is_displayed(), "no drop zone that cannot work")


if __name__ == "__main__":
    unittest.main(verbosity=2)
