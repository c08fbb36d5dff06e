"""Several machines' logs on the history page, and the first start of each
day, in headless Chromium: logs and folders given through the file inputs,
dropped, or carried in the page as historial.exe writes it, each machine's
counts held against harness/browsers/log_reader.py's. Screenshots of one and
of many machines, in both languages and both themes, go to
build/e2e-artifacts/.
"""
import codecs
import csv
import datetime
import io
import statistics
import unittest

from selenium.webdriver.common.by import By
from selenium.webdriver.support.select import Select

import facts
import page_blocks
from browsers import browser
from browsers import log_reader, sample_logs
from browsers.sample_logs import FOLDER_LOGS, NAMES, NOT_A_LOG, R1
from selenium.webdriver.common.keys import Keys
from test_page import HELD_FILE, PageCase, drop_log, log_of, read_log_on, shown_start

# In the order the machines were read, whichever column the table is sorted
# by: each row's machine, then its cells by their column's key.
MACHINE_ROWS = """
return Array.from(document.querySelectorAll("#machine-table tbody tr[data-m]"), (row) =>
  [+row.dataset.m, row.dataset.machine, Object.fromEntries(Array.from(row.querySelectorAll("td"),
    (cell) => [cell.dataset.k, cell.textContent]))]).sort((a, b) => a[0] - b[0]).map((row) => row.slice(1));
"""
RENAME = '#machine-table button.rename[data-m="{}"]'
# A log historial.exe left out for the page's size and named; the page's
# room in the words of its notes; and the note that says how to see it all.
LEFT_OUT = "\\\\servidor\\registros\\PC05\\Registro de Arranques.txt"
PAGE_MIB = facts.MOST_PAGE_LOG_BYTES // (1 << 20)
SEE_MISSING = ("Para verlo todo, elija en esta misma página los registros o su carpeta («Abrir otro registro»): "
               "la página los lee enteros, sin estos límites.")
# Each row of the day table, its cells shown by their column's key.
DAY_ROWS = """
return Array.from(document.querySelectorAll("#day-table tbody tr"), (row) => Object.fromEntries(
  Array.from(row.cells).filter((cell) => getComputedStyle(cell).display !== "none")
    .map((cell) => [cell.dataset.k, cell.textContent])));
"""
DAY_COLUMNS = ["date", "machine", "starts", "firstAt", "lastAt"]

# A folder dropped as the browser hands it over: entries to walk, a reader
# giving its entries in batches, as real ones give at most a hundred a call.
# Held, the walk waits for window.releaseWalk().
DROP_FOLDER = """
const [tree, alone, held] = arguments;
const walked = held ? new Promise((resolve) => { window.releaseWalk = resolve; }) : Promise.resolve();
const bytes = (text) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
const entry = (path, node) => {
  const name = path.split("/").pop();
  if (typeof node === "string") {
    return { isFile: true, isDirectory: false, name, fullPath: path, file: (ok) => ok(new File([bytes(node)], name)) };
  }
  const children = Object.entries(node).map(([child, value]) => entry(path + "/" + child, value));
  const batches = [children.slice(0, 1), children.slice(1)];
  return { isFile: false, isDirectory: true, name, fullPath: path,
           createReader: () => { let i = 0; return { readEntries: (ok) => walked.then(() => ok(batches[i++] || [])) }; } };
};
const items = Object.entries(tree).map(([name, node]) => ({ webkitGetAsEntry: () => entry("/" + name, node) }));
items.push(...Object.entries(alone).map(([name, text]) => ({ webkitGetAsEntry: () => entry("/" + name, text) })));
const drop = new Event("drop", { bubbles: true, cancelable: true });
Object.defineProperty(drop, "dataTransfer", { value: { items, files: [] } });
document.getElementById("drop").dispatchEvent(drop);
"""

