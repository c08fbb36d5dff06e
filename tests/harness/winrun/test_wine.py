"""Runs under Wine (harness/winrun/wine.py), without running one: the target
when nothing describes it, one named otherwise than a preset refused, a
failed check on a run showing what the program printed, and where a program
named without its folder is run from."""
import pathlib
import tempfile
import unittest

from winrun import layout, wine

SOURCE = layout.SOURCE


class TargetTest(unittest.TestCase):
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


if __name__ == "__main__":
    unittest.main(verbosity=2)
