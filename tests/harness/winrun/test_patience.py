"""Waits that end a child only when it stops making progress: a slow child
that works is waited for past the quiet limit, one that stalls is ended with
a message that says so, and work done by what it started counts."""
import pathlib
import subprocess
import sys
import tempfile
import time
import unittest

from winrun import patience

QUIET = 3.0
# Busy for longer than the quiet limit, then ends with 7.
BUSY = "import time\nend = time.monotonic() + {seconds}\nwhile time.monotonic() < end: pass\n" \
       "raise SystemExit(7)"
# Writes a line to a file every few tenths of a second for a while, sleeping between.
WRITING = "import sys, time\nfor i in range({lines}):\n    open(sys.argv[1], 'a').write('.')\n" \
          "    time.sleep(0.3)\nraise SystemExit(5)"


def python(code, *args):
    return [sys.executable, "-c", code, *args]


class WaitTest(unittest.TestCase):
    def wait(self, command, files=(), quiet=QUIET, backstop=None):
        process = subprocess.Popen(command)
        self.addCleanup(process.kill)
        return patience.wait(process, "the child", files=files, quiet=quiet, backstop=backstop)

    def test_a_child_that_works_is_waited_for_however_long_it_takes(self):
        cases = [
            ("its own CPU time", python(BUSY.format(seconds=QUIET * 2)), 7),
            ("a grandchild's CPU time", ["sh", "-c", " ".join(
                f"'{part}'" for part in python(BUSY.format(seconds=QUIET * 2))) + "; exit 9"], 9),
        ]
        for name, command, code in cases:
            with self.subTest(name):
                began = time.monotonic()
                self.assertEqual(self.wait(command), code)
                self.assertGreaterEqual(time.monotonic() - began, QUIET * 2)

    def test_a_growing_file_is_progress_though_the_child_sleeps(self):
        with tempfile.TemporaryDirectory() as folder:
            out = pathlib.Path(folder) / "out"
            lines = int(QUIET * 2 / 0.3) + 1
            self.assertEqual(self.wait(python(WRITING.format(lines=lines), str(out)), [out]), 5)
            self.assertEqual(out.read_text(), "." * lines)

    def test_a_child_that_stalls_is_ended_and_the_message_says_how_long_it_was_quiet(self):
        process = subprocess.Popen(["sleep", "1000"])
        self.addCleanup(process.kill)
        with self.assertRaisesRegex(patience.Stalled, r"^sleeping: no progress for \d+ s .*after"):
            patience.wait(process, "sleeping", quiet=QUIET)
        self.assertIsNotNone(process.poll(), "the stalled child was ended")

    def test_a_child_that_spins_past_the_backstop_is_ended(self):
        with self.assertRaisesRegex(patience.Stalled, r"still running after \d+ s, the backstop"):
            self.wait(python(BUSY.format(seconds=1000)), quiet=1000, backstop=QUIET)

    def test_run_gives_the_captured_output_and_checks_the_exit_code(self):
        done = patience.run(python("print('out'); import sys; sys.stderr.write('err')"),
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.assertEqual((done.returncode, done.stdout, done.stderr), (0, "out\n", "err"))
        with self.assertRaises(subprocess.CalledProcessError):
            patience.run(python("raise SystemExit(3)"), check=True)

    def test_until_holds_when_the_condition_comes_and_gives_up_when_the_child_ends(self):
        with tempfile.TemporaryDirectory() as folder:
            out = pathlib.Path(folder) / "out"
            writer = subprocess.Popen(python(WRITING.format(lines=3), str(out)))
            self.addCleanup(writer.kill)
            self.assertTrue(patience.until(lambda: out.exists(), "the file", [writer.pid]))
            self.assertFalse(patience.until(lambda: False, "never", [writer.pid]))

    def test_ended_waits_are_counted_as_progress(self):
        ended, _ = patience.progress()
        self.wait(["true"])
        self.assertEqual(patience.progress()[0], ended + 1)


if __name__ == "__main__":
    unittest.main(verbosity=2)
