"""What a user reads: LEEME.txt in the archive and beside the program in the
installers' folders, Spanish first and English after, in UTF-8 with its
byte-order mark and CRLF line ends, which Notepad reads right on every Windows
in any language; and each installer's messages, its installed-programs
comment and its description, in both languages and true
to what it does (the per-user one records its user's sign-ins, the
per-machine one every start and everyone's sign-ins), in tables and a
summary whose code page is windows-1252, so that the accents show alike on
every Windows."""
import pathlib
import subprocess
import tempfile
import unittest
import zipfile

import release

LEEME = release.SOURCE / "packaging" / "LEEME.txt"
RUN_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Run"
BOM = b"\xef\xbb\xbf"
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
                 archive=root / "dist" / facts["archive"], installer=root / "dist" / facts["installer"],
                 installers={kind: root / "dist" / name
                             for kind, name in zip(facts["installer_kinds"].split(), facts["installers"].split())})


def tearDownModule():
    if "temporary" in state:
        state["temporary"].cleanup()


def table(name, installer=None):
    """A table's rows, as msiinfo exports them (its three header lines
    dropped), of an installer (by default the per-user one)."""
    text = subprocess.run(["msiinfo", "export", installer or state["installer"], name], check=True,
                          capture_output=True, text=True).stdout
    return [line.split("\t") for line in text.splitlines()[3:]]


def description(installer):
    """The description in an installer's summary, read in its code page."""
    said = subprocess.run(["msiinfo", "suminfo", installer], check=True, capture_output=True).stdout
    return said.decode("cp1252").split("\nSubject: ", 1)[1].split("\n", 1)[0]


class ReadmeTest(unittest.TestCase):
    """The readme as the archive ships it."""

    def setUp(self):
        with zipfile.ZipFile(state["archive"]) as archive:
            self.data = archive.read(f"{state['folder']}/LEEME.txt")
        self.text = self.data.removeprefix(BOM).decode("utf-8", errors="replace")

    def test_is_utf_8_with_its_mark_and_crlf_line_ends_and_under_100_lines(self):
        # Without the mark Notepad guesses, and guesses the ANSI code page on
        # some Windows: the accents would then show wrong.
        self.assertEqual(self.data[:3], BOM)
        self.assertFalse(self.text.startswith("\ufeff"), "the mark twice")
        self.assertNotIn("\ufffd", self.text, "bytes that are not UTF-8")
        self.assertEqual(self.data.count(b"\n"), self.data.count(b"\r\n"), "a line end without CR")
        self.assertEqual(self.data.count(b"\r"), self.data.count(b"\r\n"), "a CR without LF")
        self.assertTrue(self.data.endswith(b"\r\n"))
        self.assertLess(self.data.count(b"\r\n"), 100)

    def test_its_accents_read_as_written(self):
        # Read in another encoding, or encoded twice over, these would not be found.
        for word in ("LÉAME", "Qué hace", "añade", "Dónde está", "Símbolo del sistema", "<versión>"):
            with self.subTest(word):
                self.assertIn(word, self.text)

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
                self.assertIn(f'reg add {RUN_KEY} /v startlog /t REG_SZ /d "\\"{folder}\\startlog.exe\\"" /f', half)
                self.assertIn(f"reg delete {RUN_KEY} /v startlog /f", half)
                self.assertIn("shell:startup", half)
                self.assertIn("Historial de Arranques.html", half)
                self.assertIn("historial.exe", half)
                self.assertIn('"Historial de Arranques (startlog)"', half)
                self.assertIn(r"%LOCALAPPDATA%\Programs", half)
                # Each machine's folder on a shared folder, where the copy that
                # keeps its history puts it, as many-machines.md has it.
                self.assertIn("\\\\servidor\\Registros\\PC01\\ with copiar-registro.exe"
                              if language == "English" else
                              "\\\\servidor\\Registros\\PC01\\ con copiar-registro.exe", half)


class ArchiveTest(unittest.TestCase):
    def test_holds_the_programs_the_readme_the_licence_and_the_history_page(self):
        folder = state["folder"]
        with zipfile.ZipFile(state["archive"]) as archive:
            self.assertEqual(archive.namelist(),
                             [f"{folder}/Historial de Arranques.html", f"{folder}/LEEME.txt",
                              f"{folder}/LICENSE", f"{folder}/copiar-registro.exe", f"{folder}/historial.exe",
                              f"{folder}/startlog.exe"])
            self.assertEqual(archive.read(f"{folder}/LEEME.txt"), LEEME.read_bytes())
            for name in state["names"]:
                with self.subTest(name):
                    self.assertEqual(archive.read(f"{folder}/{name}"), (state["programs"] / name).read_bytes())


