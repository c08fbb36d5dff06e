"""The page that the real historial.exe writes, opened in headless Chromium
and in headless Firefox: each shows what the same log shows when it is given
to the page through its file input, in the same browser, and no script error.
Pages written as it writes them (harness/page_blocks.py) stand for
what a run seldom gives: logs refused for each kind of reason, folders that
could not be searched, logs left out, and blocks that break the rules.

historial.exe runs under Wine, once for each log: a log that startlog.exe
wrote there and every odd log of harness/browsers/sample_logs.py, each beside the
program in turn. Its pages are taken once for the module; each browser then
opens all of them in one session. Screenshots of the page with the real log
go to build/e2e-artifacts/.
"""
import pathlib
import shutil
import unittest
from types import SimpleNamespace

import facts
import page_blocks
from browsers import browser, log_reader, sample_logs
from browsers.tabs import InChromium, InFirefox, OneTabPerClass
from browsers.sample_logs import R1
from winrun import historial, log, patience, wine

# The odd logs a real disk may hold (as read_log_test.js and test_page.py read them).
ODD_LOGS = sample_logs.odd_logs(pathlib.Path(__file__).with_name("odd_logs.json"))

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
    // In the order read, whichever column the table is sorted by: each
    // machine, then its cells by their column's key.
    machines: Array.from(document.querySelectorAll("#machine-table tbody tr[data-m]"), (row) =>
      [+row.dataset.m, row.dataset.machine, Object.fromEntries(Array.from(row.querySelectorAll("td"),
        (cell) => [cell.dataset.k, cell.textContent]))]).sort((a, b) => a[0] - b[0]).map((row) => row.slice(1)),
  };
})()"""
# Once the page has started and shown the log it carries, or said why not.
SETTLED = ("!!window.StartLogProbe && (StartLogProbe.shownCount > 0 || "
           "!document.getElementById('log-note').hidden)")
# What a page with notes shows: each line of them, results or none, how many
# logs it has shown and the path it gives the file dialog.
NOTES = """(() => {
  const byId = (id) => document.getElementById(id);
  return { notes: byId("log-note").hidden ? [] : byId("log-note").innerText.split("\\n"), results: !byId("results").hidden,
           shown: StartLogProbe.shownCount, path: byId("log-path").value };
})()"""
# Once a page made here has shown the logs it carries; one with none to show
# has settled as soon as it has started.
CARRIED_SETTLED = "!!window.StartLogProbe && (StartLogProbe.shownCount > 0 || !StartLogProbe.state.status)"
THROWN_LATER = "setTimeout(() => { throw new Error('startlog: the watch for script errors'); }, 0)"


class Written:
    """A page historial.exe wrote, beside a copy of the log it read."""

    def __init__(self, name, data, folder):
        self.name, self.data = name, data
        self.log = folder / log.NAME
        self.page = folder / "historial.html"

    @property
    def state(self):
        """What historial.exe says of this log: a log of no bytes holds no start."""
        return "whole" if self.data else "empty"


written = []
program_log_name = None
# The joined page's text, for pages made here as historial.exe writes them.
joined = None
# The page historial.exe wrote when given a folder of several machines' logs.
machines_page = None


def setUpModule():
    """Runs startlog.exe, then historial.exe once for each log; keeps each page."""
    global program_log_name, machines_page, joined
    root = browser.temporary_folder("startlog-historial-page-")
    unittest.addModuleCleanup(shutil.rmtree, root, ignore_errors=True)
    joined = browser.page_for_test(root).read_text(encoding="utf-8")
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
        if not historial.PAGE_NAME.fullmatch(historial.asked_name(asked)):
            raise AssertionError(f"{name}: the stand-in was asked to open {asked}")
        shutil.copyfile(page, case.page)
        case.log.write_bytes(data)
        written.append(case)

    for _ in range(STARTS):
        wine.run(prefix, program / "startlog.exe", cwd=root).expect(0)
    keep_page("a log startlog.exe wrote", beside.read_bytes())
    for name, data, *_ in ODD_LOGS:
        beside.write_bytes(data)
        keep_page(name, data)
    folder = root / "machines"
    sample_logs.write_tree(folder, dict(sample_logs.FOLDER_LOGS, **dict([sample_logs.NOT_A_LOG])))
    _, page = historial.show_history(prefix, program / "historial.exe", record,
                                     args=[wine.windows_path(folder / "registros")], cwd=root)
    machines_page = pathlib.Path(shutil.copyfile(page, root / "machines.html"))


AT = "05/03/2024 09:07:03"
PC01 = "\\\\servidor\\registros\\PC01\\" + log.NAME
PC02 = "\\\\servidor\\registros\\PC02"
FOLDER = "C:\\Users\\Ana\\Documents\\Año 2024"
# The page's words for a log refused, a folder not searched and logs left
# out, in Spanish and in English.
REFUSED = (f"{PC01} está, pero no se pudo leer: {{}}.", f"{PC01} is there but could not be read: {{}}.")
NOT_SEARCHED = ("No se pudo buscar en la carpeta {}: {}. Los registros que haya en ella no se muestran.",
                "The folder {} could not be searched: {}. Any logs in it are not shown.")
DENIED_FOLDER = ("no tiene permiso para abrirla", "you are not allowed to open it")
WHOLE = ("whole", R1 + b"\r\n", PC01)
# Logs left out and named, those beyond them counted, and how to see them all.
PC02_LOG = f"{PC02}\\{log.NAME}"
PC03_LOG = f"\\\\servidor\\registros\\PC03\\{log.NAME}"
LONG_LOG = ("Se dejó fuera {}: su ruta es demasiado larga para este programa (más de 1023 caracteres).",
            "{} was left out: its path is too long for this program (over 1,023 characters).")
SIZE_LOG = ("Se dejó fuera {}: con él la página pasaría de su tamaño máximo, {} MiB.",
            "{} was left out: with it the page would go over its size limit, {} MiB.")
MORE = ("Se dejaron fuera {} registros más por lo mismo.", "{} more logs were left out for the same reason.")
SEE = ("Para verlo todo, elija en esta misma página los registros o su carpeta («Abrir otro registro»): "
       "la página los lee enteros, sin estos límites.",
       "To see it all, choose the logs or their folder in this very page (“Open another log”): "
       "it reads them whole, without these limits.")


def both(pair, *values):
    """A pair of texts, Spanish and English, each filled in with its values."""
    return tuple(text.format(*(value[i] if isinstance(value, tuple) else value for value in values))
                 for i, text in enumerate(pair))


# Pages as historial.exe writes them: the logs (state, bytes, path and, when
# refused, the Windows error), the folders it could not search, the logs it
# left out by reason (and under "named", those it names); the lines of notes
# in both languages, and whether the page shows results.
# The page's room for logs, as its notes say it.
PAGE_MIB = facts.MOST_PAGE_LOG_BYTES // (1 << 20)
NOTED = [
    ("a log refused: no permission", [("refused", b"", PC01, 5)], [], {},
     [both(REFUSED, ("no tiene permiso para leerlo (o es una carpeta)", "you are not allowed to read it (or it is a folder)"))],
     False),
    ("a log refused: a device", [("refused", b"", "\\\\.\\NUL", "device")], [], {},
     [("\\\\.\\NUL no es un archivo sino un dispositivo o una tubería, así que no se lee.",
       "\\\\.\\NUL is not a file but a device or a pipe, so it is not read.")], False),
    ("a log refused: a data error", [("refused", b"", PC01, 23)], [], {},
     [both(REFUSED, ("error de Windows 23", "Windows error 23"))], False),
    ("a log refused: in use", [("refused", b"", PC01, 32)], [], {},
     [both(REFUSED, ("está en uso por otro programa", "another program is using it"))], False),
    ("a folder not searched beside a log", [WHOLE], [(5, FOLDER)], {}, [both(NOT_SEARCHED, FOLDER, DENIED_FOLDER)], True),
    ("only folders not searched, no log", [], [(59, PC02), (1920, FOLDER)], {},
     [both(NOT_SEARCHED, PC02, ("error de Windows 59", "Windows error 59")),
      both(NOT_SEARCHED, FOLDER, ("error de Windows 1920", "Windows error 1920"))], False),
    ("logs left out named, and the rest counted", [WHOLE], [],
     {"long": 1, "size": 40, "named": [("long", PC03_LOG), ("size", PC02_LOG), ("size", PC03_LOG)]},
     [both(LONG_LOG, PC03_LOG), both(SIZE_LOG, PC02_LOG, PAGE_MIB), both(SIZE_LOG, PC03_LOG, PAGE_MIB),
      both(MORE, 38), SEE], True),
    ("a log whose path is too long", [WHOLE], [], {"long": 1},
     [("Se dejó fuera 1 registro cuya ruta es demasiado larga para este programa (más de 1023 caracteres).",
       "1 log was left out: its path is too long for this program (over 1,023 characters)."), SEE], True),
    ("logs beyond the page's size", [WHOLE], [], {"size": 3},
     [(f"Se dejaron fuera 3 registros: con ellos la página pasaría de su tamaño máximo, {PAGE_MIB} MiB.",
       f"3 logs were left out: with them the page would go over its size limit, {PAGE_MIB} MiB."), SEE], True),
    ("sixteen folders not searched and more", [WHOLE], [(5, f"{FOLDER}\\{n}") for n in range(16)], {"unsearched": 2},
     [both(NOT_SEARCHED, f"{FOLDER}\\{n}", DENIED_FOLDER) for n in range(16)] +
     [("No se pudo buscar en 2 carpetas más: los registros que haya en ellas no se muestran.",
       "2 more folders could not be searched: any logs in them are not shown.")], True),
    ("every reason, no log", [], [], {"unsearched": 1, "size": 12345, "long": 2},
     [("Se dejaron fuera 2 registros cuyas rutas son demasiado largas para este programa (más de 1023 caracteres).",
       "2 logs were left out: their paths are too long for this program (over 1,023 characters)."),
      (f"Se dejaron fuera 12.345 registros: con ellos la página pasaría de su tamaño máximo, {PAGE_MIB} MiB.",
       f"12,345 logs were left out: with them the page would go over its size limit, {PAGE_MIB} MiB."),
      ("No se pudo buscar en 1 carpeta más: los registros que haya en ella no se muestran.",
       "1 more folder could not be searched: any logs in it are not shown."), SEE], False),
]

LOG_BLOCKS = page_blocks.log_blocks(*WHOLE, AT)
FOLDER_BLOCK = page_blocks.unsearched_block(5, FOLDER)


def log_blocks_with(attributes):
    """A log's blocks, all else as LOG_BLOCKS', with these attributes."""
    return page_blocks.raw_log_blocks(attributes, page_blocks.escaped(WHOLE[1]), page_blocks.escaped(PC01.encode()), AT)


def refused_block(error):
    """A refused log's blocks with `error` as the data-error's text, or none."""
    return page_blocks.raw_log_blocks([("state", "refused")] + ([] if error is None else [("error", error)]), "",
                                      page_blocks.escaped(PC01.encode()), AT)


def folder_block(error="5", path=page_blocks.escaped(FOLDER.encode())):
    """A folder's block with its text as given, escaped or not."""
    return page_blocks.block("unsearched", [] if error is None else [("error", error)], path)


