"""The page that the real historial.exe writes, opened in headless Chromium
and in headless Firefox: each shows what the same log shows when it is given
to the page through its file input, in the same browser, and no script error.

historial.exe runs under Wine, once for each log: a log that startlog.exe
wrote there and every odd log of history_browser/logs.py, each beside the
program in turn. Its pages are taken once for the module; each browser then
opens all of them in one session. Screenshots of the page with the real log
go to build/e2e-artifacts/.
"""
import pathlib
import shutil
import unittest
from types import SimpleNamespace

from selenium.webdriver.common.by import By

from history_browser import browser, firefox, logs
from winrun import historial, log, patience, wine

STARTS = 4
# What the page reports, read the same way in both browsers: the summary as
# shown, its count of lines, the lines it lists as not read, and what it says
# instead of results.
REPORT = """(() => {
  const byId = (id) => document.getElementById(id);
  const status = byId("read-status").textContent;
  return {
    shown: StartLogProbe.shownCount,
    results: !byId("results").hidden,
    summary: Object.fromEntries(Array.from(document.querySelectorAll("#summary dd"),
                                           (dd) => [dd.dataset.k, dd.textContent])),
    lines: (status.match(/[\d.,\u00a0]+ l[ií]neas?/) || [""])[0],
    unreadLines: Array.from(document.querySelectorAll("#unread-table tbody tr"),
                            (row) => Number(row.cells[0].textContent)),
    note: byId("log-note").hidden ? "" : byId("log-note").textContent,
    status: status,
    state: document.querySelector(".startlog-log") ? document.querySelector(".startlog-log").dataset.state : null,
    machines: Array.from(document.querySelectorAll("#machine-table tbody tr"), (row) =>
      [row.querySelector("input").value].concat(Array.from(row.cells, (cell) => cell.textContent).slice(1))),
  };
})()"""
# Once the page has started and shown the log it carries, or said why not.
SETTLED = ("!!window.StartLogProbe && (StartLogProbe.shownCount > 0 || "
           "!document.getElementById('log-note').hidden)")
THROWN_LATER = "setTimeout(() => { throw new Error('startlog: the watch for script errors'); }, 0)"


class Written:
    """A page historial.exe wrote, beside a copy of the log it read."""

    def __init__(self, name, data, folder):
        self.name, self.data = name, data
        self.log = folder / log.NAME
        self.page = folder / historial.PAGE_NAME

    @property
    def state(self):
        """What historial.exe says of this log: a log of no bytes holds no start."""
        return "whole" if self.data else "empty"


written = []
program_log_name = None
# The page historial.exe wrote when given a folder of several machines' logs.
machines_page = None


def setUpModule():
    """Runs startlog.exe, then historial.exe once for each log; keeps each page."""
    global program_log_name, machines_page
    root = browser.temporary_folder("startlog-historial-page-")
    unittest.addModuleCleanup(shutil.rmtree, root, ignore_errors=True)
    prefix = wine.target().prefix("historial-page")
    record = root / "opened.txt"
    historial.register_stand_in(prefix, record)
    program = root / "programa"
    program.mkdir()
    for name in ("startlog", "historial"):
        shutil.copy(getattr(wine.target().programs, name), program / f"{name}.exe")
    beside = program / log.NAME
    program_log_name = wine.windows_path(beside)

    def keep_page(name, data):
        """Runs historial.exe on the log beside it, `data`; keeps the page it
        wrote beside a copy of that log, for the file input."""
        folder = root / "pages" / f"{len(written):02}"
        folder.mkdir(parents=True)
        case = Written(name, data, folder)
        asked, page = historial.show_history(prefix, program / "historial.exe", record, cwd=root)
        if not asked.endswith("\\" + historial.PAGE_NAME):
            raise AssertionError(f"{name}: the stand-in was asked to open {asked}")
        shutil.copyfile(page, case.page)
        case.log.write_bytes(data)
        written.append(case)

    for _ in range(STARTS):
        wine.run(prefix, program / "startlog.exe", cwd=root).expect(0)
    keep_page("a log startlog.exe wrote", beside.read_bytes())
    for name, data, *_ in logs.ODD_LOGS:
        beside.write_bytes(data)
        keep_page(name, data)
    folder = root / "machines"
    logs.write_tree(folder, dict(logs.FOLDER_LOGS, **dict([logs.NOT_A_LOG])))
    _, page = historial.show_history(prefix, program / "historial.exe", record,
                                     args=[wine.windows_path(folder / "registros")], cwd=root)
    machines_page = pathlib.Path(shutil.copyfile(page, root / "machines.html"))


