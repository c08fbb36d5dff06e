"""historial.exe under Wine: it writes the history page with the log's bytes
inside it to the temporary folder and asks Windows to open it (here a
stand-in registered for .html records what it was asked to open); the log
stays as it was, byte for byte, and a start of startlog.exe beside a run of
historial.exe never damages the log's earlier bytes. Given several files, or
a folder of several machines' logs, the page carries each of them."""
import concurrent.futures
import pathlib
import random
import shutil
import tempfile
import unittest

import facts
import page_blocks
import suites
from winrun import historial, log, wine

setUpModule = suites.module_setup(__file__)

# Every byte value, and what could end a block or the document.
AWKWARD_LOG = (bytes(range(256)) + b"</script><!--]]>\xe2\x80\xa8\r\n" +
               b"01/12/2026 a las 08:00:00\r\n")


class HistorialTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.prefix = wine.target().prefix("historial")

    def setUp(self):
        self.root = pathlib.Path(tempfile.mkdtemp(prefix="startlog-historial-"))
        self.addCleanup(shutil.rmtree, self.root, ignore_errors=True)
        self.folder = self.root / "program"
        self.folder.mkdir()
        self.exe = self.folder / "historial.exe"
        shutil.copy(wine.target().programs.historial, self.exe)
        self.log = self.folder / log.NAME
        self.opened = self.root / "opened.txt"
        historial.register_stand_in(self.prefix, self.opened)

    def written_page(self, *args):
        """Runs historial.exe; gives the page it asked Windows to open."""
        asked, page = historial.show_history(self.prefix, self.exe, self.opened, args, cwd=self.root)
        self.assertRegex(historial.asked_name(asked), historial.PAGE_NAME)
        return page.read_bytes()

    def show_history(self, *args):
        """Runs historial.exe; gives what the page it asked Windows to open
        carries: each log's state, its bytes and its path, in order."""
        page = self.written_page(*args)
        self.assertEqual(page_blocks.left_out(page), 0)
        return page_blocks.carried(page)

    def assert_carried_whole_and_untouched(self, logs, carried):
        """Each of `logs` carried in turn, byte for byte, and left as it was."""
        self.assertEqual([name for _, _, name in carried],
                         [wine.windows_path(path).encode("utf-8") for path, _, _ in logs])
        for (path, data, before), (state, bytes_carried, _) in zip(logs, carried):
            with self.subTest(path.relative_to(self.root)):
                self.assertEqual((state, bytes_carried), ("whole", data))
                self.assertEqual(path.read_bytes(), data)
                self.assertEqual(path.stat().st_mtime_ns, before.st_mtime_ns)

    def test_the_page_carries_the_log_exactly_and_the_log_is_untouched(self):
        self.log.write_bytes(AWKWARD_LOG)
        before = self.log.stat()
        [(state, carried, name)] = self.show_history()
        self.assertEqual((state, carried), ("whole", AWKWARD_LOG))
        self.assertTrue(name.endswith(b"\\program\\" + log.NAME.encode()), name)
        self.assertEqual(self.log.read_bytes(), AWKWARD_LOG)
        self.assertEqual(self.log.stat().st_mtime_ns, before.st_mtime_ns)
        self.assertEqual(sorted(p.name for p in self.folder.iterdir()), [log.NAME, self.exe.name],
                         "nothing written beside the program")

    def test_the_browser_is_given_the_page_by_its_whole_plain_name_and_can_read_it(self):
        """The name is the one Windows knows the file historial.exe held by
        (Wine has GetFinalPathNameByHandleW), in its plain form, and the page
        made for its user alone opens for that user by it. Wine runs as root
        and keeps no ACLs that Unix would enforce: that nobody else may open
        it is the unit tests' to show, not this one's."""
        copy = self.root / "read-by-the-browser.html"
        said = self.root / "what-copy-said.txt"
        # The stand-in reads the page by the name it was given, then says
        # which name that was.
        wine.open_html_with(self.prefix, f'C:\\windows\\system32\\cmd.exe /c copy /b "%1" '
                                         f'{wine.windows_path(copy)} > {wine.windows_path(said)} 2>&1 '
                                         f'& echo %1> {wine.windows_path(self.opened)}',
                            "startlog.test.page.reader")
        self.log.write_bytes(b"05/03/2024 a las 09:07:03\r\n")
        asked, page = historial.show_history(self.prefix, self.exe, self.opened, cwd=self.root)
        self.assertRegex(asked, r"\AC:\\users\\[^\\]+\\(AppData\\Local\\)?Temp\\",
                         "whole, not in the \\\\?\\ form")
        self.assertTrue(copy.exists(), said.read_bytes())
        self.assertEqual(copy.read_bytes(), page.read_bytes())
        [(state, carried, _)] = page_blocks.carried(page.read_bytes())
        self.assertEqual((state, carried), ("whole", self.log.read_bytes()))

    def test_without_a_log_the_page_says_so_and_no_log_appears(self):
        [(state, carried, _)] = self.show_history()
        self.assertEqual((state, carried), ("missing", b""))
        self.assertFalse(self.log.exists())

    def test_a_folder_in_the_logs_place_is_refused_not_called_missing(self):
        self.log.mkdir()
        [(state, carried, _)] = self.show_history()
        self.assertEqual((state, carried), ("refused", b""))
        self.assertTrue(self.log.is_dir())

    def test_a_log_dropped_on_it_is_shown_instead(self):
        other = self.root / "copia" / "viejo.txt"
        other.parent.mkdir()
        other.write_bytes(b"05/03/2024 a las 09:07:03\r\n")
        [(state, carried, name)] = self.show_history(wine.windows_path(other))
        self.assertEqual((state, carried), ("whole", other.read_bytes()))
        self.assertEqual(name, wine.windows_path(other).encode())

    def test_a_folder_of_machines_logs_is_shown_log_by_log(self):
        """Two machines' logs, as startlog.exe wrote them, copied each into a
        folder of its own, one a level deeper, beside files of other names."""
        startlog = self.folder / "startlog.exe"
        shutil.copy(wine.target().programs.startlog, startlog)
        machines = self.root / "equipos"
        copies = [machines / "PC01" / log.NAME, machines / "PC02 año" / "C" / log.NAME]
        # One start, copied; two more, copied again: two logs that differ.
        for starts, copy in zip((1, 3), copies):
            while len(log.records(self.log.read_bytes() if self.log.exists() else b"") or []) < starts:
                wine.run(self.prefix, startlog, cwd=self.root).expect(0)
            copy.parent.mkdir(parents=True)
            shutil.copy(self.log, copy)
            self.assertEqual(len(log.records(copy.read_bytes()) or []), starts)
        (machines / "PC01" / "notas.txt").write_bytes(b"not a log\r\n")
        (machines / "vacia").mkdir()
        logs = [(copy, copy.read_bytes(), copy.stat()) for copy in copies]
        carried = self.show_history(wine.windows_path(machines))
        self.assert_carried_whole_and_untouched(logs, carried)

    def test_every_machine_of_a_district_is_carried(self):
        """Schools of machines, one folder each, far more than any count of
        logs a page once took: every log carried, in the order of its path."""
        district = self.root / "distrito"
        logs = [district / f"Escuela {school}" / f"PC{machine:03}" / log.NAME
                for school in range(3) for machine in range(100)]
        # Made out of order, so that the order shown is the program's own.
        for path in random.Random(7).sample(logs, len(logs)):
            path.parent.mkdir(parents=True)
            path.write_bytes(f"01/12/2026 a las 08:00:00\r\n{path.parent.name}".encode())
        logs = [(path, path.read_bytes(), path.stat()) for path in logs]
        self.assert_carried_whole_and_untouched(logs, self.show_history(wine.windows_path(district)))

    def test_a_log_whose_path_is_too_long_is_named_and_left_out(self):
        """Never opened by a path cut short, which would name another file:
        named on the page, whole, with why, beside the logs carried."""
        machines = self.root / "largos"
        # A folder whose path, with "\\*", the program can search, and with
        # the log's name cannot hold; in names of at most 200 units.
        folder = facts.PATH_UNITS - len(log.NAME) // 2
        need = folder - len(wine.windows_path(machines) + "\\")
        parts = -(-need // 201)
        deep = machines.joinpath(*["x" * (need // parts + (i < need % parts) - 1) for i in range(parts)])
        self.assertEqual(len(wine.windows_path(deep) + "\\"), folder)
        deep.mkdir(parents=True)
        too_long = deep / log.NAME
        too_long.write_bytes(b"05/03/2024 a las 09:07:03\r\n")
        name = wine.windows_path(too_long)
        self.assertGreater(len(name), facts.PATH_UNITS)
        short = machines / "PC01" / log.NAME
        short.parent.mkdir()
        short.write_bytes(b"05/03/2024 a las 09:07:03\r\n")
        page = self.written_page(wine.windows_path(machines))
        self.assertEqual(page_blocks.carried(page), [("whole", short.read_bytes(), wine.windows_path(short).encode())])
        self.assertEqual(page_blocks.named(page), [("long", name.encode())])
        self.assertEqual(page_blocks.left_out_by_reason(page), {"long": 1})

    def test_a_folder_whose_name_ends_in_a_dot_is_not_searched_as_its_sibling(self):
        """Win32's plain paths drop the dot a name ends in: "B." would be
        searched as B, and B's log shown twice."""
        machines = self.root / "puntos"
        copy = machines / "B" / log.NAME
        copy.parent.mkdir(parents=True)
        copy.write_bytes(b"05/03/2024 a las 09:07:03\r\n")
        (machines / "B.").mkdir()
        carried = self.show_history(wine.windows_path(machines))
        self.assert_carried_whole_and_untouched([(copy, copy.read_bytes(), copy.stat())], carried)

    def test_a_machines_history_kept_beside_its_log_is_carried_with_it(self):
        machines = self.root / "guardados"
        folder = machines / "PC01"
        folder.mkdir(parents=True)
        kept = folder / (facts.KEPT_LOG_PREFIX + "2024-03-05 09.07.03" + facts.KEPT_LOG_SUFFIX)
        kept.write_bytes(b"04/03/2024 a las 08:00:00\r\n05/03/2024 a las 09:07:03\r\n")
        (folder / log.NAME).write_bytes(b"05/03/2024 a las 09:07:03\r\n06/03/2024 a las 07:30:00\r\n")
        (folder / (facts.KEPT_LOG_PREFIX + "2024.txt.bak")).write_bytes(b"not a log\r\n")
        logs = [(path, path.read_bytes(), path.stat()) for path in (kept, folder / log.NAME)]
        self.assert_carried_whole_and_untouched(logs, self.show_history(wine.windows_path(machines)))

    def test_a_huge_log_leaves_no_other_out(self):
        """A log whose bytes escaped would fill the page alone: carried as its
        newest lines, within its share, and the small ones whole."""
        if wine.target().name != "win64":
            self.skipTest("the page's shares are the same code in both builds, run on win64; a page of "
                          "64 MiB takes the emulated guest minutes")
        machines = self.root / "grande"
        small = [machines / name / log.NAME for name in ("PC01", "PC03")]
        huge = machines / "PC02" / log.NAME
        for path in small + [huge]:
            path.parent.mkdir(parents=True)
        for path in small:
            path.write_bytes(b"05/03/2024 a las 09:07:03\r\n")
        dense = b"\x01" * 26 + b"\n"
        huge.write_bytes(dense * (facts.MOST_PAGE_LOG_BYTES // 4 // len(dense) + 1) + b"05/03/2024 a las 09:07:03\r\n")
        page = self.written_page(wine.windows_path(machines))
        self.assertEqual(page_blocks.left_out(page), 0)
        [(first, first_bytes, _), (state, carried, _), (last, last_bytes, _)] = page_blocks.carried(page)
        self.assertEqual((first, first_bytes, last, last_bytes), ("whole", small[0].read_bytes(), "whole",
                                                                  small[1].read_bytes()))
        self.assertEqual(state, "tail")
        self.assertTrue(huge.read_bytes().endswith(b"\n" + carried))
        self.assertLess(len(page), facts.MOST_PAGE_LOG_BYTES + (1 << 20))

    def test_files_dropped_together_are_shown_in_their_order(self):
        first = self.root / "con espacios" / "otro equipo.txt"
        second = self.root / "copia" / log.NAME
        for path, data in ((first, AWKWARD_LOG), (second, b"05/03/2024 a las 09:07:03\r\n")):
            path.parent.mkdir()
            path.write_bytes(data)
        logs = [(path, path.read_bytes(), path.stat()) for path in (first, second)]
        for order in (logs, logs[::-1]):
            with self.subTest([path.name for path, _, _ in order]):
                carried = self.show_history(*(wine.windows_path(path) for path, _, _ in order))
                self.assert_carried_whole_and_untouched(order, carried)

    def test_starts_beside_runs_of_historial_never_damage_the_log(self):
        startlog = self.folder / "startlog.exe"
        shutil.copy(wine.target().programs.startlog, startlog)
        old = b"01/12/2026 a las 08:00:00\r\n"
        self.log.write_bytes(old)
        rounds = 10

        def together(_):
            with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pair:
                runs = [pair.submit(wine.run, self.prefix, program, cwd=self.root)
                        for program in (startlog, self.exe)]
                return [run.result().code for run in runs]

        for codes in map(together, range(rounds)):
            self.assertEqual(codes, [0, 0])
        data = self.log.read_bytes()
        self.assertTrue(data.startswith(old), "the log's earlier bytes changed")
        added = log.records(data[len(old):])
        self.assertIsNotNone(added, f"not whole records alone: {data[len(old):]!r}")
        print(f"\n{wine.target().name}: {len(added)} of {rounds} starts beside a run of "
              f"historial.exe wrote their record", flush=True)


if __name__ == "__main__":
    unittest.main(verbosity=2)
