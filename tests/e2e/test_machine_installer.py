"""The per-machine installer, unsigned and signed, through its whole life
under Wine's msiexec, which runs as an administrator as everything under Wine
does: install (the programs in the x86 Program Files, the Start-menu entry,
the scheduled task "startlog"), the task's action run as the task would run
it, upgrade to a later version, a refused downgrade, uninstall by product
code. The log beside the program outlives all of it, byte for byte; the task
is there from the install to the uninstall, made again by the upgrade.

Wine 8's task scheduler keeps a task's name and settings but drops its
triggers, principal and action, so what the task does is checked from its
definition, as the package carries it, against the shape Windows documents;
its action is then run here as Task Scheduler would run it, its environment
variables expanded as in the prefix. Where the target runs the installed PE32
(win32) that run records a line beside the installed program; under wine64 it
is skipped, and the expanded command must still name the installed program.

Two builds of one version, unsigned and signed (other bytes, so other
product codes), install over each other as an upgrade, each time one entry
in the installed-programs list, one task, the log kept. A repair, which any
user may start, runs no program as the installer's service: the install's
own log shows the task's making at an install and not at the repair, and
the task is still there.

Windows before Vista, as Wine reports it to msiexec, is refused the
install, but not the uninstall of an earlier one.

Also: both installers on one machine, each with its own log."""
import pathlib
import re
import shutil
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

import fixtures
import suites
import test_installer
from winrun import log, wine

setUpModule = suites.module_setup(__file__)

TASK_NAME = "startlog"
MACHINE_PRODUCT = "startlog (equipo / per-machine)"
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall"
RUN_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Run"
# Each definition the package carries, and the command it starts: the x86
# Program Files of its kind of Windows, as Task Scheduler expands it there.
DEFINITIONS = {"startlog-tarea-64.xml": r"%ProgramFiles(x86)%\startlog\startlog.exe",
               "startlog-tarea-32.xml": r"%ProgramFiles%\startlog\startlog.exe"}
# Each target's Windows: its x86 Program Files and the definition installed there.
WINDOWS = {"win64": ("Program Files (x86)", "startlog-tarea-64.xml"),
           "win32": ("Program Files", "startlog-tarea-32.xml")}
BESIDE_THE_PROGRAM = ["Historial de Arranques.html", "LEEME.txt", "copiar-registro.exe", "historial.exe",
                      "startlog.exe"]
MENU_ENTRY = "Historial de Arranques del equipo (startlog).lnk"
# A log from earlier starts, with a last line cut short by a full disk.
EARLIER_LOG = b"01/12/2026 a las 08:00:00\r\n02/12/2026 a las 07:59:58\r\n03/12/2026"
INSTALL_FAILURE = 1603 % 256
# How msiexec's log names an action whose condition held: Wine's names a
# deferred one when it is scheduled and again when it runs; one whose
# condition did not hold it never names.
ACTION_STARTED = re.compile(r"^Action start [\d:]+: (\w+)\.", re.M)
TASK_ACTIONS = {"CreateTask", "UndoCreateTask", "RemoveTask", "UndoRemoveTask"}
# A repair as msiexec /fa starts it, by the properties it sets: Wine 8's
# msiexec /f does not take a product code ("Product code treatment not
# implemented yet") and takes a package's path for one (1605).
REPAIR = ("REINSTALL=ALL", "REINSTALLMODE=omus")

TASK_SCHEMA = "http://schemas.microsoft.com/windows/2004/02/mit/task"
IN_SCHEMA = {"t": TASK_SCHEMA}
# The event Windows logs at each start, with how it started: BootType 0 is a
# start from off, which the boot trigger has; 1 a start after Fast Startup's
# shut down and 2 a resume from hibernation, which it misses.
BOOT_EVENT = re.compile(r"\*\[System\[Provider\[@Name='Microsoft-Windows-Kernel-Boot'\]\s+and\s+EventID=27\]\]"
                        r"\s+and\s+\*\[EventData\[Data\[@Name='BootType'\]\s*>\s*0\]\]")