# Logs held (test_page.HELD_FILE), given as one folder's, registros/PC01/ on,
# each let go by window.releases[i](); those whose index is in the second
# argument fail, with their text as the error.
HELD_LOGS = HELD_FILE + """
const [texts, failing] = arguments;
window.releases = [];
StartLogProbe.showFiles(texts.map((text, i) => {
  const [file, release] = held("Registro de Arranques.txt", text, failing.includes(i));
  window.releases.push(release);
  return { file, path: `registros/PC0${i + 1}/Registro de Arranques.txt` };
}));
"""


def expected_row(reading):
    """What the machine table shows for a log, by column: its first and last
    starts to the minute, the days since its last start up to today, the
    day these logs were read."""
    return {"starts": str(len(reading.starts)), "days": str(len(reading.days)),
            "first": shown_start(min(reading.starts))[:16], "last": shown_start(max(reading.starts))[:16],
            "idle": f"{(datetime.date.today() - max(reading.starts).date()).days} días",
            "unreadCount": str(len(reading.unread_lines))}


class ManyMachinesTest(PageCase):
    """A folder of machines' logs, or several logs, read side by side."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        sample_logs.write_tree(cls.root, dict(FOLDER_LOGS, **dict([NOT_A_LOG])))
        cls.readings = [log_reader.reading_of(data) for data in FOLDER_LOGS.values()]
        cls.downloads = cls.root / "downloads"
        cls.downloads.mkdir()
        cls.driver.execute_cdp_cmd("Page.setDownloadBehavior", {"behavior": "allow", "downloadPath": str(cls.downloads)})

    def setUp(self):
        browser.open_page(self.driver, self.page)
        self.summary = browser.give_log(self.driver, self.root / "registros", field="log-folder")

    def downloaded_csv(self):
        """Clicks the CSV button; gives the rows of the file downloaded."""
        self.element("csv").click()
        target = self.downloads / "arranques-por-dia.csv"
        browser.wait_until(self.driver, lambda d: target.exists() and target.stat().st_size > 0, "the CSV downloaded")
        data = target.read_bytes()
        target.unlink()
        self.assertEqual(data[:3], codecs.BOM_UTF8)
        return list(csv.reader(io.StringIO(data[3:].decode("utf-8")), delimiter=";"))

    def rename(self, *keys, machine=0):
        """Types `keys` into a machine's name, opened by its rename button."""
        self.driver.find_element(By.CSS_SELECTOR, RENAME.format(machine)).click()
        self.driver.find_element(By.CSS_SELECTOR, f'#machine-table input[data-m="{machine}"]').send_keys(*keys)

    def machine_rows(self):
        return self.driver.execute_script(MACHINE_ROWS)

    def test_each_log_under_the_folder_is_a_machine_named_by_its_folder(self):
        lines = sum(len(log_reader.lines_of(data)) for data in FOLDER_LOGS.values())
        self.assertEqual(self.text_of("read-status"), f"Leídos 3 registros: {lines} líneas.")
        rows = self.machine_rows()
        self.assertEqual([row[0] for row in rows], NAMES)
        for row, reading in zip(rows, self.readings):
            with self.subTest(row[0]):
                self.assertEqual(row[1], expected_row(reading))
        # All of them together: a day counts every machine's starts.
        starts = [moment for reading in self.readings for moment in reading.starts]
        self.assertEqual(browser.shown_number(self.summary["starts"]), len(starts))
        self.assertEqual(browser.shown_number(self.summary["days"]), len({moment.date() for moment in starts}))
        self.assertEqual(self.summary["first"], shown_start(min(starts)))
        self.assertEqual(self.summary["last"], shown_start(max(starts)))
        self.assertEqual(self.summary["unreadCount"], "1")
        unread = [cell.text for cell in self.driver.find_elements(By.CSS_SELECTOR, "#unread-table tbody td:first-child")]
        self.assertEqual(unread, ["PC02: 1"])
        # A row a machine's day, and the rows counted as such.
        rows = sum(len(reading.days) for reading in self.readings)
        self.assertTrue(self.text_of("page").endswith(f"({rows} filas)"), self.text_of("page"))
        self.element("language").click()
        self.assertEqual(self.text_of("read-status"), f"Read 3 logs: {lines} lines.")
        self.element("language").click()

    def test_the_day_table_and_the_csv_have_a_machine_column(self):
        expected = sorted(((day, NAMES.index(name), name, count, first, last)
                           for name, reading in zip(NAMES, self.readings)
                           for day, count, first, last in reading.day_rows()))
        # Newest day first, each day's machines in order; the day of the week beside the date.
        newest = sorted(expected, key=lambda row: (-datetime.date.fromisoformat(row[0]).toordinal(), row[1]))
        shown = self.driver.execute_script(DAY_ROWS)
        self.assertEqual([[row[key] for key in DAY_COLUMNS] for row in shown[:5]],
                         [[datetime.date.fromisoformat(day).strftime("%d/%m/%Y"), name, str(count), first, last]
                          for day, _, name, count, first, last in newest[:5]])
        rows = self.downloaded_csv()
        self.assertEqual(rows[0], ["equipo", "fecha", "arranques", "primero", "ultimo"])
        self.assertEqual(sorted(tuple(row) for row in rows[1:]),
                         sorted((name, day, str(count), first, last) for day, _, name, count, first, last in expected))

    def test_one_machine_chosen_shows_its_own_counts(self):
        for index in [2, 0]:
            with self.subTest(NAMES[index]):
                Select(self.element("machine")).select_by_visible_text(NAMES[index])
                summary = browser.shown_summary(self.driver)
                reading = self.readings[index]
                self.assertEqual([browser.shown_number(summary[key]) for key in ("starts", "days", "unreadCount")],
                                 [len(reading.starts), len(reading.days), len(reading.unread_lines)])
                first_row = self.driver.execute_script(DAY_ROWS)[0]
                day, count, first, last = reading.day_rows()[-1]  # newest first
                # The machine's column is not shown: the row is its own.
                self.assertNotIn("machine", first_row)
                self.assertEqual([first_row[key] for key in DAY_COLUMNS if key != "machine"],
                                 [datetime.date.fromisoformat(day).strftime("%d/%m/%Y"), str(count), first, last])
                cells = self.driver.find_elements(By.CSS_SELECTOR, "#calendar .day")
                self.assertTrue(cells)
                # The CSV of one machine still says whose it is.
                rows = self.downloaded_csv()
                self.assertEqual({row[0] for row in rows[1:]}, {NAMES[index]})
                self.assertEqual(len(rows) - 1, len(reading.days))
        Select(self.element("machine")).select_by_index(0)
        self.assertEqual(Select(self.element("machine")).first_selected_option.text, "Todos los equipos (3)")

    def test_a_name_edited_is_used_everywhere_and_kept_from_spreadsheets(self):
        for edited, in_csv in [("Recepción", "Recepción"), ('=1+1 "caja"', '\'=1+1 "caja"')]:
            with self.subTest(edited):
                self.rename(edited, Keys.ENTER)
                options = [option.text for option in Select(self.element("machine")).options]
                self.assertEqual(options[1], edited)
                rows = self.downloaded_csv()
                self.assertIn(in_csv, {row[0] for row in rows[1:]})

    def test_focus_stays_in_the_names_when_one_is_edited(self):
        # Enter keeps the name typed, Escape the one before; the focus goes
        # back to the name's button either way.
        for keys, name in [((Keys.END, " bis", Keys.ENTER), "PC01 bis"), ((Keys.END, " ter", Keys.ESCAPE), "PC01 bis")]:
            with self.subTest(keys[-1]):
                self.rename(*keys)
                focused = self.driver.switch_to.active_element
                self.assertEqual((focused.get_attribute("class"), focused.get_attribute("data-m")), ("rename", "0"))
                self.assertEqual(Select(self.element("machine")).options[1].text, name)

    def test_names_alike_stay_apart(self):
        data = sample_logs.as_base64(log_of(datetime.datetime(2025, 3, 1, 9)))
        tree = {"r": {"x": {"A": {"Registro de Arranques.txt": data}}, "y": {"A": {"Registro de Arranques.txt": data}},
                      "z": {"A (2)": {"Registro de Arranques.txt": data}}}}
        before = browser.shown_count(self.driver)
        self.driver.execute_script(DROP_FOLDER, tree, {}, False)
        browser.wait_until(self.driver, lambda d: browser.shown_count(d) > before, "the dropped folder shown")
        # Told apart by their folders; the one named otherwise keeps its name.
        self.assertEqual([row[0] for row in self.machine_rows()], ["x\\A", "y\\A", "A (2)"])

    def test_a_read_begun_while_a_folder_is_walked_stays(self):
        tree = {"registros": {"PC01": {"Registro de Arranques.txt": sample_logs.as_base64(log_of(datetime.datetime(2025, 3, 1, 9)))}}}
        self.driver.execute_script(DROP_FOLDER, tree, {}, True)
        drop_log(self.driver, R1 + b"\r\n", "despues.txt")
        self.driver.execute_script("window.releaseWalk()")
        self.assertEqual(self.driver.execute_script("return StartLogProbe.lastFile.name"), "despues.txt")
        self.assertEqual(self.text_of("read-status"), "Leído despues.txt: 1 línea.")

    def test_a_read_that_fails_names_the_log_by_its_path(self):
        self.driver.execute_script(HELD_FILE + """
            const [file, release] = held("Registro de Arranques.txt", "disco retirado", true);
            StartLogProbe.showFiles([{ file, path: "registros/PC07/Registro de Arranques.txt" }]);
            release();
        """)
        browser.wait_until(self.driver, lambda d: "No se pudo" in self.text_of("read-status"), "the failure told")
        self.assertEqual(self.text_of("read-status"),
                         "No se pudo leer registros/PC07/Registro de Arranques.txt: disco retirado")

    def test_logs_read_side_by_side_keep_their_order_and_say_how_many_are_read(self):
        # Five logs, held, let go from the last to the first: the count of those
        # read grows meanwhile, and the machines keep the order of their paths.
        self.driver.execute_script(HELD_LOGS, ["05/03/2024 a las 09:07:03\r\n" * n for n in range(1, 6)], [])
        for n in range(5, 2, -1):
            self.driver.execute_script("window.releases[arguments[0]]()", n - 1)
        browser.wait_until(self.driver, lambda d: self.text_of("read-status") == "Leyendo 3 de 5 registros…",
                           "three of the five logs said to be read")
        self.element("language").click()
        self.assertEqual(self.text_of("read-status"), "Reading 3 of 5 logs…")
        self.element("language").click()
        before = browser.shown_count(self.driver)
        self.driver.execute_script("window.releases[1](); window.releases[0]();")
        browser.wait_until(self.driver, lambda d: browser.shown_count(d) > before, "the five logs shown")
        self.assertEqual([option.text for option in Select(self.element("machine")).options][1:],
                         [f"PC0{n}" for n in range(1, 6)])
        self.assertEqual(browser.shown_summary(self.driver)["starts"], "15")
        self.assertEqual(self.text_of("read-status"), "Leídos 5 registros: 15 líneas.")

    def test_of_logs_read_side_by_side_the_first_to_fail_in_their_order_is_told(self):
        # The third fails first; the second, failing after it, is the one told,
        # as if they had been read one after another.
        self.driver.execute_script(HELD_LOGS, ["05/03/2024 a las 09:07:03\r\n", "disco retirado", "otro fallo"], [1, 2])
        self.driver.execute_script("window.releases[2]()")
        browser.wait_until(self.driver, lambda d: self.text_of("read-status") == "Leyendo 1 de 3 registros…",
                           "the third log's failure counted")
        self.driver.execute_script("window.releases[0](); window.releases[1]();")
        browser.wait_until(self.driver, lambda d: "No se pudo" in self.text_of("read-status"), "the failure told")
        self.assertEqual(self.text_of("read-status"),
                         "No se pudo leer registros/PC02/Registro de Arranques.txt: disco retirado")

    def test_several_files_are_named_by_their_names(self):
        given = {"casa.txt": FOLDER_LOGS["registros/PC01/Registro de Arranques.txt"],
                 "oficina.txt": FOLDER_LOGS["registros/Registro de Arranques.txt"]}
        sample_logs.write_tree(self.root / "sueltos", given)
        browser.give_log(self.driver, *(self.root / "sueltos" / name for name in given))
        self.assertEqual([row[0] for row in self.machine_rows()], list(given))
        self.assertTrue(self.text_of("read-status").startswith("Leídos 2 registros: "))

    def test_a_folder_dropped_is_walked_for_every_log(self):
        encoded = {path: sample_logs.as_base64(data) for path, data in FOLDER_LOGS.items()}
        tree = {"registros": {"PC01": {"Registro de Arranques.txt": encoded["registros/PC01/Registro de Arranques.txt"]},
                              "Registro de Arranques.txt": encoded["registros/Registro de Arranques.txt"],
                              "aula": {"notas.txt": sample_logs.as_base64(NOT_A_LOG[1]),
                                       "PC02": {"Registro de Arranques.txt":
                                                encoded["registros/aula/PC02/Registro de Arranques.txt"]}}}}
        alone = {"portatil.txt": sample_logs.as_base64(log_of(datetime.datetime(2025, 3, 1, 9)))}
        before = browser.shown_count(self.driver)
        self.driver.execute_script(DROP_FOLDER, tree, alone, False)
        browser.wait_until(self.driver, lambda d: browser.shown_count(d) > before, "the dropped folder shown")
        self.assertEqual([row[0] for row in self.machine_rows()], ["portatil.txt"] + NAMES)
        self.assertEqual(browser.shown_number(browser.shown_summary(self.driver)["starts"]),
                         1 + sum(len(reading.starts) for reading in self.readings))

    def test_a_machine_without_a_start_chosen_keeps_the_chooser(self):
        sample_logs.write_tree(self.root / "con-vacio", {"casa.txt": FOLDER_LOGS["registros/PC01/Registro de Arranques.txt"],
                                                  "vacio.txt": b"nada\r\n"})
        browser.give_log(self.driver, *(self.root / "con-vacio" / name for name in ["casa.txt", "vacio.txt"]))
        chooser = Select(self.element("machine"))
        chooser.select_by_index(len(chooser.options) - 1)
        browser.wait_until(self.driver, lambda d: not self.element("calendar").is_displayed(), "the empty one shown")
        self.assertTrue(self.element("machine").is_displayed(), "the way back to the other machines")
        chooser.select_by_index(0)
        browser.wait_until(self.driver, lambda d: self.element("calendar").is_displayed(), "all machines shown again")

    def test_a_folder_without_a_log_says_so(self):
        empty = self.root / "vacia"
        sample_logs.write_tree(empty, {"otra/notas.txt": b"nada\r\n"})
        self.driver.find_element(By.ID, "log-folder").send_keys(str(empty))
        browser.wait_until(self.driver, lambda d: "ningún" in self.text_of("read-status"), "the empty folder told")
        self.assertEqual(self.text_of("read-status"), "No hay ningún «Registro de Arranques.txt» en lo elegido.")
        self.assertFalse(self.element("results").is_displayed())

    def test_logs_carried_in_the_page_as_historial_writes_them(self):
        paths = ["\\\\servidor\\registros\\PC01\\Registro de Arranques.txt",
                 "\\\\servidor\\registros\\PC02\\Registro de Arranques.txt",
                 "\\\\servidor\\registros\\PC03\\Registro de Arranques.txt",
                 "\\\\servidor\\registros\\PC04\\Registro de Arranques.txt"]
        data = list(FOLDER_LOGS.values())
        carried = self.page.with_name("varios.html")
        carried.write_text(page_blocks.page_with_logs(self.page.read_text(encoding="utf-8"), [
            ("held", b"", paths[1]), ("whole", data[0], paths[0]), ("tail", data[2], paths[2]), ("missing", b"", paths[3])],
            left_out={"size": 7}, named=[("size", LEFT_OUT)]), encoding="utf-8")
        browser.open_page(self.driver, carried)
        browser.wait_until(self.driver, lambda d: browser.shown_count(d) > 0, "the carried logs shown")
        self.assertEqual([row[0] for row in self.machine_rows()], ["PC01", "PC03"])
        # For the file dialog, each log that is shown, a line each.
        self.assertEqual(self.element("log-path").get_attribute("value"), paths[0] + "\n" + paths[2])
        self.assertTrue(self.text_of("read-status").startswith("Leídos 2 registros el 05/03/2024 09:07:03: "))
        notes = self.text_of("log-note").split("\n")
        self.assertEqual(len(notes), 6, notes)
        self.assertIn(paths[1], notes[0])
        self.assertIn("un arranque lo estaba escribiendo", notes[0])
        self.assertIn(paths[3], notes[1])
        # The tail's 6,767 bytes, in KB to a tenth rounded down, with a decimal comma in Spanish.
        self.assertIn(paths[2] + " pasa de 6,6 KB: solo se muestra su final, los últimos 6,6 KB.", notes[2])
        # The one named, those beyond it counted, and how to see them all.
        self.assertEqual(notes[3:], [f"Se dejó fuera {LEFT_OUT}: con él la página pasaría de su tamaño máximo, {PAGE_MIB} MiB.",
                                     "Se dejaron fuera 6 registros más por lo mismo.", SEE_MISSING])

    # Logs as historial.exe carries them, by their full paths, and the names
    # they are shown under. The install folder is startlog on every machine,
    # so a log read from it over a network path is named by the host; any
    # other log keeps the name of its folder. Machines alike are told apart by
    # their folders.
    NAMED_BY_PATH = [
        ("two hosts' admin shares, 64- and 32-bit Windows",
         [r"\\PC01\C$\Program Files (x86)\startlog\Registro de Arranques.txt",
          r"\\PC02\C$\Program Files\startlog\Registro de Arranques.txt"], ["PC01", "PC02"]),
        ("names in any case, and forward slashes",
         [r"\\aula-3\c$\PROGRAM FILES (X86)\StartLog\registro de arranques.TXT",
          "//PC05/C$/Program Files/startlog/Registro de Arranques.txt"], ["aula-3", "PC05"]),
        ("the long form, and a host by its address",
         [r"\\?\UNC\PC04\C$\Program Files (x86)\startlog\Registro de Arranques.txt",
          r"\\192.168.1.20\C$\Program Files\startlog\Registro de Arranques.txt"], ["PC04", "192.168.1.20"]),
        ("one host's two logs: the machine's and a user's",
         [r"\\PC01\C$\Program Files (x86)\startlog\Registro de Arranques.txt",
          r"\\PC01\C$\Users\Ana María\AppData\Local\Programs\startlog\Registro de Arranques.txt"],
         ["PC01\\Program Files (x86)\\startlog", "PC01\\Programs\\startlog"]),
        ("two local install folders, told apart by their folders",
         [r"C:\Program Files (x86)\startlog\Registro de Arranques.txt",
          r"\\?\C:\Program Files\startlog\Registro de Arranques.txt"],
         ["Program Files (x86)\\startlog", "Program Files\\startlog"]),
        ("a log put under another machine's folder, and the real one",
         [r"\\servidor\registros\PC01\PC02\Registro de Arranques.txt",
          r"\\servidor\registros\PC02\Registro de Arranques.txt"], ["PC01\\PC02", "PC02"]),
        ("a machine's history kept beside its log, one machine",
         [r"\\servidor\registros\PC01\Registro de Arranques hasta 2024-03-05 09.07.03.txt",
          r"\\servidor\registros\PC01\Registro de Arranques.txt",
          r"\\servidor\registros\PC02\Registro de Arranques.txt"], ["PC01", "PC02"]),
        ("a share's folder a machine, or a copy by its own name",
         [r"\\servidor\registros\PC03\Registro de Arranques.txt",
          r"\\PC06\C$\Program Files\startlog\copia.txt"], ["PC03", "copia.txt"]),
    ]

    def test_a_log_read_from_a_hosts_install_folder_is_named_by_the_host(self):
        data = list(FOLDER_LOGS.values())
        for case, paths, names in self.NAMED_BY_PATH:
            with self.subTest(case):
                carried = self.page.with_name("por-red.html")
                carried.write_text(page_blocks.page_with_logs(self.page.read_text(encoding="utf-8"), [
                    ("whole", data[i % len(data)], path) for i, path in enumerate(paths)]), encoding="utf-8")
                browser.open_page(self.driver, carried)
                browser.wait_until(self.driver, lambda d: browser.shown_count(d) > 0, "the carried logs shown")
                self.assertEqual([row[0] for row in self.machine_rows()], names)

    def test_a_page_whose_every_log_was_left_out_says_so(self):
        carried = self.page.with_name("ninguno.html")
        carried.write_text(page_blocks.page_with_logs(self.page.read_text(encoding="utf-8"), [], left_out={"size": 5}),
                           encoding="utf-8")
        browser.open_page(self.driver, carried)
        self.assertEqual(self.text_of("log-note").split("\n"), [
            f"Se dejaron fuera 5 registros: con ellos la página pasaría de su tamaño máximo, {PAGE_MIB} MiB.", SEE_MISSING])
        self.assertFalse(self.element("results").is_displayed())
        self.assertEqual(self.driver.get_log("browser"), [])

    def test_screenshots_of_many_machines_in_both_languages_and_themes(self):
        take_screenshots(self, "many")


