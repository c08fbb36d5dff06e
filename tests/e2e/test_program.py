"""The real program under Wine: where the log goes, what a start appends, and
what happens when the log cannot be written."""
import datetime
import subprocess
import unittest

import suites
from fixtures import ProgramTest
from winrun import log, wine

setUpModule = suites.module_setup(__file__)


class LogTest(ProgramTest):
    def test_a_start_appends_one_record_of_its_moment_beside_the_executable(self):
        before = datetime.datetime.now().replace(microsecond=0)
        self.start_program()
        after = datetime.datetime.now()
        self.assertEqual(sorted(p.name for p in self.elsewhere.iterdir()), [],
                         "nothing in the current directory")
        [record] = self.assert_records(self.log.read_bytes(), 1)
        self.assertLessEqual(before, log.moment_of(record))
        self.assertLessEqual(log.moment_of(record), after)

    def test_each_start_adds_a_record_behind_what_the_log_held(self):
        old = b"01/01/2020 a las 00:00:00\r\nno line end \xe9\x1a"
        self.log.write_bytes(old)
        for _ in range(3):
            self.start_program()
        data = self.log.read_bytes()
        self.assertTrue(data.startswith(old))
        records = self.assert_records(data[len(old):], 3)
        moments = [log.moment_of(r) for r in records]
        self.assertEqual(moments, sorted(moments))

    def test_the_command_line_changes_nothing(self):
        self.start_program("-x", "/y", "a  b")
        self.assert_records(self.log.read_bytes(), 1)


class UnwritableLogTest(ProgramTest):
    old = b"01/01/2020 a las 00:00:00\r\n"

    def test_an_unwritable_log_is_left_as_it_was_and_the_exit_code_is_zero(self):
        self.log.write_bytes(self.old)
        # As root neither mode 0444 nor the read-only attribute stops a write;
        # the immutable flag does, and Wine reports it as access denied.
        if subprocess.run(["chattr", "+i", str(self.log)], capture_output=True).returncode:
            self.skipTest("this file system has no immutable flag (chattr +i refused)")
        self.addCleanup(subprocess.run, ["chattr", "-i", str(self.log)])
        self.start_program()
        self.assertEqual(self.log.read_bytes(), self.old)

    def test_a_log_held_open_by_another_program_is_left_as_it_was(self):
        self.log.write_bytes(self.old)
        release = self.root / "release"
        holder, _, output = wine.start(self.prefix, wine.target().programs.hold_file,
                                       [self.log, release])
        self.addCleanup(output.unlink)
        try:
            self.assertTrue(wine.wait_for(lambda: b"held" in output.read_bytes(), holder,
                                          self.prefix, "hold_file to hold the log"),
                            output.read_text(errors="replace"))
            self.start_program()
            self.assertEqual(self.log.read_bytes(), self.old)
        finally:
            release.touch()
            wine.wait(holder, self.prefix, output)
        self.assertEqual(holder.returncode, 0)
        self.start_program()  # once released, the log takes records again
        self.assert_records(self.log.read_bytes()[len(self.old):], 1)

    def test_a_folder_in_the_logs_place_is_left_as_it_was(self):
        self.log.mkdir()
        self.start_program()
        self.assertTrue(self.log.is_dir())
        self.assertEqual(list(self.log.iterdir()), [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
