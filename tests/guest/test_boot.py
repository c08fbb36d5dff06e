"""The guest's boot (scripts/guest/boot.sh) with a stand-in for the emulator:
a guest whose job keeps saying what it does is waited for past the quiet
limit, one that goes quiet is ended with the test it was in, and one that
runs past the backstop is ended too."""
import os
import pathlib
import stat
import subprocess
import tempfile
import textwrap
import unittest

from winrun import layout

BOOT = layout.SOURCE / "scripts" / "guest" / "boot.sh"
QUIET = 6
# The emulator's stand-in: finds the share in its -virtfs argument, then acts
# the job that $SCENARIO names, writing the job's log as the guest would.
STAND_IN = textwrap.dedent("""\
    #!/bin/bash
    for arg in "$@"; do
      case $arg in local,path=*) share=${arg#local,path=}; share=${share%%,*} ;; esac
    done
    echo "Linux version 6.1 (stand-in)"
    log=$share/job.log
    case $SCENARIO in
      slow)  # says something every half second, for twice the quiet limit
        for i in $(seq 1 $((QUIET * 4))); do echo "  $i.0 s start test_a.A.test_$i" >>"$log"
          sleep 0.5; echo "  $i.5 s end test_a.A.test_$i: ok (0.5 s)" >>"$log"; done
        echo 0 >"$share/job.rc" ;;
      hang)
        echo "    1.0 s start test_a.A.test_one" >>"$log"
        echo "    2.0 s end test_a.A.test_one: ok (1.0 s)" >>"$log"
        echo "    2.0 s start test_b.B.test_hangs" >>"$log"
        exec sleep 1000 ;;
      spin)
        while :; do echo "    still" >>"$log"; sleep 0.5; done ;;
    esac
    """)


class BootTest(unittest.TestCase):
    def boot(self, scenario, **limits):
        folder = pathlib.Path(tempfile.mkdtemp(prefix="startlog-boot-"))
        self.addCleanup(subprocess.run, ["rm", "-rf", str(folder)])
        guest, share = folder / "guest", folder / "share"
        guest.mkdir()
        share.mkdir()
        (share / "job.sh").write_text("")
        qemu = folder / "qemu"
        qemu.write_text(STAND_IN)
        qemu.chmod(qemu.stat().st_mode | stat.S_IEXEC)
        env = {**os.environ, "STARTLOG_GUEST_QEMU": str(qemu), "SCENARIO": scenario,
               "QUIET": str(QUIET), "STARTLOG_GUEST_QUIET_LIMIT": str(QUIET), **limits}
        booted = subprocess.run([BOOT, guest, share], env=env, capture_output=True, text=True)
        return booted, share

    def test_a_job_that_keeps_saying_what_it_does_runs_to_its_end(self):
        booted, share = self.boot("slow")
        self.assertEqual(booted.returncode, 0, booted.stderr)
        self.assertIn(f"end test_a.A.test_{QUIET * 4}: ok", (share / "job.log").read_text())
        self.assertIn("Linux version 6.1", (share / "console.log").read_text())

    def test_a_quiet_guest_is_ended_naming_the_test_it_was_in(self):
        booted, _ = self.boot("hang")
        self.assertEqual(booted.returncode, 125)
        self.assertRegex(booted.stderr, r"nothing new from the guest for \d+ s, in "
                                        r"test_b\.B\.test_hangs;")
        self.assertNotIn("test_one;", booted.stderr)

    def test_a_guest_past_the_backstop_is_ended(self):
        booted, _ = self.boot("spin", STARTLOG_GUEST_TIME_LIMIT=str(QUIET))
        self.assertEqual(booted.returncode, 125)
        self.assertRegex(booted.stderr, r"the guest still ran after \d+ s, the backstop")


if __name__ == "__main__":
    unittest.main(verbosity=2)