def left_out_block(reason, count, limit=None, with_limit=True):
    """A count's block as given, its data-limit `limit` or else its reason's
    (the first reason's for one that has none), or without one."""
    limit = page_blocks.LIMIT_OF_REASON.get(reason, facts.PATH_UNITS) if limit is None else limit
    attributes = ([] if reason is None else [("reason", reason)]) + ([("limit", limit)] if with_limit else [])
    return page_blocks.block("left_out", attributes, count)


def named_block(reason, path=PC02_LOG):
    """A log left out and named, for `reason`, whatever it is."""
    return page_blocks.block("left_out_log", [("reason", reason)], page_blocks.escaped(path.encode()))


# Blocks that break the rules: the page says it is damaged and shows nothing.
DAMAGED = [
    ("an unknown reason", LOG_BLOCKS + left_out_block("many", 3)),
    ("a reason twice", LOG_BLOCKS + left_out_block("size", 3) + left_out_block("size", 2)),
    ("reasons out of order", LOG_BLOCKS + left_out_block("size", 3) + left_out_block("long", 2)),
    ("a reason no longer given", LOG_BLOCKS + left_out_block("most", 3, limit=100)),
    ("a log named without its count", LOG_BLOCKS + named_block("size") + left_out_block("long", 1)),
    ("more logs named than counted", LOG_BLOCKS + named_block("size") * 2 + left_out_block("size", 1)),
    ("a log named after the counts", LOG_BLOCKS + left_out_block("size", 1) + named_block("size")),
    ("a folder named as a log left out", LOG_BLOCKS + named_block("unsearched") + left_out_block("unsearched", 1)),
    ("a count without its reason", LOG_BLOCKS + left_out_block(None, 7)),
    ("a count of none", LOG_BLOCKS + left_out_block("size", 0)),
    ("a count with a leading zero", LOG_BLOCKS + left_out_block("size", "07")),
    ("a count without its limit", LOG_BLOCKS + left_out_block("size", 3, with_limit=False)),
    ("a limit that is no number", LOG_BLOCKS + left_out_block("size", 3, limit="x")),
    ("a tail without its limit", log_blocks_with([("state", "tail")])),
    ("a limit on a whole log", log_blocks_with([("state", "whole"), ("limit", facts.LOG_WINDOW_BYTES)])),
    ("an error on a whole log", log_blocks_with([("state", "whole"), ("error", 5)])),
    ("a refused log without its error", refused_block(None)),
    ("an error with a leading zero", refused_block("05")),
    ("an error that is no number", refused_block("5a")),
    ("an empty error", refused_block("")),
    ("an error beyond 32 bits", refused_block("4294967296")),
    ("a folder said to be a device", LOG_BLOCKS + folder_block("device")),
    ("a folder without its error", LOG_BLOCKS + folder_block(None)),
    ("a folder's path with a backslash alone", LOG_BLOCKS + folder_block(path="C:\\Users")),
    ("a folder without a path", LOG_BLOCKS + folder_block(path="")),
    ("a folder before a log", FOLDER_BLOCK + LOG_BLOCKS),
    ("a count before a folder", left_out_block("size", 1) + FOLDER_BLOCK),
    ("a count before a log", left_out_block("size", 1) + LOG_BLOCKS),
    ("seventeen folders", FOLDER_BLOCK * 17),
]
DAMAGED_NOTE = "Esta página está dañada y no muestra el registro. Vuelva a abrir el historial."


