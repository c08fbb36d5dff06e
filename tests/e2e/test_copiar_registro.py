"""copiar-registro.exe under Wine: the log beside it copied into the
machine's folder of a shared folder, which only grows; whatever the share's
copy held that the local log does not begin with is first kept beside it.
Wine here cannot serve a UNC share, so a folder of this machine on drive Z:
stands for \\\\servidor\\Registros; the program puts a drive's path in its
\\\\?\\ form as it puts a share's in its \\\\?\\UNC\\ one, which the unit tests
check. The machine's folder is named as Wine names the computer.

Wine opens a file for the right to add to it as Unix opens one for writing,
and has no rights of its own as root, so a log the computer account may only
add to, and the exit code of a log that could not be replaced
(SERVER_LOG_NOT_WRITTEN), are left to the unit tests; here a folder that
takes no new file stands for one without the right to create files. Also,
both builds' files: a GUI program that imports KERNEL32 alone."""
import pathlib
import re
import shutil
import subprocess
import tempfile
import unittest

import facts
import suites
from winrun import layout, log, wine

setUpModule = suites.module_setup(__file__)

PROGRAM = "copiar-registro"
# The exit codes, as copiar-registro/log_copy.h names them.
COPIED, WRONG_ARGUMENTS, LOCAL_LOG_UNREADABLE = 0, 1, 2
SERVER_UNREACHABLE, KEPT_COPY_NOT_WRITTEN = 4, 5


