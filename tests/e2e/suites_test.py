"""The table of where each end-to-end suite runs: every suite is in it, and a
suite skips itself where it does not run, saying why."""
import contextlib
import io
import pathlib
import unittest
from unittest import mock

import run_suites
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



class SayingResultTest(unittest.TestCase):
    """The runner's own lines, which the guest's watcher reads."""

    def test_a_failed_set_up_of_a_class_is_said_as_an_error_and_the_run_goes_on(self):
        class FailsToSetUp(unittest.TestCase):
            @classmethod
            def setUpClass(cls):
                raise OSError("no release")

            def test_never_runs(self):
                pass

        class Passes(unittest.TestCase):
            def test_runs(self):
                pass

        suite = unittest.TestSuite([unittest.defaultTestLoader.loadTestsFromTestCase(case)
                                    for case in (FailsToSetUp, Passes)])
        said = io.StringIO()
        with contextlib.redirect_stdout(said):
            result = unittest.TextTestRunner(stream=said, verbosity=0,
                                             resultclass=run_suites.SayingResult).run(suite)
        self.assertEqual((result.testsRun, len(result.errors)), (1, 1))
        self.assertIn("no release", result.errors[0][1])
        self.assertRegex(said.getvalue(), r"end setUpClass \(.*FailsToSetUp\): ERROR\n")
        self.assertRegex(said.getvalue(), r"end .*Passes.test_runs: ok \(\d+\.\d s\)")


if __name__ == "__main__":
    unittest.main(verbosity=2)