class InChromium:
    """Headless Chromium through Selenium, as the page's other tests use it."""
    name = "chromium"
    takes_folders = True

    def __init__(self, root):
        self.driver = browser.start_browser(root / "chromium-profile")
        self.pids = [self.driver.service.process.pid]

    def open(self, page):
        self.script_errors()  # what came before this page is not its own
        self.driver.get(pathlib.Path(page).as_uri())

    def value(self, expression):
        return self.driver.execute_script(f"return {expression};")

    def choose_file(self, *paths, field="log-file"):
        self.driver.find_element(By.ID, field).send_keys("\n".join(map(str, paths)))

    def save_screenshot(self, path):
        self.driver.save_screenshot(str(path))

    def script_errors(self):
        """Errors thrown and console.error alike since the last call: the
        browser's log gives each entry once."""
        return [entry["message"] for entry in self.driver.get_log("browser") if entry["level"] == "SEVERE"]

    def close(self):
        self.driver.quit()


class InFirefox:
    """Headless Firefox through WebDriver BiDi (history_browser/firefox.py)."""
    name = "firefox"
    # This Firefox's input.setFiles refuses a folder ("File error: Is directory").
    takes_folders = False

    def __init__(self, root):
        self.firefox = firefox.start_firefox(root / "firefox")
        self.pids = [self.firefox.process.pid]
        self.seen = 0
        try:
            self.firefox.subscribe("log.entryAdded")
            self.context = self.firefox.first_tab()
            # As large as Chromium's window, for screenshots alike.
            self.firefox.set_viewport(self.context, 1200, 1000)
        except BaseException:
            self.firefox.close()
            raise

    def open(self, page):
        self.script_errors()
        self.firefox.navigate(self.context, pathlib.Path(page).as_uri())

    def value(self, expression):
        return self.firefox.evaluate(self.context, expression)

    def choose_file(self, *paths, field="log-file"):
        self.firefox.set_files(self.context, "#" + field, list(paths))

    def save_screenshot(self, path):
        self.firefox.save_screenshot(self.context, path)

    def script_errors(self):
        """Errors thrown and console.error alike since the last call."""
        entries = self.firefox.log_entries(self.context)
        errors = [entry.get("text") for entry in entries[self.seen:] if entry.get("level") == "error"]
        self.seen = len(entries)
        return errors

    def close(self):
        self.firefox.close()