def records(first, count):
    """`count` records a day apart from 01/01/2020 plus `first` days."""
    return b"".join(log.text(1 + i % 28, 1 + i // 28 % 12, 2020 + i // 336, 8, i % 60, 0) + b"\r\n"
                    for i in range(first, first + count))


def kept_name(record):
    """The kept copy's name for its last record's text."""
    day, month, year, hour, minute, second = log.TEXT.fullmatch(record).groups()
    stamp = f"{year.decode()}-{month.decode()}-{day.decode()} {hour.decode()}.{minute.decode()}.{second.decode()}"
    return facts.KEPT_LOG_PREFIX + stamp + facts.KEPT_LOG_SUFFIX


# Over a piece (64 KiB) each, so that every copy goes piece by piece.
YEARS = records(0, 6000)
SINCE = records(6000, 40)
RESET = records(7000, 3)
ELSEWHERE = records(100, 6000)


class CopyTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.prefix = wine.target().prefix()
        wine.keep_server(cls.prefix)
        cls.computer = wine.run(cls.prefix, wine.target().programs.computer_name).expect(0).output.strip()

    def setUp(self):
        self.root = pathlib.Path(tempfile.mkdtemp(prefix="startlog-copy-"))
        self.addCleanup(shutil.rmtree, self.root, ignore_errors=True)
        program = self.root / "Program Files" / "startlog"
        program.mkdir(parents=True)
        self.exe = program / f"{PROGRAM}.exe"
        shutil.copy(getattr(wine.target().programs, PROGRAM), self.exe)
        self.local = program / log.NAME
        self.share = self.root / "Registros"
        self.folder = self.share / self.computer
        self.folder.mkdir(parents=True)
        self.server = self.folder / log.NAME

    def copy(self, code, *args):
        """Runs the program, by default with the share, from another folder."""
        args = args or (wine.windows_path(self.share),)
        return wine.run(self.prefix, self.exe, args, cwd=self.root).expect(code)

    def folder_files(self):
        return {path.name: path.read_bytes() for path in self.folder.iterdir()}

    def assert_kept_somewhere(self, earlier):
        self.assertTrue(any(data.startswith(earlier) for data in self.folder_files().values()),
                        "every byte of the share's earlier copy in a file of the folder")

    def test_the_shares_copy_only_grows_and_what_it_held_is_kept(self):
        cases = [
            # name, the share's copy (None: none yet), the local log, the kept copy's last record
            ("no copy yet", None, YEARS, None),
            ("a grown log", YEARS, YEARS + SINCE, None),
            ("the same log", YEARS, YEARS, None),
            ("a reset log", YEARS, RESET, YEARS[-27:-2]),
            ("another machine's log", YEARS, ELSEWHERE, YEARS[-27:-2]),
            ("a longer copy on the share", YEARS + SINCE, YEARS, SINCE[-27:-2]),
        ]
        for name, server, local, last in cases:
            with self.subTest(name):
                for path in self.folder.iterdir():
                    path.unlink()
                self.local.write_bytes(local)
                if server is not None:
                    self.server.write_bytes(server)
                    before = self.server.stat()
                self.copy(COPIED)
                self.assertEqual(self.server.read_bytes(), local)
                self.assertEqual(self.local.read_bytes(), local, "the local log untouched")
                files = self.folder_files()
                if last is None:
                    self.assertEqual(list(files), [log.NAME])
                else:
                    self.assertEqual(files, {log.NAME: local, kept_name(last): server})
                if server is not None:
                    self.assert_kept_somewhere(server)
                    self.assertEqual(self.server.stat().st_ino, before.st_ino, "never replaced by another file")
                if server == local:
                    self.assertEqual(self.server.stat().st_mtime_ns, before.st_mtime_ns, "nothing written")

    def test_a_kept_name_taken_moves_on_to_the_next_number(self):
        self.local.write_bytes(RESET)
        self.server.write_bytes(YEARS)
        taken = self.folder / kept_name(YEARS[-27:-2])
        taken.write_bytes(b"someone else's")
        self.copy(COPIED)
        second = re.sub(r"\.txt$", " (2).txt", taken.name)
        self.assertEqual(self.folder_files(), {log.NAME: RESET, taken.name: b"someone else's", second: YEARS})

    def test_a_copy_without_a_record_is_kept_under_the_moment_it_was_set_aside(self):
        junk = bytes(range(256)) * 300
        self.local.write_bytes(RESET)
        self.server.write_bytes(junk)
        self.copy(COPIED)
        [kept] = [name for name in self.folder_files() if name != log.NAME]
        self.assertRegex(kept, re.escape(facts.KEPT_LOG_PREFIX) + r"\d{4}-\d\d-\d\d \d\d\.\d\d\.\d\d" +
                         re.escape(facts.KEPT_LOG_SUFFIX))
        self.assertEqual((self.folder / kept).read_bytes(), junk)

    def test_each_failure_has_its_exit_code_and_the_shares_copy_stays_whole(self):
        share = wine.windows_path(self.share)
        cases = [
            ("no argument", [], True, WRONG_ARGUMENTS),
            ("two arguments", [share, share], True, WRONG_ARGUMENTS),
            ("a relative folder", ["Registros"], True, WRONG_ARGUMENTS),
            ("no local log", [share], False, LOCAL_LOG_UNREADABLE),
            ("no machine's folder", [wine.windows_path(self.root / "elsewhere")], True, SERVER_UNREACHABLE),
        ]
        for name, args, local, code in cases:
            with self.subTest(name):
                self.server.write_bytes(YEARS)
                if local:
                    self.local.write_bytes(RESET)
                else:
                    self.local.unlink(missing_ok=True)
                wine.run(self.prefix, self.exe, args, cwd=self.root).expect(code)
                self.assertEqual(self.folder_files(), {log.NAME: YEARS})

    def chattr(self, flag, path):
        """Sets a file's attribute for this test, or skips it where the file
        system has none. As root, modes stop no write; these flags do."""
        if subprocess.run(["chattr", f"+{flag}", str(path)], capture_output=True).returncode:
            self.skipTest(f"this file system refuses chattr +{flag}")
        self.addCleanup(subprocess.run, ["chattr", f"-{flag}", str(path)])

    def test_a_folder_that_takes_no_new_file_keeps_the_shares_copy_as_it_was(self):
        self.local.write_bytes(RESET)
        self.server.write_bytes(YEARS)
        self.chattr("i", self.folder)
        self.copy(KEPT_COPY_NOT_WRITTEN)
        self.assertEqual(self.folder_files(), {log.NAME: YEARS})


# What would delete or rename a file: the share's copy is kept by writing
# it anew, so that the computer account needs no right to delete.
DELETES_OR_RENAMES = {"DeleteFileW", "DeleteFileA", "MoveFileW", "MoveFileA", "MoveFileExW",
                      "MoveFileExA", "ReplaceFileW", "ReplaceFileA", "SetFileInformationByHandle"}


def called_imports(objdump, program):
    """The imports of `program` and whether its code refers to each: the
    platform files it shares with the other programs bring imports along
    that the linker keeps though no code of this program calls them."""
    headers = subprocess.run([objdump, "-p", str(program)], check=True, capture_output=True, text=True).stdout
    base = int(re.search(r"ImageBase\s+([0-9a-f]+)", headers)[1], 16)
    table = int(re.search(r"Entry c ([0-9a-f]+) [0-9a-f]+ Import Address Table", headers)[1], 16)
    width = 4 if "(PE32)" in headers else 8
    names = re.findall(r"^\s+[0-9a-f]+\s+\d+\s+(\w+)$", headers.split("vma:  Hint/Ord")[1], re.M)
    code = subprocess.run([objdump, "-d", str(program)], check=True, capture_output=True, text=True).stdout
    return {name: re.search(rf"\b0x{base + table + width * i:x}\b", code) is not None
            for i, name in enumerate(names)}


class FilesTest(unittest.TestCase):
    """Both builds: a GUI program that imports KERNEL32 alone, and calls
    nothing that deletes or renames a file."""

    def setUp(self):
        if wine.target().name != "win64":
            self.skipTest("both builds' files are read once, on win64, with this machine's binutils")

    def test_both_builds_are_gui_programs_that_import_kernel32_alone(self):
        for preset, objdump in (("win32", "i686-w64-mingw32-objdump"), ("win64", "x86_64-w64-mingw32-objdump")):
            program = getattr(layout.programs(preset), PROGRAM)
            if not program.exists():
                self.skipTest(f"{program}: built by cmake --build --preset {preset}")
            with self.subTest(preset):
                headers = subprocess.run([objdump, "-p", str(program)], check=True, capture_output=True,
                                         text=True).stdout
                self.assertIn("(Windows GUI)", headers)
                self.assertEqual(re.findall(r"DLL Name: (\S+)", headers), ["KERNEL32.dll"])
                imports = called_imports(objdump, program)
                self.assertTrue(imports["CreateFileW"] and imports["WriteFile"], "the calls are found")
                self.assertEqual({name for name, called in imports.items() if called} & DELETES_OR_RENAMES, set())


if __name__ == "__main__":
    unittest.main()
