"""The table of where each end-to-end suite runs: every suite is in it, and a
suite skips itself where it does not run, saying why."""
import pathlib
import unittest
from unittest import mock

import suites
from winrun import layout, wine

HERE = pathlib.Path(__file__).parent


class SuitesTest(unittest.TestCase):
    def test_every_suite_says_where_it_runs_and_why_not_elsewhere(self):
        files = sorted(path.stem for path in HERE.glob("test_*.py"))
        self.assertEqual(sorted(suites.WHERE), files)
        for suite, (targets, why_not) in suites.WHERE.items():
            with self.subTest(suite):
                self.assertTrue(set(targets) <= set(layout.PRESETS), targets)
                self.assertEqual(why_not is None, set(targets) == set(layout.PRESETS))

    def test_a_suite_skips_itself_on_a_target_it_does_not_run_on_saying_why(self):
        win64_only = next(s for s, (t, _) in suites.WHERE.items() if t == ("win64",))
        set_up = suites.module_setup(win64_only + ".py")
        for name, skipped in (("win64", False), ("win32", True)):
            target = wine.Target(name, "wine", layout.programs(name))
            with self.subTest(name), mock.patch.object(wine, "target", lambda: target):
                if skipped:
                    with self.assertRaisesRegex(unittest.SkipTest, f"^not on {name}: .+"):
                        set_up()
                else:
                    set_up()
        with self.assertRaises(LookupError):
            suites.module_setup("test_nowhere.py")


if __name__ == "__main__":
    unittest.main(verbosity=2)