def take_screenshots(case, what):
    """The results as shown now, in each language and theme, into build/e2e-artifacts/."""
    browser.ARTIFACTS.mkdir(parents=True, exist_ok=True)
    driver = case.driver
    driver.set_window_size(1100, 2400)
    case.addCleanup(driver.set_window_size, 1200, 1000)
    case.addCleanup(driver.execute_cdp_cmd, "Emulation.setEmulatedMedia", {"features": []})
    for theme in ["light", "dark"]:
        driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": [{"name": "prefers-color-scheme", "value": theme}]})
        for language in ["es", "en"]:
            if driver.find_element(By.TAG_NAME, "html").get_attribute("lang") != language:
                case.element("language").click()
            shot = browser.ARTIFACTS / f"history-{what}-{language}-{theme}.png"
            case.element("results").screenshot(str(shot))
            case.assertEqual(shot.read_bytes()[:8], b"\x89PNG\r\n\x1a\n")


FIRST_START_MARKS = """
return Array.from(document.querySelectorAll("#firsts .mark"), (mark) => [+mark.getAttribute("x"), +mark.getAttribute("y")]);
"""
FIRST_START_TABLE = """
return Array.from(document.querySelectorAll("#firsts-table tr"), (row) => Array.from(row.cells, (cell) => cell.textContent));
"""