class WrittenPageCase(OneTabPerClass):
    """The tests, for one browser; one session of it for the class."""
    folder_name = "startlog-historial"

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
        expected = log_reader.reading_of(data)
        summary = report["summary"]
        if not expected.starts:
            # A file with no start says so, with no summary to mislead.
            self.assertEqual(summary, {}, where)
            self.assertIn("no tiene ningún arranque", report["status"], where)
        else:
            self.assertEqual([browser.shown_number(summary[key]) for key in ("starts", "days", "unreadCount")],
                             [len(expected.starts), len(expected.days), len(expected.unread_lines)], where)
        self.assertEqual(report["unreadLines"], expected.unread_lines, where)
        self.assertEqual(browser.shown_number(report["lines"]), len(log_reader.lines_of(data)), where)

    def test_each_written_page_shows_what_the_file_input_shows(self):
        self.assertEqual(len(written), 1 + len(ODD_LOGS))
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
                if log_reader.reading_of(case.data).starts:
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
        all of them together, as log_reader.py finds them."""
        readings = [log_reader.reading_of(data) for data in sample_logs.FOLDER_LOGS.values()]
        self.assertEqual([row[0] for row in report["machines"]], names, where)
        self.assertEqual([[row[1]["starts"], row[1]["days"], row[1]["unreadCount"]] for row in report["machines"]],
                         [[str(len(r.starts)), str(len(r.days)), str(len(r.unread_lines))] for r in readings], where)
        starts = [moment for r in readings for moment in r.starts]
        self.assertEqual([browser.shown_number(report["summary"][key]) for key in ("starts", "days", "unreadCount")],
                         [len(starts), len({moment.date() for moment in starts}), 1], where)

    def test_several_machines_given_by_hand_or_to_historial(self):
        carried = self.open_written(SimpleNamespace(name="a folder given to historial.exe", page=machines_page))
        self.assertEqual(self.tab.script_errors(), [], "opening the page of a folder")
        self.assert_machines(carried, sample_logs.NAMES, "the folder given to historial.exe")
        folder = self.root / "machines"
        sample_logs.write_tree(folder, dict(sample_logs.FOLDER_LOGS, **dict([sample_logs.NOT_A_LOG])))
        for what, paths, field, names in [
                ("a folder", [folder / "registros"], "log-folder", sample_logs.NAMES),
                ("several logs", [folder / path for path in sample_logs.FOLDER_LOGS], "log-file", [log.NAME] + [
                    f"{log.NAME} ({n})" for n in (2, 3)])]:
            with self.subTest(what):
                if field == "log-folder" and not self.tab.takes_folders:
                    self.skipTest(f"{self.tab.name}'s driver cannot give a folder to an input")
                report = self.give_log(paths[0], *paths[1:], field=field)
                self.assertEqual(self.tab.script_errors(), [], what)
                self.assert_machines(report, names, what)

    def in_language(self, language):
        if self.tab.value("document.documentElement.lang") != language:
            self.tab.value('document.getElementById("language").click()')

    def open_carried(self, what, text):
        """Opens a page made here, `text`; gives what it shows once it has
        shown the logs it carries, or, carrying none to show, at once."""
        page = self.root / f"carried-{len(list(self.root.glob('carried-*')))}.html"
        page.write_text(text, encoding="utf-8")
        self.tab.open(page)
        self.until(lambda: self.tab.value(CARRIED_SETTLED), f"{what}: the page settled")
        return self.tab.value(NOTES)

    def test_what_a_page_says_of_logs_refused_folders_not_searched_and_logs_left_out(self):
        self.addCleanup(self.in_language, "es")
        for what, carried, unsearched, left_out, lines, results in NOTED:
            with self.subTest(what):
                left_out = dict(left_out)
                named = left_out.pop("named", ())
                shown = self.open_carried(what, page_blocks.page_with_logs(joined, carried, left_out, AT, unsearched,
                                                                           named))
                self.assertEqual(shown["shown"], int(results))
                # For the file dialog, each log shown, a line each, or else the first named.
                if carried:
                    self.assertEqual(shown["path"], "\n".join(path for state, _, path, *_ in carried
                                                              if state in page_blocks.WITH_BYTES) or carried[0][2])
                for language, index in [("es", 0), ("en", 1)]:
                    self.in_language(language)
                    report = self.tab.value(NOTES)
                    self.assertEqual(report["notes"], [line[index] for line in lines], language)
                    self.assertEqual(report["results"], results, language)
                self.assertEqual(self.tab.script_errors(), [])

    def test_a_page_whose_blocks_break_the_rules_says_it_is_damaged(self):
        for what, blocks_text in DAMAGED:
            with self.subTest(what):
                self.open_carried(what, page_blocks.page_with_blocks(joined, blocks_text))
                self.in_language("es")
                report = self.tab.value(NOTES)
                self.assertEqual((report["notes"], report["results"], report["shown"]), ([DAMAGED_NOTE], False, 0))
                self.assertEqual(self.tab.script_errors(), [])

    def test_a_script_error_would_be_seen(self):
        # The pages' clean record means something only if a throw shows up.
        self.open_written(written[0])
        self.tab.value(THROWN_LATER)
        found = []
        self.until(lambda: found.extend(self.tab.script_errors()) or found, "the thrown error reported")
        self.assertTrue(any("the watch for script errors" in error for error in found), found)


class ChromiumTest(WrittenPageCase, unittest.TestCase):
    tab_class = InChromium


class FirefoxTest(WrittenPageCase, unittest.TestCase):
    tab_class = InFirefox


if __name__ == "__main__":
    unittest.main(verbosity=2)