# Settings whose value the task needs, where Windows' default is another or
# where the reason for the value is this program's (see startlog-tarea.xml).
SETTINGS = {"Hidden": "true", "DisallowStartIfOnBatteries": "false", "StopIfGoingOnBatteries": "false",
            "StartWhenAvailable": "false", "MultipleInstancesPolicy": "Queue"}
DURATION = re.compile(r"P(?:(\d+)D)?(?:T(?:(\d+)H)?(?:(\d+)M)?(?:(\d+)S)?)?")


def seconds(duration):
    """An XML duration such as PT1M in seconds; None when it is not one."""
    found = DURATION.fullmatch(duration or "")
    if not found or duration in ("P", "PT"):
        return None
    days, hours, minutes, whole = (int(part or 0) for part in found.groups())
    return ((days * 24 + hours) * 60 + minutes) * 60 + whole


def subscription_problems(text):
    """What in an event trigger's subscription is not a query of the System
    log for the starts the boot trigger misses."""
    try:
        query_list = ElementTree.fromstring(text or "")
    except ElementTree.ParseError as error:
        return [f"the subscription is no XML: {error}"]
    queries = query_list.findall("Query")
    if query_list.tag != "QueryList" or len(queries) != 1:
        return [f"the subscription is not a QueryList of one query: {text}"]
    selects = queries[0].findall("Select")
    problems = []
    if queries[0].get("Path") != "System" or [s.get("Path") for s in selects] != ["System"]:
        problems.append(f"the subscription does not select from the System log alone: {text}")
    if queries[0].find("Suppress") is not None:
        problems.append("the subscription suppresses events")
    if not selects or not BOOT_EVENT.fullmatch((selects[0].text or "").strip()):
        problems.append(f"the subscription does not select Kernel-Boot's event 27 with BootType > 0: {text}")
    return problems


def task_problems(data, command):
    """What in a task definition (its bytes, as schtasks reads them) is not the
    shape Windows documents for this task: triggers at every start and anyone's
    sign-in, SYSTEM at the highest level, hidden, on batteries too, a time
    limit, one program started, `command`. [] when nothing is."""
    try:
        task = ElementTree.fromstring(data)
    except ElementTree.ParseError as error:
        return [f"not XML: {error}"]

    def text(path, element=task):
        found = element.find(path, IN_SCHEMA)
        return None if found is None else (found.text or "").strip()

    problems = []
    if task.tag != f"{{{TASK_SCHEMA}}}Task":
        problems.append(f"the root is {task.tag}, not a Task of {TASK_SCHEMA}")
    # Event triggers came with version 1.2 of the schema (Vista).
    if not re.fullmatch(r"1\.([2-9]|1\d)", task.get("version") or ""):
        problems.append(f"version {task.get('version')!r}: event triggers need 1.2 or later")
    triggers = task.find("t:Triggers", IN_SCHEMA)
    kinds = sorted(trigger.tag.rpartition("}")[2] for trigger in (triggers if triggers is not None else []))
    if kinds != ["BootTrigger", "EventTrigger", "LogonTrigger"]:
        problems.append(f"triggers {kinds}, not one each of boot, sign-in and event")
    for trigger in triggers if triggers is not None else []:
        if text("t:Enabled", trigger) == "false":
            problems.append(f"{trigger.tag.rpartition('}')[2]} is disabled")
    for whose in ("UserId", "GroupId"):
        if task.find(f"t:Triggers/t:LogonTrigger/t:{whose}", IN_SCHEMA) is not None:
            problems.append(f"the sign-in trigger has a {whose}: only that one's sign-ins would count")
    problems += subscription_problems(text("t:Triggers/t:EventTrigger/t:Subscription"))
    principals = task.findall("t:Principals/t:Principal", IN_SCHEMA)
    if len(principals) != 1:
        problems.append(f"{len(principals)} principals, not one")
    else:
        if text("t:UserId", principals[0]) != "S-1-5-18":
            problems.append(f"runs as {text('t:UserId', principals[0])}, not SYSTEM (S-1-5-18)")
        if text("t:RunLevel", principals[0]) != "HighestAvailable":
            problems.append(f"run level {text('t:RunLevel', principals[0])}, not HighestAvailable")
    for name, wanted in SETTINGS.items():
        if text(f"t:Settings/t:{name}") != wanted:
            problems.append(f"{name} is {text(f't:Settings/t:{name}')}, not {wanted}")
    if text("t:Settings/t:Enabled") == "false":
        problems.append("the task is disabled")
    limit = seconds(text("t:Settings/t:ExecutionTimeLimit"))
    # PT0S is no limit at all; startlog ends at once, so a minute is plenty.
    if not limit or limit > 3600:
        problems.append(f"execution time limit {text('t:Settings/t:ExecutionTimeLimit')}, not a finite one "
                        "of an hour at most")
    actions = task.find("t:Actions", IN_SCHEMA)
    kinds = [action.tag.rpartition("}")[2] for action in (actions if actions is not None else [])]
    if kinds != ["Exec"]:
        problems.append(f"actions {kinds}, not one Exec")
    else:
        if text("t:Exec/t:Command", actions) != command:
            problems.append(f"starts {text('t:Exec/t:Command', actions)}, not {command}")
        if text("t:Exec/t:Arguments", actions):
            problems.append("gives the program arguments")
        if principals and actions.get("Context") != principals[0].get("id"):
            problems.append("the action's context is not the principal")
    return problems


