"""The package that runs the Windows programs, without running any: a run's
description reaches another process whole, a failed check on a run shows its
output, every suite says where it runs, and the log's shape."""
import json
import os
import pathlib
import subprocess
import sys
import tempfile
import unittest
from unittest import mock

from winrun import description, layout, log, suites, wine

SOURCE = layout.SOURCE


class DescriptionTest(unittest.TestCase):
    def test_a_described_target_reaches_another_process_unharmed(self):
        awkward = [
            "/share/build/win32",
            "/tmp/a folder with spaces/win32",
            "/tmp/quotes \"double\" and 'single'/win32",
            "/tmp/$HOME `date` ; rm -rf x/win32",
            "/tmp/back\\slash and ünïcödé/win32",
        ]
        for folder in awkward:
            with self.subTest(folder), tempfile.TemporaryDirectory() as work:
                target = wine.Target("win32", "/usr/lib/wine/wine", wine.layout.Programs(
                    pathlib.Path(folder)), pathlib.Path(folder + " prefix"), 20)
                path = description.write(pathlib.Path(work) / "run.json", {
                    "target": target.describe(), "build": folder + "/build",
                    "dist": folder + "/dist"})
                seen = subprocess.run(
                    [sys.executable, "-c", "import json; from winrun import layout, wine; "
                     "print(json.dumps([wine.TARGET.describe(), str(layout.BUILD), "
                     "str(layout.DIST), str(layout.SHIPPED)]))"],
                    env={**os.environ, description.VARIABLE: str(path)}, check=True,
                    capture_output=True, text=True).stdout
                self.assertEqual(json.loads(seen), [target.describe(), folder + "/build",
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


class SuitesTest(unittest.TestCase):
    def test_every_suite_says_where_it_runs_and_why_not_elsewhere(self):
        files = sorted(path.stem for path in (SOURCE / "tests" / "e2e").glob("test_*.py"))
        self.assertEqual(sorted(suites.WHERE), files)
        for suite, (targets, why_not) in suites.WHERE.items():
            with self.subTest(suite):
                self.assertTrue(set(targets) <= set(wine.layout.PRESETS), targets)
                self.assertEqual(why_not is None, set(targets) == set(wine.layout.PRESETS))

    def test_a_suite_skips_itself_on_a_target_it_does_not_run_on_saying_why(self):
        win64_only = next(s for s, (t, _) in suites.WHERE.items() if t == ("win64",))
        set_up = suites.module_setup(win64_only + ".py")
        for name, skipped in (("win64", False), ("win32", True)):
            target = wine.Target(name, "wine", wine.layout.programs(name))
            with self.subTest(name), mock.patch.object(wine, "TARGET", target):
                if skipped:
                    with self.assertRaisesRegex(unittest.SkipTest, f"^not on {name}: .+"):
                        set_up()
                else:
                    set_up()
        with self.assertRaises(LookupError):
            suites.module_setup("test_nowhere.py")


class LogShapeTest(unittest.TestCase):
    RECORD = b"05/03/2024 a las 09:07:03\r\n"

    def test_records_are_whole_records_alone(self):
        cases = [
            (b"", []),
            (self.RECORD, [self.RECORD]),
            (self.RECORD * 2, [self.RECORD] * 2),
            (self.RECORD[:-1], None),
            (self.RECORD + b"x", None),
            (b"05/03/2024 a las 09:07:03\n\r" * 1, None),
            (b"5/03/2024 a las 09:07:03\r\n ", None),
        ]
        for data, expected in cases:
            with self.subTest(data):
                self.assertEqual(log.records(data), expected)
        self.assertEqual(log.LENGTH, len(self.RECORD))

    def test_part_of_one_record_is_a_prefix_of_its_shape_then_of_its_line_end(self):
        cases = [
            (b"", True), (b"13/12/2026", True), (b"13/12/2026\r\n", True), (b"13/1\r", True),
            (self.RECORD, True), (b"\r\n", True), (b"13/12/2026 a las 08:00:00 ", False),
            (b"13-12-2026", False), (b"ab", False), (b"13/12\n", False), (b"13\r\n\r\n", False),
            (b"13/12/20\xb2\xb3", False),  # superscript digits of windows-1252 are no digits
        ]
        for appended, expected in cases:
            with self.subTest(appended):
                self.assertEqual(log.is_part_of_one_record(appended), expected)


if __name__ == "__main__":
    unittest.main(verbosity=2)