class WrittenPageCase:
    """The tests, for one browser; one session of it for the class."""
    browser_class = None

    @classmethod
    def setUpClass(cls):
        cls.root = browser.temporary_folder(f"startlog-historial-{cls.browser_class.name}-")
        try:
            cls.tab = cls.browser_class(cls.root)
        except BaseException:
            shutil.rmtree(cls.root, ignore_errors=True)
            raise

    @classmethod
    def tearDownClass(cls):
        cls.tab.close()
        shutil.rmtree(cls.root, ignore_errors=True)

    def until(self, condition, what):
        """Waits until `condition()` holds while the browser makes progress."""
        if not patience.until(condition, f"{self.tab.name}: {what}", self.tab.pids):
            raise AssertionError(f"{self.tab.name} ended before {what}")

    def open_written(self, case):
        """Opens a written page; gives what it reports once it has settled."""
        self.tab.open(case.page)
        self.until(lambda: self.tab.value(SETTLED), f"{case.name}: the written page to settle")
        return self.tab.value(REPORT)

    def give_log(self, case, *more, field="log-file"):
        """Gives the page the same log (or logs, or a folder) through a file
        input; gives what it then reports."""
        before = self.tab.value("StartLogProbe.shownCount")
        self.tab.choose_file(getattr(case, "log", case), *more, field=field)
        self.until(lambda: self.tab.value("StartLogProbe.shownCount") > before,
                   f"{getattr(case, 'name', case)}: the chosen log shown")
        return self.tab.value(REPORT)

    def assert_counts(self, report, data, where):
        expected = logs.reading_of(data)
        summary = report["summary"]
        if not expected.starts:
            # A file with no start says so, with no summary to mislead.
            self.assertEqual(summary, {}, where)
            self.assertIn("no tiene ningún arranque", report["status"], where)
        else:
            self.assertEqual([browser.shown_number(summary[key]) for key in ("starts", "days", "unreadCount")],
                             [len(expected.starts), len(expected.days), len(expected.unread_lines)], where)
        self.assertEqual(report["unreadLines"], expected.unread_lines, where)
        self.assertEqual(browser.shown_number(report["lines"]), len(logs.lines_of(data)), where)

    def test_each_written_page_shows_what_the_file_input_shows(self):
        self.assertEqual(len(written), 1 + len(logs.ODD_LOGS))
        for case in written:
            with self.subTest(case.name):
                carried = self.open_written(case)
                self.assertEqual(carried["state"], case.state)
                self.assertEqual(self.tab.script_errors(), [], "opening the written page")
                given = self.give_log(case)
                self.assertEqual(self.tab.script_errors(), [], "giving the log")
                self.assert_counts(given, case.data, "the log given through the file input")
                if case.state == "empty":
                    self.assertEqual((carried["results"], carried["shown"]), (False, 0))
                    self.assertIn(program_log_name, carried["note"])
                    continue
                self.assertIn(program_log_name, carried["status"])
                if logs.reading_of(case.data).starts:
                    self.assertTrue(carried["status"].startswith(f"Leído {program_log_name} el "), carried["status"])
                self.assertEqual((carried["results"], carried["note"]), (True, ""))
                self.assertEqual({key: carried[key] for key in ("summary", "lines", "unreadLines")},
                                 {key: given[key] for key in ("summary", "lines", "unreadLines")})

    def test_the_page_of_the_log_startlog_wrote(self):
        case = written[0]
        self.assertEqual(len(log.records(case.data) or []), STARTS, case.data)
        report = self.open_written(case)
        self.assert_counts(report, case.data, "the log startlog.exe wrote")
        self.assertEqual(browser.shown_number(report["summary"]["starts"]), STARTS)
        self.assertEqual(self.tab.script_errors(), [])
        browser.ARTIFACTS.mkdir(parents=True, exist_ok=True)
        shot = browser.ARTIFACTS / f"historial-page-{self.tab.name}.png"
        self.tab.save_screenshot(shot)
        self.assertEqual(shot.read_bytes()[:8], b"\x89PNG\r\n\x1a\n")

    def assert_machines(self, report, names, where):
        """Each machine's starts, days with a start and lines not read, and
        all of them together, as the reader in logs.py finds them."""
        readings = [logs.reading_of(data) for data in logs.FOLDER_LOGS.values()]
        self.assertEqual([row[0] for row in report["machines"]], names, where)
        self.assertEqual([[row[1], row[2], row[6]] for row in report["machines"]],
                         [[str(len(r.starts)), str(len(r.days)), str(len(r.unread_lines))] for r in readings], where)
        starts = [moment for r in readings for moment in r.starts]
        self.assertEqual([browser.shown_number(report["summary"][key]) for key in ("starts", "days", "unreadCount")],
                         [len(starts), len({moment.date() for moment in starts}), 1], where)

    def test_several_machines_given_by_hand_or_to_historial(self):
        carried = self.open_written(SimpleNamespace(name="a folder given to historial.exe", page=machines_page))
        self.assertEqual(self.tab.script_errors(), [], "opening the page of a folder")
        self.assert_machines(carried, logs.NAMES, "the folder given to historial.exe")
        folder = self.root / "machines"
        logs.write_tree(folder, dict(logs.FOLDER_LOGS, **dict([logs.NOT_A_LOG])))
        for what, paths, field, names in [
                ("a folder", [folder / "registros"], "log-folder", logs.NAMES),
                ("several logs", [folder / path for path in logs.FOLDER_LOGS], "log-file", [log.NAME] + [
                    f"{log.NAME} ({n})" for n in (2, 3)])]:
            with self.subTest(what):
                if field == "log-folder" and not self.tab.takes_folders:
                    self.skipTest(f"{self.tab.name}'s driver cannot give a folder to an input")
                report = self.give_log(paths[0], *paths[1:], field=field)
                self.assertEqual(self.tab.script_errors(), [], what)
                self.assert_machines(report, names, what)

    def test_a_script_error_would_be_seen(self):
        # The pages' clean record means something only if a throw shows up.
        self.open_written(written[0])
        self.tab.value(THROWN_LATER)
        found = []
        self.until(lambda: found.extend(self.tab.script_errors()) or found, "the thrown error reported")
        self.assertTrue(any("the watch for script errors" in error for error in found), found)


class ChromiumTest(WrittenPageCase, unittest.TestCase):
    browser_class = InChromium


class FirefoxTest(WrittenPageCase, unittest.TestCase):
    browser_class = InFirefox


if __name__ == "__main__":
    unittest.main(verbosity=2)
