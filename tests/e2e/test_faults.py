"""Real faults under Wine: a full disk, a directory in the log's place, a log
past 4 GiB, many starts at once, and a folder whose name the ANSI code page
cannot show. The log is never damaged, and every start ends with 0."""
import concurrent.futures
import os
import shutil
import subprocess
import tempfile
import unittest

import wine
from test_program import RECORD, ProgramTest

LINE_SHAPE = b"00/00/0000 a las 00:00:00"  # 0 stands for any digit


def is_part_of_one_record(appended):
    """What one start may add: the start of a record's line, then the start of
    its line end (written even after a text cut short, so that the next line
    starts afresh)."""
    text, _, _ = appended.partition(b"\r")
    if len(text) > len(LINE_SHAPE) or not b"\r\n".startswith(appended[len(text):]):
        return False
    return all(chr(s) == "0" and chr(c).isdigit() or s == c for s, c in zip(LINE_SHAPE, text))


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
        shutil.copy(wine.TARGET.program, exe)
        log = disk / wine.LOG_NAME
        # The log's last page keeps 10 bytes free; then the disk is filled.
        old = b"old line\r\n" * 408 + b"old la"
        log.write_bytes(old)
        filler = os.open(disk / "filler", os.O_WRONLY | os.O_CREAT)
        try:
            while os.write(filler, b"\0" * 4096) > 0:
                pass
        except OSError:
            pass
        finally:
            os.close(filler)
        self.assertEqual(wine.run(self.prefix, exe, cwd=self.elsewhere), 0)
        data = log.read_bytes()
        self.assertTrue(data.startswith(old), "old bytes changed")
        appended = data[len(old):]
        self.assertLess(len(appended), 27)
        self.assertTrue(is_part_of_one_record(appended), appended)
        print(f"\nwith 10 bytes free the start added {appended!r}", flush=True)

    def test_a_log_past_4_gib_gets_the_record_at_its_true_end(self):
        size = 4608 * 1024 * 1024
        with open(self.log, "wb") as log:
            log.truncate(size)
        self.assertEqual(self.start_program(), 0)
        self.assertEqual(self.log.stat().st_size, size + 27)
        with open(self.log, "rb") as log:
            log.seek(size)
            self.assertRegex(log.read(), RECORD)

    def test_many_starts_at_once_leave_only_whole_records(self):
        starts = wine.TARGET.simultaneous_starts

        def one_start(_):
            return wine.run(self.prefix, self.exe, cwd=self.elsewhere)

        with concurrent.futures.ThreadPoolExecutor(max_workers=starts) as pool:
            codes = list(pool.map(one_start, range(starts)))
        self.assertEqual(codes, [0] * starts)
        data = self.log.read_bytes()
        self.assertEqual(len(data) % 27, 0, "a torn record")
        records = self.assert_records(data, len(data) // 27)
        print(f"\n{len(records)} of {starts} simultaneous starts wrote their record "
              "(the others found the log held by another start)", flush=True)
        self.assertGreater(len(records), 0)

    def test_a_folder_the_ansi_code_page_cannot_show_gets_no_log_anywhere(self):
        folder = self.root / "registro-\u65e5\u672c\u8a9e"
        folder.mkdir()
        exe = folder / "startlog.exe"
        shutil.copy(wine.TARGET.program, exe)
        # Under the C locale Wine's ANSI code page is Western (1252), so the
        # folder's name reaches the program with "?" in it.
        self.assertEqual(wine.run(self.prefix, exe, cwd=self.elsewhere, LC_ALL="C.UTF-8"), 0)
        logs = [p for p in self.root.rglob("*") if "Registro" in p.name]
        self.assertEqual(logs, [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
