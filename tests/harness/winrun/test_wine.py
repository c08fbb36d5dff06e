"""Runs under Wine (harness/winrun/wine.py), without running one: the target
when nothing describes it, one named otherwise than a preset refused, and a
failed check on a run showing what the program printed."""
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


if __name__ == "__main__":
    unittest.main(verbosity=2)