# Definitions off that shape, each made from a good one by one change (a
# pattern of its text found once, and what it becomes).
MUTATIONS = [
    ("no boot trigger", r"<BootTrigger>.*?</BootTrigger>", ""),
    ("a second boot trigger", r"<BootTrigger>", "<BootTrigger><Enabled>true</Enabled></BootTrigger><BootTrigger>"),
    ("one user's sign-ins", r"<LogonTrigger>", "<LogonTrigger><UserId>S-1-5-21-1-2-3-1001</UserId>"),
    ("a disabled sign-in trigger", r"(<LogonTrigger>\s*<Enabled>)true", r"\1false"),
    ("no event trigger", r"<EventTrigger>.*?</EventTrigger>", ""),
    ("cold boots too", r"'BootType'\]&gt;0", "'BootType']&gt;=0"),
    ("another event", r"EventID=27", "EventID=12"),
    ("another provider", r"Microsoft-Windows-Kernel-Boot", "Microsoft-Windows-Kernel-Power"),
    ("another log", r'Path="System"&gt;&lt;Select Path="System"',
     'Path="Application"&gt;&lt;Select Path="Application"'),
    ("a subscription that is no XML", r"&lt;/QueryList&gt;", ""),
    ("a service's account", r"S-1-5-18", "S-1-5-19"),
    ("the lowest run level", r"HighestAvailable", "LeastPrivilege"),
    ("shown", r"<Hidden>true", "<Hidden>false"),
    ("not on batteries", r"<DisallowStartIfOnBatteries>false", "<DisallowStartIfOnBatteries>true"),
    ("stopped on batteries", r"<StopIfGoingOnBatteries>false", "<StopIfGoingOnBatteries>true"),
    ("no time limit", r"<ExecutionTimeLimit>PT1M", "<ExecutionTimeLimit>PT0S"),
    ("three days", r"<ExecutionTimeLimit>PT1M", "<ExecutionTimeLimit>P3D"),
    ("runs beside itself", r"<MultipleInstancesPolicy>Queue", "<MultipleInstancesPolicy>Parallel"),
    ("a disabled task", r"(</Hidden>\s*<Enabled>)true", r"\1false"),
    ("another program", r"startlog\.exe</Command>", "otro.exe</Command>"),
    ("arguments", r"</Command>", "</Command><Arguments>/x</Arguments>"),
    ("two actions", r"</Exec>", "</Exec><Exec><Command>otro.exe</Command></Exec>"),
    ("another schema", r"mit/task\"", 'mit/other"'),
    ("an older schema", r'version="1\.2"', 'version="1.1"'),
]


def carried_definitions(package, into):
    """The task definitions a package carries, by name, as msiextract takes
    them out."""
    subprocess.run(["msiextract", "-C", into, package], check=True, capture_output=True)
    return {path.name: path.read_bytes() for path in pathlib.Path(into).rglob("*.xml")}


