"""The per-user installer, unsigned and signed, through its whole life under
Wine's msiexec: install (the program, its readme and the history page, the Run
value, two Start-menu entries), sign-in, upgrade to a later version, a refused
downgrade, uninstall. The log beside the program outlives all of it, byte for
byte.

The installer holds the PE32. Where the target runs it (win32), each sign-in
runs the command of the Run value for real and adds a record; under wine64
the sign-ins are skipped, and the log the user already had (put there as a
fixture) must come through the same upgrade and uninstall untouched."""
import pathlib
import re
import shutil
import tempfile
import unittest

import fixtures
import page_blocks
import suites
from winrun import historial, log, wine

setUpModule = suites.module_setup(__file__)

RUN_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Run"
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall"
PRODUCTS_KEY = r"HKCU\Software\Microsoft\Installer\Products"
# ERROR_INSTALL_FAILURE (1603), of which an exit status here keeps the low byte.
INSTALL_FAILURE = 1603 % 256
# A log from earlier sign-ins, with a last line cut short by a full disk.
EARLIER_LOG = b"01/12/2026 a las 08:00:00\r\n02/12/2026 a las 07:59:58\r\n03/12/2026"
BESIDE_THE_PROGRAM = ["Historial de Arranques.html", "LEEME.txt", "historial.exe", "startlog.exe"]
# The Start-menu entries, and what each one's target ends with.
HISTORY_ENTRY = "Historial de Arranques (startlog).lnk"
MENU_ENTRIES = {HISTORY_ENTRY: "\\Programs\\startlog\\historial.exe",
                "Registro de Arranques - carpeta (startlog).lnk": "\\Programs\\startlog\\"}
# A shortcut's flags that say which of its strings follow its target, in the
# order they come, and the one that says they are UTF-16.
SHORTCUT_STRINGS = ((0x04, "name"), (0x08, "relative path"), (0x10, "working folder"),
                    (0x20, "arguments"), (0x40, "icon"))
HAS_TARGET_ID_LIST, HAS_LINK_INFO, IS_UNICODE = 0x01, 0x02, 0x80


def msiexec(prefix, work, action, package, *properties):
    """Runs msiexec quietly on a package (a file, or an installed product's
    code), with PROPERTY=value settings; gives the Run, with msiexec's own log,
    written into the folder `work`, as its output."""
    msi_log = work / "msiexec.log"
    msi_log.unlink(missing_ok=True)
    target = package if isinstance(package, str) else wine.windows_path(package)
    run = wine.run(prefix, "msiexec", [action, target, *properties, "/qn", "/l*v",
                                       wine.windows_path(msi_log)])
    text = msi_log.read_text(errors="replace") if msi_log.exists() else ""
    return wine.Run(run.command, run.code, run.output + text)


def listed_products(prefix):
    """Wine's installed-programs list: the product code and name of each
    product, per user or per machine."""
    text = wine.run(prefix, "uninstaller", ["--list"]).expect(0).output
    return re.findall(r"^(\{[0-9A-F-]+\})\|\|\|(.*)$", text, re.M)


def unix_path(prefix, path):
    """Where a Windows path of the prefix lies here."""
    drive, rest = path[0].lower(), path[2:].replace("\\", "/").lstrip("/")
    return (prefix / f"drive_{drive}" if drive != "z" else pathlib.Path("/")) / rest


def mentions(shortcut, text):
    """Whether a shortcut's bytes name `text`, in the ANSI or the wide form."""
    return text.encode("latin-1") in shortcut or text.encode("utf-16-le") in shortcut


def shortcut_strings(data):
    """The strings a shortcut (.lnk) carries after its target, by what they are."""
    flags = int.from_bytes(data[0x14:0x18], "little")
    at = 0x4C
    if flags & HAS_TARGET_ID_LIST:
        at += 2 + int.from_bytes(data[at:at + 2], "little")
    if flags & HAS_LINK_INFO:
        at += int.from_bytes(data[at:at + 4], "little")
    width = 2 if flags & IS_UNICODE else 1
    strings = {}
    for flag, what in SHORTCUT_STRINGS:
        if flags & flag:
            length = int.from_bytes(data[at:at + 2], "little") * width
            text = data[at + 2:at + 2 + length]
            # Wine counts the closing NUL in the length.
            strings[what] = text.decode("utf-16-le" if width == 2 else "latin-1").rstrip("\0")
            at += 2 + length
    return strings


class InstallerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.prefix = wine.target().prefix("installer")
        cls.later, cls.later_program = fixtures.later_package()

    # Whether the last test's cleanup ran whole, so that nothing has run in
    # the prefix since it left no startlog installed.
    left_clean = False

    def setUp(self):
        self.work = pathlib.Path(tempfile.mkdtemp(prefix="startlog-msi-"))
        self.addCleanup(shutil.rmtree, self.work, ignore_errors=True)
        # Whatever an earlier run left installed goes, now and at the end, and
        # so does the log it left behind. Straight after a cleanup that ran
        # whole there is none: a look at the list costs a program's start.
        if not type(self).left_clean:
            self.uninstall_every_startlog()
        type(self).left_clean = False
        self.addCleanup(self.uninstall_every_startlog, at_the_end=True)
        for folder in self.prefix.glob("drive_c/users/*/AppData/Local/Programs/startlog"):
            shutil.rmtree(folder)

    def uninstall_every_startlog(self, at_the_end=False):
        """Uninstalls, by product code, each startlog the list shows: most
        often none, which costs one look at the list."""
        for code, _ in self.listed_products():
            self.msiexec("/x", code).expect(0)
        type(self).left_clean = at_the_end

    def msiexec(self, action, package):
        return msiexec(self.prefix, self.work, action, package)

    def query(self, key, *options):
        return wine.registry_values(self.prefix, key, *options)

    def unix_path(self, path):
        return unix_path(self.prefix, path)

    def listed_products(self):
        """The product code and name of each per-user startlog in the list."""
        return [(code, name) for code, name in listed_products(self.prefix) if name == "startlog"]

    def installed_programs(self):
        """Name and version of each startlog in the installed-programs list."""
        return [(name, self.query(rf"{UNINSTALL_KEY}\{code}", "/reg:32").get("DisplayVersion"))
                for code, name in self.listed_products()]

    def run_value(self):
        """The one Run value the installer set, and the program it starts."""
        values = self.query(RUN_KEY)
        self.assertEqual(list(values), ["startlog"], values)
        command = values["startlog"]
        self.assertRegex(command, r'^"[A-Z]:\\users\\[^\\]+\\AppData\\Local\\Programs\\startlog'
                                  r'\\startlog\.exe"$')
        return command, self.unix_path(command.strip('"'))

    def sign_in(self, log_file):
        """Starts what the Run key says, as a sign-in does, where the target
        runs the installed PE32: one more record in the log. Gives the log's
        bytes, signed in or not."""
        before = log_file.read_bytes()
        with self.subTest("a sign-in starts the installed program"):
            if wine.target().name != "win32":
                self.skipTest(f"{wine.target().name} cannot run the installed PE32")
            said = wine.run(self.prefix, wine.target().programs.sign_in).expect(0).output
            self.assertRegex(said, r"startlog: .* -> exit 0")
            after = log_file.read_bytes()
            self.assertTrue(after.startswith(before), "the log's earlier bytes changed")
            self.assertEqual(len(log.records(after[len(before):]) or []), 1, after)
        return log_file.read_bytes()

    def open_history_from_the_menu(self, log_file):
        """Opens the Start-menu entry, as a click does, where the target runs
        the installed PE32: historial.exe asks Windows to open the page, and
        the page carries the log, which stays as it was."""
        with self.subTest("the Start-menu entry opens the history page with the log in it"):
            if wine.target().name != "win32":
                self.skipTest(f"{wine.target().name} cannot run the installed PE32")
            before = log_file.read_bytes()
            record = self.work / "opened.txt"
            historial.register_stand_in(self.prefix, record)
            [entry] = self.prefix.glob(f"drive_c/users/*/AppData/Roaming/Microsoft/Windows/Start Menu/"
                                       f"Programs/{HISTORY_ENTRY}")
            # start.exe opens a shortcut as the shell does: its target, in its working folder.
            wine.run(self.prefix, "start", ["/wait", "/unix", str(entry)]).expect(0)
            asked, page = historial.opened_page(self.prefix, record)
            self.assertRegex(historial.asked_name(asked), historial.PAGE_NAME)
            [(state, carried, name)] = page_blocks.carried(page.read_bytes())
            self.assertEqual((state, carried), ("whole", before))
            self.assertTrue(name.lower().endswith(b"\\programs\\startlog\\" + log.NAME.lower().encode()), name)
            self.assertEqual(log_file.read_bytes(), before)

    @staticmethod
    def entries_copied_home():
        """This installer's Start-menu entries among those Wine has copied
        into the menus of this machine's home folder."""
        menu = pathlib.Path.home() / ".local" / "share" / "applications" / "wine" / "Programs"
        return sorted({path.stem for path in menu.glob("*.desktop")} & {pathlib.Path(name).stem for name in MENU_ENTRIES})

    def menu_entries(self):
        """The shortcuts in the user's Start menu, by file name, as bytes."""
        [menu] = self.prefix.glob("drive_c/users/*/AppData/Roaming/Microsoft/Windows/Start Menu/"
                                  "Programs")
        return {path.name: path.read_bytes() for path in menu.glob("*.lnk")}

    def test_the_unsigned_release(self):
        self.life_cycle(fixtures.releases()["unsigned"])

    def test_the_signed_release(self):
        self.life_cycle(fixtures.releases()["signed"])

    def life_cycle(self, release):
        package, version = fixtures.released_package(release)
        # Install: the program in the user's own programs folder, its Run value,
        # and an entry in the installed-programs list with the program's icon.
        self.msiexec("/i", package).expect(0)
        command, program = self.run_value()
        self.assertEqual(program.read_bytes(), fixtures.released_program(release))
        self.assertEqual((program.parent / "historial.exe").read_bytes(),
                         fixtures.released_program(release, "historial.exe"))
        self.assertEqual(sorted(p.name for p in program.parent.iterdir()), BESIDE_THE_PROGRAM)
        entries = self.menu_entries()
        self.assertEqual(sorted(entries), sorted(MENU_ENTRIES))
        for name, target in MENU_ENTRIES.items():
            self.assertTrue(mentions(entries[name], target), f"{name} does not lead to {target}")
        self.assertEqual(self.entries_copied_home(), [], "Wine's copies of the entries stay out of the home folder")
        folder = command.strip('"').rsplit("\\", 1)[0]
        self.assertEqual(shortcut_strings(entries[HISTORY_ENTRY]).get("working folder", "").rstrip("\\").lower(),
                         folder.lower(), "historial.exe starts in the install folder")
        self.assertEqual(self.installed_programs(), [("startlog", version)])
        icon = self.query(PRODUCTS_KEY, "/s")["ProductIcon"]
        self.assertEqual(self.unix_path(icon).read_bytes(), program.read_bytes(),
                         "the list shows the icon of the program itself")
        log_file = program.parent / log.NAME
        log_file.write_bytes(EARLIER_LOG)
        log_bytes = self.sign_in(log_file)
        self.open_history_from_the_menu(log_file)

        # Upgrade: the later build in the same place, one Run value, the log kept.
        self.msiexec("/i", self.later).expect(0)
        self.assertEqual(self.run_value(), (command, program))
        self.assertEqual(program.read_bytes(), self.later_program.read_bytes())
        self.assertEqual(self.installed_programs(),
                         [("startlog", fixtures.later_version(version))])
        self.assertEqual(log_file.read_bytes(), log_bytes)
        log_bytes = self.sign_in(log_file)

        # An older version over the newer one is refused, with its message.
        # (Wine logs the reason but not the text; test_package.py checks that
        # the package gives its message for that reason.)
        refused = self.msiexec("/i", package).expect(INSTALL_FAILURE)
        self.assertRegex(refused.output, r"WIX_DOWNGRADE_DETECTED = \{")
        self.assertEqual(program.read_bytes(), self.later_program.read_bytes())

        # Uninstall: program, readme, page, Run value and Start-menu entries
        # gone; the log and its folder stay.
        self.msiexec("/x", self.later).expect(0)
        self.assertEqual([p.name for p in program.parent.iterdir()], [log.NAME])
        self.assertEqual(self.query(RUN_KEY).get("startlog"), None)
        self.assertEqual(self.menu_entries(), {})
        self.assertEqual(self.installed_programs(), [])
        self.assertEqual(log_file.read_bytes(), log_bytes)
        print(f"\n{wine.target().name}, {release.name}: installed, upgraded to "
              f"{fixtures.later_version(version)}, downgrade refused, uninstalled; "
              f"the log kept its {len(log_bytes)} bytes", flush=True)


if __name__ == "__main__":
    unittest.main(verbosity=2)
