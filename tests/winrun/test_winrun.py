"""The package that runs the Windows programs, without running any: a run's
description comes back whole from its file, a failed check on a run shows its
output, and the log's shape."""
import os
import pathlib
import tempfile
import unittest
from unittest import mock

import facts
from winrun import description, layout, log, wine

SOURCE = layout.SOURCE


class DescriptionTest(unittest.TestCase):
    def described(self, path):
        """The settings a run under the description at `path` works out."""
        description.current.cache_clear()
        self.addCleanup(description.current.cache_clear)
        with mock.patch.dict(os.environ, {description.VARIABLE: str(path)}):
            return [wine.target().describe(), str(layout.build()), str(layout.dist()),
                    str(layout.shipped())]

    def test_a_described_target_comes_back_whole_from_its_file(self):
        awkward = [
            "/share/build/win32",
            "/tmp/a folder with spaces/win32",
            "/tmp/quotes \"double\" and 'single'/win32",
            "/tmp/$HOME `date` ; rm -rf x/win32",
            "/tmp/back\\slash and ünïcödé/win32",
        ]
        for folder in awkward:
            with self.subTest(folder), tempfile.TemporaryDirectory() as work:
                target = wine.Target("win32", "/usr/lib/wine/wine", layout.Programs(
                    pathlib.Path(folder)), pathlib.Path(folder + " prefix"), 20)
                path = description.write(pathlib.Path(work) / "run.json", {
                    "target": target.describe(), "build": folder + "/build",
                    "dist": folder + "/dist"})
                self.assertEqual(self.described(path), [target.describe(), folder + "/build",
                                                         folder + "/dist",
                                                         folder + "/build/win32/startlog.exe"])

    def test_without_a_description_the_target_is_win64_under_wine64(self):
        target = wine.target_of({})
        self.assertEqual((target.name, target.loader), ("win64", wine.WINE64))
        self.assertEqual(target.programs.startlog, SOURCE / "build" / "win64" / "startlog.exe")

    def test_a_target_named_otherwise_than_a_preset_is_refused(self):
        with self.assertRaises(ValueError):
            wine.target_of({"target": {"name": "pe32", "loader": "wine", "programs": "/x"}})


class RunTest(unittest.TestCase):
    def test_an_unexpected_exit_code_shows_what_the_program_printed(self):
        run = wine.Run(("wine64", "startlog.exe"), 3, "err:module:import_dll not found\n")
        with self.assertRaises(AssertionError) as failed:
            run.expect(0)
        self.assertIn("exit code 3, expected 0", str(failed.exception))
        self.assertIn("err:module:import_dll not found", str(failed.exception))
        self.assertIs(run.expect(3), run)


class ProgramPathTest(unittest.TestCase):
    """Wine's own programs named without a folder go to the loader by their
    file in the prefix, where Windows would find them first; anything else
    as it was given."""

    def test_each_name_goes_to_the_file_windows_would_find(self):
        with tempfile.TemporaryDirectory() as folder:
            prefix = pathlib.Path(folder)
            for placed in ("windows/system32/reg.exe", "windows/regedit.exe", "windows/notepad.exe",
                           "windows/system32/notepad.exe"):
                (prefix / "drive_c" / placed).parent.mkdir(parents=True, exist_ok=True)
                (prefix / "drive_c" / placed).write_bytes(b"MZ")
            system32, windows = prefix / "drive_c" / "windows" / "system32", prefix / "drive_c" / "windows"
            cases = [
                ("reg", str(system32 / "reg.exe")),
                ("REG.EXE", str(system32 / "reg.exe")),
                ("regedit", str(windows / "regedit.exe")),
                # Where both hold one, system32 comes first, as on Windows.
                ("notepad", str(system32 / "notepad.exe")),
                # None there: the loader's start.exe looks for it as before.
                ("msiexec", "msiexec"),
                ("/opt/programs/startlog.exe", "/opt/programs/startlog.exe"),
                (r"Z:\opt\programs\startlog.exe", r"Z:\opt\programs\startlog.exe"),
                ("relative/reg", "relative/reg"),
            ]
            for given, expected in cases:
                with self.subTest(given):
                    self.assertEqual(wine.program_path(prefix, given), expected)
            self.assertEqual(wine.program_path(prefix, pathlib.Path("/opt/x/reg")), "/opt/x/reg")


class LogShapeTest(unittest.TestCase):
    RECORD = facts.RECORD_SAMPLE_LINE.encode("ascii")
    TEXT = RECORD[:-len(log.LINE_END)]
    LATER = log.text(13, 12, 2026, 8, 0, 0)  # a record's text, for its parts

    def test_records_are_whole_records_alone(self):
        cases = [
            (b"", []),
            (self.RECORD, [self.RECORD]),
            (self.RECORD * 2, [self.RECORD] * 2),
            (self.RECORD[:-1], None),
            (self.RECORD + b"x", None),
            (self.TEXT + b"\n\r", None),
            (self.RECORD[1:] + b" ", None),
        ]
        for data, expected in cases:
            with self.subTest(data):
                self.assertEqual(log.records(data), expected)
        self.assertEqual(log.LENGTH, len(self.RECORD))

    def test_part_of_one_record_is_a_prefix_of_its_shape_then_of_its_line_end(self):
        date, later = self.LATER[:10], self.LATER
        cases = [
            (b"", True), (date, True), (date + b"\r\n", True), (date[:4] + b"\r", True),
            (self.RECORD, True), (b"\r\n", True), (later + b" ", False),
            (date.replace(date[2:3], b"-"), False), (b"ab", False), (date[:5] + b"\n", False),
            (date[:2] + b"\r\n\r\n", False),
            (date[:8] + b"\xb2\xb3", False),  # superscript digits of windows-1252 are no digits
        ]
        for appended, expected in cases:
            with self.subTest(appended):
                self.assertEqual(log.is_part_of_one_record(appended), expected)


if __name__ == "__main__":
    unittest.main(verbosity=2)