class TaskDefinitionTest(unittest.TestCase):
    """Both definitions, as the package carries them, read with this
    machine's msitools (the guest has none: there the life cycle below checks
    the one it installed)."""

    @classmethod
    def setUpClass(cls):
        if not shutil.which("msiextract"):
            raise unittest.SkipTest("no msitools here to read the package with")
        package, _ = fixtures.released_package(kind="per-machine")
        with tempfile.TemporaryDirectory(prefix="startlog-task-") as folder:
            cls.carried = carried_definitions(package, folder)

    def test_each_definition_has_the_documented_shape_and_its_windows_command(self):
        self.assertEqual(sorted(self.carried), sorted(DEFINITIONS))
        for name, command in DEFINITIONS.items():
            with self.subTest(name):
                data = self.carried[name]
                self.assertTrue(data.startswith(b"\xff\xfe<\0?\0x\0m\0l\0"), "UTF-16 with its mark, as "
                                                                              "Task Scheduler writes its own")
                self.assertEqual(task_problems(data, command), [])

    def test_a_definition_off_that_shape_is_named(self):
        good = self.carried["startlog-tarea-64.xml"].decode("utf-16")
        command = DEFINITIONS["startlog-tarea-64.xml"]
        for what, pattern, replacement in MUTATIONS:
            with self.subTest(what):
                changed, count = re.subn(pattern, replacement, good, flags=re.S)
                self.assertEqual(count, 1, f"{pattern} is not in the definition once")
                problems = task_problems(changed.encode("utf-16"), command)
                self.assertNotEqual(problems, [])
                self.assertFalse(any(p.startswith("not XML") for p in problems), problems)


class MachineInstallerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.prefix = wine.target().prefix("machine-installer")
        cls.later, cls.later_program = fixtures.later_package("per-machine")
        program_files, cls.definition = WINDOWS[wine.target().name]
        cls.folder = cls.prefix / "drive_c" / program_files / "startlog"
        cls.folder_name = rf"C:\{program_files}\startlog"
        cls.task_file = cls.prefix / "drive_c" / "windows" / "system32" / "tasks" / TASK_NAME

    # Whether the last test's cleanup ran whole, so that nothing has run in
    # the prefix since it left no startlog behind.
    left_clean = False

    def setUp(self):
        self.work = pathlib.Path(tempfile.mkdtemp(prefix="startlog-machine-msi-"))
        self.addCleanup(shutil.rmtree, self.work, ignore_errors=True)
        # Whatever an earlier run left goes, now and at the end: installers,
        # the logs they left behind, a task without its product. Straight
        # after a cleanup that ran whole there is none: a look at the list
        # costs a program's start.
        if not type(self).left_clean:
            self.forget_every_startlog()
        type(self).left_clean = False
        self.addCleanup(self.forget_every_startlog, at_the_end=True)

    def forget_every_startlog(self, at_the_end=False):
        for code, _ in self.listed_products():
            self.msiexec("/x", code).expect(0)
        if self.task_file.exists():
            wine.run(self.prefix, "schtasks", ["/Delete", "/TN", TASK_NAME, "/F"]).expect(0)
        shutil.rmtree(self.folder, ignore_errors=True)
        for folder in self.prefix.glob("drive_c/users/*/AppData/Local/Programs/startlog"):
            shutil.rmtree(folder)
        type(self).left_clean = at_the_end

    def msiexec(self, action, package, *properties):
        return test_installer.msiexec(self.prefix, self.work, action, package, *properties)

    def listed_products(self, *names):
        """The product code and name of each startlog in the installed-programs
        list (of those named, if any are)."""
        return [(code, name) for code, name in test_installer.listed_products(self.prefix)
                if name in (names or ("startlog", MACHINE_PRODUCT))]

    def installed_versions(self):
        return [(name, wine.registry_values(self.prefix, rf"{UNINSTALL_KEY}\{code}", "/reg:32").get("DisplayVersion"))
                for code, name in self.listed_products()]

    def registered_task(self):
        """The task as Wine's scheduler keeps it: its definition, parsed (None
        when there is no task of that name)."""
        return ElementTree.fromstring(self.task_file.read_bytes()) if self.task_file.exists() else None

    def registered_version(self):
        task = self.registered_task()
        self.assertIsNotNone(task, f"no task {TASK_NAME} in {self.task_file.parent}")
        return task.findtext("t:RegistrationInfo/t:Version", namespaces=IN_SCHEMA)

    def expanded(self, command):
        """A command with its environment variables expanded as in the prefix,
        by the same bitness as its Task Scheduler."""
        return wine.run(self.prefix, "cmd", ["/c", "echo", command]).expect(0).output.strip()

    def run_as_the_task(self, command, log_file):
        """Starts the task's command from System32, as Task Scheduler does,
        where the target runs the installed PE32: one more record in the log
        beside the program. Gives the log's bytes, run or not."""
        before = log_file.read_bytes() if log_file.exists() else b""
        with self.subTest("the task's action records a line beside the installed program"):
            if wine.target().name != "win32":
                self.skipTest(f"{wine.target().name} cannot run the installed PE32")
            wine.run(self.prefix, command, cwd=self.prefix / "drive_c" / "windows" / "system32").expect(0)
            after = log_file.read_bytes()
            self.assertTrue(after.startswith(before), "the log's earlier bytes changed")
            self.assertEqual(len(log.records(after[len(before):]) or []), 1, after)
        return log_file.read_bytes() if log_file.exists() else before

    def check_the_installed_task(self):
        """The definition installed for this Windows has the documented shape,
        and its command, expanded, is the installed program. Gives that
        command."""
        self.assertFalse((self.folder / next(name for name in DEFINITIONS if name != self.definition)).exists(),
                         "the other Windows' definition is installed too")
        data = (self.folder / self.definition).read_bytes()
        self.assertEqual(task_problems(data, DEFINITIONS[self.definition]), [])
        command = self.expanded(DEFINITIONS[self.definition])
        self.assertEqual(command.lower(), rf"{self.folder_name}\startlog.exe".lower())
        return command

    def check_the_menu_entry(self, installed):
        """The Start-menu entry, in the programs menu the installer took for
        this install: Windows gives the one for all users when ALLUSERS is 1;
        Wine 8 gives the user's (its msi says as much, a FIXME), so the entry
        is looked for where the install's own log says it went."""
        self.assertRegex(installed.output, r"Property\(S\): ALLUSERS = 1\b")
        menu = re.search(r"Property\(S\): ProgramMenuFolder = (.*)", installed.output)[1].strip()
        entry = test_installer.unix_path(self.prefix, menu) / MENU_ENTRY
        self.assertTrue(entry.exists(), f"no {MENU_ENTRY} in {menu}")
        data = entry.read_bytes()
        self.assertTrue(test_installer.mentions(data, rf"{self.folder_name}\historial.exe"), data)
        self.assertEqual(test_installer.shortcut_strings(data).get("working folder", "").rstrip("\\").lower(),
                         self.folder_name.lower(), "historial.exe starts in the install folder")
        return entry

    def test_the_unsigned_release(self):
        self.life_cycle(fixtures.releases()["unsigned"])

    def test_the_signed_release(self):
        self.life_cycle(fixtures.releases()["signed"])

    def life_cycle(self, release):
        package, version = fixtures.released_package(release, "per-machine")
        # Made a per-user install by the command line, it is refused by its
        # launch condition (Wine logs which action failed, not the message).
        refused = self.msiexec("/i", package, "ALLUSERS=").expect(INSTALL_FAILURE)
        self.assertRegex(refused.output, r"Action ended [\d:]+: LaunchConditions\. Return value 0\.")
        self.assertEqual((self.listed_products(), self.folder.exists()), ([], False))
        # Install: the programs in the x86 Program Files, wherever the command
        # line asks for them (the task names that folder), the entry, the task.
        installed = self.msiexec("/i", package, "InstallFolder=C:\\elsewhere\\",
                                 "INSTALLDIR=C:\\elsewhere\\").expect(0)
        self.assertFalse((self.prefix / "drive_c" / "elsewhere").exists())
        self.assertEqual(sorted(p.name for p in self.folder.iterdir()),
                         sorted([*BESIDE_THE_PROGRAM, self.definition]))
        for name in ("startlog.exe", "historial.exe", "copiar-registro.exe"):
            self.assertEqual((self.folder / name).read_bytes(), fixtures.released_program(release, name))
        entry = self.check_the_menu_entry(installed)
        self.assertEqual(self.installed_versions(), [(MACHINE_PRODUCT, version)])
        self.assertEqual(self.registered_version(), version)
        self.assertEqual(wine.registry_values(self.prefix, RUN_KEY).get("startlog"), None, "no Run value")
        command = self.check_the_installed_task()
        log_file = self.folder / log.NAME
        log_file.write_bytes(EARLIER_LOG)
        log_bytes = self.run_as_the_task(command, log_file)

        # Upgrade: the later build in the same place, the task made again by
        # it (it carries the later version), the log kept.
        self.msiexec("/i", self.later).expect(0)
        later = fixtures.later_version(version)
        self.assertEqual((self.folder / "startlog.exe").read_bytes(), self.later_program.read_bytes())
        self.assertEqual(self.installed_versions(), [(MACHINE_PRODUCT, later)])
        self.assertEqual(self.registered_version(), later)
        self.assertEqual(log_file.read_bytes(), log_bytes)
        self.assertEqual(self.check_the_installed_task(), command)
        log_bytes = self.run_as_the_task(command, log_file)

        # An older version over the newer one is refused, and leaves it be.
        refused = self.msiexec("/i", package).expect(INSTALL_FAILURE)
        self.assertRegex(refused.output, r"WIX_DOWNGRADE_DETECTED = \{")
        self.assertEqual(self.registered_version(), later)

        # Uninstall, by product code: programs, definition, entry and task
        # gone; the log and its folder stay.
        [(code, _)] = self.listed_products(MACHINE_PRODUCT)
        self.msiexec("/x", code).expect(0)
        self.assertIsNone(self.registered_task())
        self.assertEqual([p.name for p in self.folder.iterdir()], [log.NAME])
        self.assertFalse(entry.exists())
        self.assertEqual(self.installed_versions(), [])
        self.assertEqual(log_file.read_bytes(), log_bytes)
        print(f"\n{wine.target().name}, {release.name}: installed in {self.folder_name}, task {TASK_NAME} "
              f"registered, upgraded to {later} (task made again), downgrade refused, uninstalled by "
              f"{code} (task gone); the log kept its {len(log_bytes)} bytes", flush=True)

    def test_builds_of_one_version_install_over_each_other_and_a_repair_runs_no_program(self):
        releases = fixtures.releases()
        log_file = self.folder / log.NAME
        for step, build in enumerate(("unsigned", "signed", "unsigned")):
            with self.subTest(f"{step + 1}: the {build} build"):
                package, version = fixtures.released_package(releases[build], "per-machine")
                code = fixtures.product_code(releases[build], package)
                installed = self.msiexec("/i", package).expect(0)
                self.assertEqual(self.listed_products(), [(code, MACHINE_PRODUCT)])
                self.assertEqual(self.installed_versions(), [(MACHINE_PRODUCT, version)])
                self.assertEqual((self.folder / "startlog.exe").read_bytes(),
                                 fixtures.released_program(releases[build]))
                if step == 0:
                    log_file.write_bytes(EARLIER_LOG)
                else:
                    # The other build found, and removed within this install.
                    self.assertRegex(installed.output, r"WIX_UPGRADE_DETECTED = \{")
                self.assertIn("CreateTask", ACTION_STARTED.findall(installed.output))
                self.assertEqual([path.name for path in self.task_file.parent.iterdir()], [TASK_NAME])
                self.assertEqual(self.registered_version(), version)
                self.check_the_installed_task()
                self.assertEqual(log_file.read_bytes(), EARLIER_LOG)
        # A repair: nothing of the task runs, and the task stays.
        repaired = self.msiexec("/i", code, *REPAIR).expect(0)
        self.assertRegex(repaired.output, r"Property\(S\): Installed = 1\b")
        self.assertRegex(repaired.output, r"Property\(S\): REINSTALL = ALL\b")
        started = ACTION_STARTED.findall(repaired.output)
        self.assertIn("InstallFiles", started, "not a repair")
        self.assertEqual(TASK_ACTIONS & set(started), set())
        self.assertEqual(self.listed_products(), [(code, MACHINE_PRODUCT)])
        self.assertEqual(self.registered_version(), version)
        self.assertEqual(log_file.read_bytes(), EARLIER_LOG)
        print(f"\n{wine.target().name}: unsigned, signed and unsigned builds of {version} installed over "
              f"each other, one entry and one task each time; a repair of {code} made no task", flush=True)

    def test_windows_before_vista_is_refused_but_an_earlier_install_still_goes(self):
        # Wine reports to msiexec, and so to the installer, the version asked of it.
        self.addCleanup(wine.report_windows_version, self.prefix, ["msiexec.exe"], None)
        package, _ = fixtures.released_package(kind="per-machine")
        wine.report_windows_version(self.prefix, ["msiexec.exe"], "winxp")
        refused = self.msiexec("/i", package).expect(INSTALL_FAILURE)
        self.assertRegex(refused.output, r"Property\(S\): VersionNT = 501\b")
        self.assertRegex(refused.output, r"Action ended [\d:]+: LaunchConditions\. Return value 0\.")
        self.assertEqual((self.listed_products(), self.registered_task()), ([], None))
        wine.report_windows_version(self.prefix, ["msiexec.exe"], "vista")
        installed = self.msiexec("/i", package).expect(0)
        self.assertRegex(installed.output, r"Property\(S\): VersionNT = 600\b")
        self.assertIsNotNone(self.registered_task())
        wine.report_windows_version(self.prefix, ["msiexec.exe"], "winxp")
        [(code, _)] = self.listed_products(MACHINE_PRODUCT)
        self.msiexec("/x", code).expect(0)
        self.assertEqual((self.listed_products(), self.registered_task()), ([], None))

    def test_both_installers_on_one_machine_each_keep_their_own_log(self):
        per_user, _ = fixtures.released_package()
        per_machine, _ = fixtures.released_package(kind="per-machine")
        self.msiexec("/i", per_user).expect(0)
        self.msiexec("/i", per_machine).expect(0)
        self.assertEqual(sorted(name for _, name in self.listed_products()), sorted(["startlog", MACHINE_PRODUCT]))
        run_value = wine.registry_values(self.prefix, RUN_KEY)["startlog"]
        self.assertNotIn(self.folder_name.lower(), run_value.lower())
        self.assertIsNotNone(self.registered_task())
        users_log = test_installer.unix_path(self.prefix, run_value.strip('"')).parent / log.NAME
        machine_log = self.folder / log.NAME
        # A sign-in starts both: the Run value the user's program, the task
        # the machine's; each adds its line to its own log.
        with self.subTest("a sign-in adds a line to each log"):
            if wine.target().name != "win32":
                self.skipTest(f"{wine.target().name} cannot run the installed PE32")
            wine.run(self.prefix, wine.target().programs.sign_in).expect(0)
            self.run_as_the_task(self.check_the_installed_task(), machine_log)
            for each in (users_log, machine_log):
                self.assertEqual(len(log.records(each.read_bytes()) or []), 1, each)
        logs = {each: each.read_bytes() for each in (users_log, machine_log) if each.exists()}
        # Either goes alone, and leaves the other working and both logs.
        [(machine_code, _)] = self.listed_products(MACHINE_PRODUCT)
        self.msiexec("/x", machine_code).expect(0)
        self.assertIsNone(self.registered_task())
        self.assertEqual(wine.registry_values(self.prefix, RUN_KEY).get("startlog"), run_value)
        [(user_code, _)] = self.listed_products("startlog")
        self.msiexec("/x", user_code).expect(0)
        self.assertEqual(self.listed_products(), [])
        self.assertEqual({each: each.read_bytes() for each in logs}, logs)


if __name__ == "__main__":
    unittest.main(verbosity=2)
