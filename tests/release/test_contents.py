"""What a user reads: LEEME.txt in the archive and beside the program in the
installer's folder, Spanish first and English after, in windows-1252 with
CRLF line ends, as Notepad shows it; and the installer's one message and its
installed-programs comment, in both languages, in tables whose code page is
windows-1252, so that the accents show alike on every Windows."""
import pathlib
import subprocess
import tempfile
import unittest
import zipfile

import release

LEEME = release.SOURCE / "packaging" / "LEEME.txt"
RUN_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Run"
state = {}


def setUpModule():
    missing = release.missing_tools()
    if missing:
        raise RuntimeError(f"these tests need the Debian packages {' '.join(missing)}: apt-get install them")
    state["temporary"] = tempfile.TemporaryDirectory(prefix="startlog-contents-")
    root = pathlib.Path(state["temporary"].name)
    repository = release.snapshot(root / "repository")
    programs = release.build_programs(repository)
    release.make_dist(repository, root / "dist")
    facts = release.facts(repository)
    state.update(dist=root / "dist", folder=facts["folder"], programs=programs,
                 names=facts["programs"].split(),
                 archive=root / "dist" / facts["archive"], installer=root / "dist" / facts["installer"])


def tearDownModule():
    if "temporary" in state:
        state["temporary"].cleanup()


def table(name):
    """A table's rows, as msiinfo exports them (its three header lines dropped)."""
    text = subprocess.run(["msiinfo", "export", state["installer"], name], check=True,
                          capture_output=True, text=True).stdout
    return [line.split("\t") for line in text.splitlines()[3:]]


class ReadmeTest(unittest.TestCase):
    def setUp(self):
        self.data = LEEME.read_bytes()
        self.text = self.data.decode("cp1252")

    def test_is_windows_1252_with_crlf_line_ends_and_under_100_lines(self):
        self.assertNotIn(b"\r\r", self.data)
        self.assertEqual(self.data.count(b"\n"), self.data.count(b"\r\n"), "a line end without CR")
        self.assertTrue(self.data.endswith(b"\r\n"))
        self.assertLess(self.data.count(b"\r\n"), 100)
        # Bytes that windows-1252 leaves unassigned would show as boxes.
        for byte in (0x81, 0x8D, 0x8F, 0x90, 0x9D):
            self.assertNotIn(bytes([byte]), self.data)
        self.assertIn("Qué", self.text, "the accents are windows-1252")

    def test_git_keeps_its_bytes(self):
        attributes = subprocess.run(["git", "-C", release.SOURCE, "check-attr", "text", "--",
                                     "packaging/LEEME.txt"], check=True, capture_output=True,
                                    text=True).stdout
        self.assertTrue(attributes.strip().endswith("text: unset"), attributes)

    def test_says_it_in_spanish_first_and_then_in_english(self):
        spanish = ["Qué hace", "Dónde está el registro", "El historial", "Ejecutarlo al iniciar sesión",
                   "Varios equipos", "Desinstalar"]
        english = ["What it does", "Where the log is", "The history", "Running it at sign-in",
                   "Several machines", "Uninstalling"]
        positions = [self.text.index(heading) for heading in spanish + english]
        self.assertEqual(positions, sorted(positions))

    def test_tells_where_the_log_is_and_how_to_start_stop_and_remove_it(self):
        for language, folder in (("Spanish", "<carpeta>"), ("English", "<folder>")):
            with self.subTest(language):
                half = self.text.split("READ ME")[0 if language == "Spanish" else 1]
                self.assertIn(r"%LOCALAPPDATA%\Programs\startlog\Registro de Arranques.txt", half)
                self.assertIn(f'reg add {RUN_KEY} /v startlog /d "{folder}\\startlog.exe"', half)
                self.assertIn(f"reg delete {RUN_KEY} /v startlog /f", half)
                self.assertIn("shell:startup", half)
                self.assertIn("Historial de Arranques.html", half)
                self.assertIn("historial.exe", half)
                self.assertIn('"Historial de arranques (startlog)"', half)
                self.assertIn(r"%LOCALAPPDATA%\Programs", half)
                # Each machine's folder on a shared folder, as many-machines.md has it.
                self.assertIn("\\\\servidor\\registros\\PC01\\", half)


class ArchiveTest(unittest.TestCase):
    def test_holds_both_programs_the_readme_the_licence_and_the_history_page(self):
        folder = state["folder"]
        with zipfile.ZipFile(state["archive"]) as archive:
            self.assertEqual(archive.namelist(),
                             [f"{folder}/Historial de Arranques.html", f"{folder}/LEEME.txt",
                              f"{folder}/LICENSE", f"{folder}/historial.exe", f"{folder}/startlog.exe"])
            self.assertEqual(archive.read(f"{folder}/LEEME.txt"), LEEME.read_bytes())
            for name in state["names"]:
                with self.subTest(name):
                    self.assertEqual(archive.read(f"{folder}/{name}"), (state["programs"] / name).read_bytes())


class InstallerTest(unittest.TestCase):
    def test_puts_both_programs_and_the_readme_in_one_folder(self):
        files = {row[0]: row for row in table("File")}
        self.assertEqual(sorted(files), ["History", "LEEME.txt", "historial.exe", "startlog.exe"])
        self.assertEqual(files["LEEME.txt"][1:4], ["Program", "LEEME.txt", str(len(LEEME.read_bytes()))])
        for name in state["names"]:
            with self.subTest(name):
                self.assertEqual(files[name][1:4],
                                 ["Program", name, str((state["programs"] / name).stat().st_size)])

    def test_its_tables_are_in_windows_1252(self):
        text = subprocess.run(["msiinfo", "export", state["installer"], "_ForceCodepage"], check=True,
                              capture_output=True, text=True).stdout
        # msiinfo ends this one with a NUL.
        self.assertEqual(text.replace("\0", "").split(), ["1252", "_ForceCodepage"])
        data = state["installer"].read_bytes()
        self.assertIn("versión más reciente".encode("cp1252"), data)

    def test_refuses_a_downgrade_in_spanish_and_in_english(self):
        [(condition, message)] = table("LaunchCondition")
        self.assertEqual(condition, "NOT WIX_DOWNGRADE_DETECTED")
        self.assertIn("Ya hay instalada una versión más reciente de startlog", message)
        self.assertIn("A newer version of startlog is already installed.", message)
        self.assertLess(message.index("Ya hay"), message.index("A newer"))
        self.assertLessEqual(len(message), 255, "the column holds 255 characters")

    def test_its_installed_programs_comment_says_what_it_does_and_where_the_log_is(self):
        comment = dict(table("Property"))["ARPCOMMENTS"]
        self.assertIn("Anota la fecha y la hora", comment)
        self.assertIn("Records the date and time", comment)
        self.assertEqual(comment.count(r"Registro de Arranques.txt"), 2)
        self.assertEqual(comment.count(r"%LOCALAPPDATA%\Programs\startlog"), 2)


if __name__ == "__main__":
    unittest.main(verbosity=2)
