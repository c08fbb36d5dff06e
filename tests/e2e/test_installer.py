"""The per-user installer through its whole life under Wine's msiexec: install,
sign-in, upgrade to a later version, a refused downgrade, uninstall. The log
that the program wrote beside itself outlives all of it, byte for byte.

Where the PE32 runs (the 32-bit guest), each sign-in runs the command of the
Run value for real; under wine64 the same checks run without it, with a log
put in the program's place."""
import pathlib
import re
import shutil
import tempfile
import unittest

import fixtures
import wine
from test_program import RECORD

RUN_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Run"
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall"
PRODUCTS_KEY = r"HKCU\Software\Microsoft\Installer\Products"
# ERROR_INSTALL_FAILURE (1603), of which an exit status here keeps the low byte.
INSTALL_FAILURE = 1603 % 256


def windows_path(path):
    return "Z:" + str(path).replace("/", "\\")


class InstallerTest(unittest.TestCase):
    def setUp(self):
        self.prefix = wine.TARGET.prefix("installer")
        self.package, self.version = fixtures.released_package()
        self.later, self.later_program = fixtures.later_package()
        self.work = pathlib.Path(tempfile.mkdtemp(prefix="startlog-msi-"))
        self.addCleanup(shutil.rmtree, self.work, ignore_errors=True)
        # Whatever an earlier run left installed goes, now and at the end, and
        # so does the log it left behind.
        for package in (self.later, self.package):
            self.msiexec("/x", package)
            self.addCleanup(self.msiexec, "/x", package)
        for folder in self.prefix.glob("drive_c/users/*/AppData/Local/Programs/startlog"):
            shutil.rmtree(folder)

    def msiexec(self, action, package):
        """Runs msiexec quietly; gives its exit code and its log."""
        log = self.work / "msiexec.log"
        code = wine.run(self.prefix, "msiexec", [action, windows_path(package), "/qn", "/l*v",
                                                 windows_path(log)])
        return code, log.read_text(errors="replace") if log.exists() else ""

    def query(self, key, *options):
        return wine.registry_values(self.prefix, key, *options)

    def unix_path(self, path):
        drive, rest = path[0].lower(), path[2:].replace("\\", "/").lstrip("/")
        return (self.prefix / f"drive_{drive}" if drive != "z" else pathlib.Path("/")) / rest

    def installed_programs(self):
        """Wine's installed-programs list: name and version of each startlog."""
        code, text = wine.output_of(self.prefix, "uninstaller", ["--list"])
        self.assertEqual(code, 0, text)
        listed = re.findall(r"^(\{[0-9A-F-]+\})\|\|\|(.*)$", text, re.M)
        return [(name, self.query(rf"{UNINSTALL_KEY}\{code}", "/reg:32").get("DisplayVersion"))
                for code, name in listed if name == "startlog"]

    def run_value(self):
        """The one Run value the installer set, and the program it starts."""
        values = self.query(RUN_KEY)
        self.assertEqual(list(values), ["startlog"], values)
        command = values["startlog"]
        self.assertRegex(command, r'^"[A-Z]:\\users\\[^\\]+\\AppData\\Local\\Programs\\startlog'
                                  r'\\startlog\.exe"$')
        return command, self.unix_path(command.strip('"'))

    def sign_in(self, program, records):
        """Starts what the Run key says, as a sign-in does, where the PE32 runs;
        elsewhere puts the records there as the program would have."""
        log = program.parent / wine.LOG_NAME
        if wine.TARGET.name == "pe32":
            code, said = wine.output_of(self.prefix, wine.TARGET.programs / "sign_in.exe")
            self.assertEqual(code, 0, said)
            self.assertRegex(said, r"startlog: .* -> exit 0")
        else:
            with open(log, "ab") as out:
                out.write(b"13/12/2026 a las 08:00:00\r\n")
        data = log.read_bytes()
        self.assertEqual(len(data), 27 * records, data)
        self.assertRegex(data[-27:], RECORD)
        return data

    def test_install_sign_in_upgrade_refused_downgrade_and_uninstall(self):
        # Install: the program in the user's own programs folder, its Run value,
        # and an entry in the installed-programs list with the program's icon.
        code, log = self.msiexec("/i", self.package)
        self.assertEqual(code, 0, log[-2000:])
        command, program = self.run_value()
        self.assertEqual(program.read_bytes(), wine.TARGET.shipped_program.read_bytes())
        self.assertEqual(self.installed_programs(), [("startlog", self.version)])
        icon = self.query(PRODUCTS_KEY, "/s")["ProductIcon"]
        self.assertEqual(self.unix_path(icon).read_bytes(), program.read_bytes(),
                         "the list shows the icon of the program itself")
        log_bytes = self.sign_in(program, records=1)

        # Upgrade: the later build in the same place, one Run value, the log kept.
        code, log = self.msiexec("/i", self.later)
        self.assertEqual(code, 0, log[-2000:])
        self.assertEqual(self.run_value(), (command, program))
        self.assertEqual(program.read_bytes(), self.later_program.read_bytes())
        self.assertEqual(self.installed_programs(),
                         [("startlog", fixtures.later_version(self.version))])
        self.assertEqual((program.parent / wine.LOG_NAME).read_bytes(), log_bytes)
        log_bytes = self.sign_in(program, records=2)

        # An older version over the newer one is refused, with its message.
        # (Wine logs the reason but not the text; test_package.py checks that
        # the package gives its message for that reason.)
        code, log = self.msiexec("/i", self.package)
        self.assertEqual(code, INSTALL_FAILURE, log[-2000:])
        self.assertRegex(log, r"WIX_DOWNGRADE_DETECTED = \{")
        self.assertEqual(program.read_bytes(), self.later_program.read_bytes())

        # Uninstall: program and Run value gone; the log and its folder stay.
        code, log = self.msiexec("/x", self.later)
        self.assertEqual(code, 0, log[-2000:])
        self.assertFalse(program.exists())
        self.assertEqual(self.query(RUN_KEY).get("startlog"), None)
        self.assertEqual(self.installed_programs(), [])
        self.assertEqual((program.parent / wine.LOG_NAME).read_bytes(), log_bytes)
        print(f"\n{wine.TARGET.name}: installed, signed in, upgraded to "
              f"{fixtures.later_version(self.version)}, downgrade refused, uninstalled; "
              f"the log kept its {len(log_bytes)} bytes", flush=True)


if __name__ == "__main__":
    unittest.main(verbosity=2)