class FirstStartsTest(PageCase):
    """The first start of each day over the period chosen, as a chart and as
    its text: each month's earliest, middle and latest first start."""

    # Days of January and February 2025 with their starts; the first of each
    # day is what counts, whatever came later.
    STARTS = {
        datetime.date(2025, 1, 6): ["08:10:00", "12:00:00"],
        datetime.date(2025, 1, 7): ["07:55:00"],
        datetime.date(2025, 1, 9): ["09:30:00", "09:31:00", "18:00:00"],
        datetime.date(2025, 2, 3): ["08:20:00"],
        datetime.date(2025, 2, 4): ["08:00:00", "23:00:00"],
        datetime.date(2024, 12, 31): ["23:59:59"],
    }

    def setUp(self):
        moments = [datetime.datetime.combine(day, datetime.time.fromisoformat(time))
                   for day, times in self.STARTS.items() for time in times]
        # Read the day after its last start: the calendar's twelve months end in February 2025.
        read_log_on(self.driver, log_of(*moments), "primeros.txt", "05/02/2025 10:00:00")

    def test_each_month_in_words(self):
        for language, head, months in [("es", ["Mes", "Días", "Más temprano", "Mediana", "Más tardío"], ["dic", "ene", "feb"]),
                                       ("en", ["Month", "Days", "Earliest", "Median", "Latest"], ["Dec", "Jan", "Feb"])]:
            with self.subTest(language):
                if self.driver.find_element(By.TAG_NAME, "html").get_attribute("lang") != language:
                    self.element("language").click()
                self.assertEqual(self.driver.execute_script(FIRST_START_TABLE), [
                    head,
                    [f"{months[0]} 2024", "1", "23:59:59", "23:59:59", "23:59:59"],
                    # Three first starts: the middle one.
                    [f"{months[1]} 2025", "3", "07:55:00", "08:10:00", "09:30:00"],
                    # Two: the earlier of the middle two.
                    [f"{months[2]} 2025", "2", "08:00:00", "08:00:00", "08:20:00"],
                ])
        self.element("language").click()

    def test_one_mark_a_day_at_its_first_start(self):
        marks = self.driver.execute_script(FIRST_START_MARKS)
        self.assertEqual(len(marks), len(self.STARTS))
        by_day = dict(zip(sorted(self.STARTS), marks))
        firsts = {day: min(times) for day, times in self.STARTS.items()}
        # Across by day, down by time of day.
        self.assertEqual(sorted(by_day, key=lambda day: by_day[day][0]), sorted(self.STARTS))
        self.assertEqual(sorted(by_day, key=lambda day: (by_day[day][1], day)), sorted(firsts, key=lambda day: (firsts[day], day)))
        label = self.element("firsts").find_element(By.TAG_NAME, "svg").get_attribute("aria-label")
        self.assertIn("Últimos 12 meses", label)
        Select(self.element("year")).select_by_visible_text("2024")
        self.assertEqual(len(self.driver.execute_script(FIRST_START_MARKS)), 1)
        self.assertEqual(len(self.driver.execute_script(FIRST_START_TABLE)), 2)

    def test_the_median_of_a_steady_log(self):
        data = sample_logs.steady_log(2000, seed=9, first_day=datetime.date(2024, 1, 1))
        drop_log(self.driver, data, "constante.txt")
        Select(self.element("year")).select_by_visible_text("2024")
        firsts = {}
        for moment in log_reader.reading_of(data).starts:
            firsts[moment.date()] = min(firsts.get(moment.date(), moment.time()), moment.time())
        rows = self.driver.execute_script(FIRST_START_TABLE)[1:]
        for row in rows:
            with self.subTest(row[0]):
                month = ["ene", "feb", "mar", "abr", "may", "jun", "jul", "ago", "sep", "oct", "nov", "dic"].index(row[0][:3]) + 1
                times = sorted(time for day, time in firsts.items() if day.year == 2024 and day.month == month)
                self.assertEqual(row[1:], [str(len(times)), str(min(times)), str(statistics.median_low(times)), str(max(times))])


class OneMachineScreenshotTest(PageCase):
    """The one-machine view, for the screenshots in both themes."""

    def test_screenshots_of_one_machine_in_both_languages_and_themes(self):
        browser.give_log(self.driver, write_one(self.root))
        take_screenshots(self, "one")


def write_one(root):
    sample_logs.write_tree(root, {"uno/Registro de Arranques.txt": FOLDER_LOGS["registros/PC01/Registro de Arranques.txt"]})
    return root / "uno" / "Registro de Arranques.txt"


if __name__ == "__main__":
    unittest.main(verbosity=2)