class InstallerTest(unittest.TestCase):
    def test_puts_the_programs_and_the_readme_in_one_folder(self):
        # Each package's own files beside them: for the whole machine, the
        # task's definitions and the program that copies the log to a share.
        extra = {"per-user": {}, "per-machine": {"CopiarRegistro": "copiar-registro.exe"}}
        definitions = {"per-user": [], "per-machine": ["TaskDefinition32", "TaskDefinition64"]}
        for kind, installer in state["installers"].items():
            with self.subTest(kind):
                files = {row[0]: row for row in table("File", installer)}
                self.assertEqual(sorted(files), sorted(["History", "LEEME.txt", "historial.exe", "startlog.exe",
                                                        *extra[kind], *definitions[kind]]))
                self.assertEqual(files["LEEME.txt"][1:4], ["Program", "LEEME.txt", str(len(LEEME.read_bytes()))])
                ids = {"startlog.exe": "startlog.exe", "historial.exe": "historial.exe",
                       **{name: key for key, name in extra[kind].items()}}
                for name in state["names"]:
                    if name not in ids:
                        continue
                    self.assertEqual(files[ids[name]][1:4],
                                     ["Program", name, str((state["programs"] / name).stat().st_size)])
                self.assertEqual(sorted(ids), sorted(name for name in state["names"] if name in ids))

    def test_its_tables_are_in_windows_1252(self):
        for kind, installer in state["installers"].items():
            with self.subTest(kind):
                text = subprocess.run(["msiinfo", "export", installer, "_ForceCodepage"], check=True,
                                      capture_output=True, text=True).stdout
                # msiinfo ends this one with a NUL.
                self.assertEqual(text.replace("\0", "").split(), ["1252", "_ForceCodepage"])
                data = installer.read_bytes()
                self.assertIn("versión más reciente".encode("cp1252"), data)
                # The summary's description too, in the summary's own code page.
                self.assertIn("sesión".encode("cp1252"), data)
                self.assertNotIn("sesión".encode("utf-8"), data)

    def test_refuses_a_downgrade_in_spanish_and_in_english(self):
        for kind, installer in state["installers"].items():
            with self.subTest(kind):
                message = dict(table("LaunchCondition", installer))["NOT WIX_DOWNGRADE_DETECTED"]
                self.assertIn("Ya hay instalada una versión más reciente de startlog", message)
                self.assertIn("A newer version of startlog is already installed.", message)
                self.assertLess(message.index("Ya hay"), message.index("A newer"))
                self.assertLessEqual(len(message), 255, "the column holds 255 characters")

    def test_the_per_machine_one_refuses_a_per_user_install_in_spanish_and_in_english(self):
        message = dict(table("LaunchCondition", state["installers"]["per-machine"]))["ALLUSERS = 1"]
        self.assertLess(message.index("para todo el equipo"), message.index("for the whole machine"))
        self.assertLessEqual(len(message), 255, "the column holds 255 characters")

    def test_its_installed_programs_comment_says_what_it_does_and_where_the_log_is(self):
        comment = dict(table("Property"))["ARPCOMMENTS"]
        self.assertIn("Anota la fecha y la hora", comment)
        self.assertIn("Records the date and time", comment)
        self.assertEqual(comment.count(r"Registro de Arranques.txt"), 2)
        self.assertEqual(comment.count(r"%LOCALAPPDATA%\Programs\startlog"), 2)

    # Each package's words, Spanish then English, in its comment and its
    # description: what it records, and, in the comment, where and for whom.
    WORDS = {
        "per-user": {where: [("inicio de sesión del usuario que lo instaló", "sign-in of the user who installed it")]
                     for where in ("ARPCOMMENTS", "description")},
        "per-machine": {
            "ARPCOMMENTS": [("cada arranque del equipo", "every start of the machine"),
                            ("cada inicio de sesión de cualquier usuario", "every sign-in of anyone"),
                            ("Registro de Arranques.txt, junto al programa en Archivos de programa",
                             "Registro de Arranques.txt, beside the program in Program Files"),
                            ("todos los usuarios pueden leerlo", "readable by all users"),
                            ("solo SYSTEM y los administradores pueden escribir", "writable only by SYSTEM and "
                                                                                 "administrators")],
            "description": [("cada arranque del equipo", "every start of the machine"),
                            ("cada inicio de sesión de cualquier usuario", "every sign-in of anyone")]},
    }
    # Words that would not be true of the per-user one: its user's sign-ins are all it sees.
    NOT_PER_USER = ("arranque del equipo", "every start", "cualquier", "anyone")

    def test_each_says_what_it_records_in_both_languages(self):
        for kind, installer in state["installers"].items():
            said = {"ARPCOMMENTS": dict(table("Property", installer))["ARPCOMMENTS"],
                    "description": description(installer)}
            for where, pairs in self.WORDS[kind].items():
                for spanish, english in pairs:
                    with self.subTest(f"{kind} {where}: {english}"):
                        text = said[where]
                        self.assertIn(spanish, text)
                        self.assertIn(english, text)
                        self.assertLess(text.index(spanish), text.index(" / "))
                        self.assertGreater(text.index(english), text.index(" / "))
            if kind == "per-user":
                for where, text in said.items():
                    for words in self.NOT_PER_USER:
                        self.assertNotIn(words, text, f"{kind} {where}")


if __name__ == "__main__":
    unittest.main(verbosity=2)
