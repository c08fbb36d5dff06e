"""The real program under each Windows version that Wine can report to it:
every NT version runs and appends its record; Windows 95, 98 and Me are
refused with exit code 255 and no log. No display is at hand, so the refusal's
message box cannot be shown and the program goes on to its exit at once."""
import pathlib
import shutil
import tempfile
import unittest

import suites
from winrun import log, wine

setUpModule = suites.module_setup(__file__)

NT_VERSION_KEY = r"HKLM\Software\Microsoft\Windows NT\CurrentVersion"
# This Wine (8.0) has no setting named for Windows 11. Without a setting for
# the program it reports what these registry values say, which is how
# Windows 11 gives its version: 10.0, from build 22000 on.
WINDOWS_11 = {"CurrentVersion": "10.0", "CurrentBuildNumber": "22000", "CurrentBuild": "22000",
              "CSDVersion": ""}

VERSIONS = [
    # Windows, what Wine is told, the start of the version it then reports, exit code
    ("NT 4.0", "nt40", "4.0.", 0),
    ("2000", "win2k", "5.0.", 0),
    ("XP", "winxp", "5.1.", 0),
    ("Vista", "vista", "6.0.", 0),
    ("7", "win7", "6.1.", 0),
    ("8", "win8", "6.2.", 0),
    ("8.1", "win81", "6.3.", 0),
    ("10", "win10", "10.0.1", 0),
    ("11", WINDOWS_11, "10.0.2", 0),
    ("95", "win95", "4.0.", 255),
    ("98", "win98", "4.10.", 255),
    ("Me", "winme", "4.90.", 255),
]
# The programs told the version: the program, and cmd.exe, which shows it.
REPORTED_TO = ("startlog.exe", "cmd.exe")


class VersionTest(unittest.TestCase):
    def setUp(self):
        self.prefix = wine.target().prefix("versions")

    def report(self, setting):
        """Makes Wine report a version to the program and to cmd.exe, with one
        registry import; gives what cmd.exe shows."""
        named = isinstance(setting, str)
        keys = {wine.app_defaults(exe): {"Version": setting if named else None}
                for exe in REPORTED_TO}
        if not named:
            keys[NT_VERSION_KEY] = setting
        wine.import_registry(self.prefix, keys)
        return wine.run(self.prefix, "cmd", ["/c", "ver"]).expect(0).output.strip()

    def test_each_nt_version_runs_and_each_older_family_is_refused(self):
        # What the test changes, put back at its end in one import.
        nt_values = wine.registry_values(self.prefix, NT_VERSION_KEY)
        self.addCleanup(wine.import_registry, self.prefix, {
            NT_VERSION_KEY: {name: nt_values.get(name) for name in WINDOWS_11},
            **{wine.app_defaults(exe): {"Version": None} for exe in REPORTED_TO}})
        outcome = []
        for windows, setting, reported, code in VERSIONS:
            with self.subTest(windows), tempfile.TemporaryDirectory(prefix="startlog-e2e-") as root:
                shown = self.report(setting)
                self.assertIn(f"Windows {reported}", shown, "Wine did not report that version")
                exe = pathlib.Path(root) / "startlog.exe"
                shutil.copy(wine.target().programs.startlog, exe)
                wine.run(self.prefix, exe, cwd=root, DISPLAY="").expect(code)
                log_file = exe.parent / log.NAME
                if code == 0:
                    self.assertEqual(len(log.records(log_file.read_bytes()) or []), 1)
                else:
                    self.assertFalse(log_file.exists(), "no log where the program refuses to run")
                outcome.append(f"Windows {windows} ({shown.split()[-1]}): exit {code}")
        print(f"\n{wine.target().name}: " + "; ".join(outcome), flush=True)


if __name__ == "__main__":
    unittest.main(verbosity=2)
