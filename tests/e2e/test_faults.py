"""Real faults under Wine: a full disk, a directory in the log's place, a log
past 4 GiB, many starts at once, and a folder whose name the ANSI code page
cannot show. The log is never damaged, and every start ends with 0."""
import concurrent.futures
import os
import shutil
import subprocess
import unittest

import suites
from fixtures import ProgramTest
from winrun import log, wine

setUpModule = suites.module_setup(__file__)


class FaultTest(ProgramTest):
    def test_a_full_disk_keeps_every_old_byte_and_at_most_part_of_one_record(self):
        disk = self.root / "disk"
        disk.mkdir()
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=256k", "tmpfs", str(disk)],
                                 capture_output=True, text=True)
        if mounted.returncode:
            self.skipTest("cannot mount a small tmpfs here: " + mounted.stderr.strip())
        self.addCleanup(subprocess.run, ["umount", str(disk)])
        exe = disk / "startlog.exe"
        shutil.copy(wine.target().programs.startlog, exe)
        log_file = disk / log.NAME
        # The log's last page keeps 10 bytes free; then the disk is filled.
        old = b"old line\r\n" * 408 + b"old la"
        log_file.write_bytes(old)
        filler = os.open(disk / "filler", os.O_WRONLY | os.O_CREAT)
        try:
            while os.write(filler, b"\0" * 4096) > 0:
                pass
        except OSError:
            pass
        finally:
            os.close(filler)
        wine.run(self.prefix, exe, cwd=self.elsewhere).expect(0)
        data = log_file.read_bytes()
        self.assertTrue(data.startswith(old), "old bytes changed")
        appended = data[len(old):]
        self.assertLess(len(appended), log.LENGTH)
        self.assertTrue(log.is_part_of_one_record(appended), appended)
        print(f"\nwith 10 bytes free the start added {appended!r}", flush=True)

    def test_a_log_past_4_gib_gets_the_record_at_its_true_end(self):
        size = 4608 * 1024 * 1024
        with open(self.log, "wb") as log_file:
            log_file.truncate(size)
        self.start_program()
        self.assertEqual(self.log.stat().st_size, size + log.LENGTH)
        with open(self.log, "rb") as log_file:
            log_file.seek(size)
            self.assertRegex(log_file.read(), log.RECORD)

    def test_many_starts_at_once_leave_only_whole_records(self):
        starts = wine.target().simultaneous_starts

        def one_start(_):
            return wine.run(self.prefix, self.exe, cwd=self.elsewhere)

        with concurrent.futures.ThreadPoolExecutor(max_workers=starts) as pool:
            runs = list(pool.map(one_start, range(starts)))
        for run in runs:
            run.expect(0)
        data = self.log.read_bytes()
        self.assertEqual(len(data) % log.LENGTH, 0, "a torn record")
        records = self.assert_records(data, len(data) // log.LENGTH)
        print(f"\n{len(records)} of {starts} simultaneous starts wrote their record "
              "(the others found the log held by another start)", flush=True)
        self.assertGreater(len(records), 0)

    def test_a_folder_the_ansi_code_page_cannot_show_gets_no_log_anywhere(self):
        folder = self.root / "registro-\u65e5\u672c\u8a9e"
        folder.mkdir()
        exe = folder / "startlog.exe"
        shutil.copy(wine.target().programs.startlog, exe)

        def logs():
            """Every log in this test's folders and in Wine's C: (where another
            suite's uninstalled program may have left its log)."""
            return {p for folder in (self.root, self.prefix / "drive_c") for p in folder.rglob("*")
                    if "Registro" in p.name}

        before = logs()
        # Under the C locale Wine's ANSI code page is Western (1252), so the
        # folder's name reaches the program with "?" in it.
        wine.run(self.prefix, exe, cwd=self.elsewhere, LC_ALL="C.UTF-8").expect(0)
        self.assertEqual(logs() - before, set(), "a log appeared somewhere")


if __name__ == "__main__":
    unittest.main(verbosity=2)
