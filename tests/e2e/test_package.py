"""The installer as a file, read with msitools: a per-user x86 package that
asks for no administrator, writes only into the user's profile, runs no custom
action, refuses a downgrade with a message, shows the program's own icon in
the installed-programs list, and comes out byte for byte the same from two
builds of one commit."""
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest
import zipfile

import fixtures
import suites
from winrun import layout

setUpModule = suites.module_setup(__file__)


def table(package, name):
    """A table's rows as lists of fields (its three header lines dropped)."""
    text = subprocess.run(["msiinfo", "export", str(package), name], check=True,
                          capture_output=True, text=True).stdout
    return [line.split("\t") for line in text.splitlines()[3:]]


class PackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.package, cls.version = fixtures.released_package()
        cls.summary = subprocess.run(["msiinfo", "suminfo", str(cls.package)], check=True,
                                     capture_output=True, text=True).stdout

    def test_is_a_per_user_x86_package_that_needs_no_administrator(self):
        self.assertRegex(self.summary, r"(?m)^Template: Intel;1033$")
        # Word count bit 8: elevated privileges are not required.
        word_count = int(self.summary.split("Source: ")[1].split()[0])
        self.assertTrue(word_count & 8, self.summary)
        properties = dict(table(self.package, "Property"))
        self.assertNotIn("ALLUSERS", properties, "no per-machine install")
        self.assertEqual(properties["ProductVersion"], self.version)
        self.assertEqual(properties["ProductName"], "startlog")
        self.assertEqual(table(self.package, "CustomAction"), [])

    def test_writes_the_program_and_the_run_value_in_the_users_profile_only(self):
        directories = {row[0]: row[1:] for row in table(self.package, "Directory")}
        self.assertEqual(directories["INSTALLDIR"], ["UserProgramsFolder", "startlog"])
        self.assertEqual(directories["UserProgramsFolder"], ["LocalAppDataFolder", "Programs"])
        self.assertEqual([row[1:4] for row in table(self.package, "Registry")],
                         [["1", r"Software\Microsoft\Windows\CurrentVersion\Run", "startlog"]])
        self.assertEqual([row[2] for row in table(self.package, "File")],
                         ["startlog.exe", "historial.exe", "LEEME.txt", "Historial de Arranques.html"])

    def test_puts_two_start_menu_entries_in_the_users_own_menu(self):
        rows = {row[0]: row[1:] for row in table(self.package, "Shortcut")}
        # Directory, name, component, target, ..., icon, working folder.
        shown = {key: (row[0], row[1], row[2], row[3], row[7], row[10]) for key, row in rows.items()}
        self.assertEqual(shown, {
            "HistoryShortcut": ("ProgramMenuFolder", "Historial de arranques (startlog)", "Program",
                                "[INSTALLDIR]historial.exe", "startlog.exe", "INSTALLDIR"),
            "LogFolderShortcut": ("ProgramMenuFolder", "Registro de arranques - carpeta (startlog)",
                                  "Program", "[INSTALLDIR]", "startlog.exe", ""),
        })
        # Start's search finds them by each of these words.
        names = " ".join(row[1] for row in rows.values()).lower()
        for word in ("startlog", "historial", "registro"):
            self.assertIn(word, names)
        for key, row in rows.items():
            self.assertIn(" / ", row[5], f"{key}: a description in Spanish and English")
        # One component, kept by the Run value: the entries need no registry value.
        [component] = table(self.package, "Component")
        [run_value] = table(self.package, "Registry")
        self.assertEqual((component[0], component[5]), ("Program", run_value[0]))

    def test_holds_the_history_page_as_built_from_its_sources(self):
        with tempfile.TemporaryDirectory() as folder:
            folder = pathlib.Path(folder)
            built = folder / "built.html"
            subprocess.run([sys.executable, layout.SOURCE / "scripts" / "make-history-page.py",
                            built], check=True)
            subprocess.run(["msiextract", "-C", folder / "extracted", self.package], check=True,
                           capture_output=True)
            [installed] = (folder / "extracted").rglob("Historial de Arranques.html")
            self.assertEqual(installed.read_bytes(), built.read_bytes())
            with zipfile.ZipFile(fixtures.released_file(None, "-win32.zip")) as archive:
                [name] = [n for n in archive.namelist() if n.endswith("/Historial de Arranques.html")]
                self.assertEqual(archive.read(name), built.read_bytes())

    def test_refuses_a_downgrade_with_a_message(self):
        [(condition, message)] = table(self.package, "LaunchCondition")
        self.assertEqual(condition, "NOT WIX_DOWNGRADE_DETECTED")
        self.assertIn("A newer version of startlog is already installed", message)

    def test_the_installed_programs_list_shows_the_programs_own_icon(self):
        properties = dict(table(self.package, "Property"))
        self.assertEqual(properties["ARPPRODUCTICON"], "startlog.exe")
        icon = subprocess.run(["msiinfo", "extract", str(self.package), "Icon.startlog.exe"],
                              check=True, capture_output=True).stdout
        self.assertEqual(icon, layout.shipped().read_bytes())

    def test_two_builds_of_one_commit_are_the_same_bytes(self):
        with tempfile.TemporaryDirectory() as folder:
            folder = pathlib.Path(folder)
            # The second build's tools start over a second later: a clock that
            # runs on from the commit's time, instead of standing still at it,
            # would stamp that second into the package.
            slow = folder / "slow-tools"
            slow.mkdir()
            for tool in ("wixl", "msibuild"):
                shim = slow / tool
                shim.write_text(f'#!/bin/sh\nsleep 1.2\nexec "{shutil.which(tool)}" "$@"\n')
                shim.chmod(0o755)
            builds = [folder / "first.msi", folder / "second.msi"]
            environments = [os.environ, dict(os.environ, PATH=f"{slow}:{os.environ['PATH']}")]
            for build, environment in zip(builds, environments):
                subprocess.run([fixtures.MAKE_MSI, layout.shipped().parent, self.version, build],
                               check=True, env=environment)
            first, second = (build.read_bytes() for build in builds)
        self.assertEqual(first, second)
        self.assertEqual(first, self.package.read_bytes(), "make dist's package is this build")


if __name__ == "__main__":
    unittest.main(verbosity=2)
