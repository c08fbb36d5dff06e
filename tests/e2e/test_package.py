"""The installers as files, read with msitools. The per-user one: an x86
package that asks for no administrator, writes only into the user's profile,
runs no custom action. The per-machine one: an x86 package for the whole
machine whose scheduled task is made and removed by deferred custom actions
that do not impersonate the user. Both refuse a downgrade with a message,
show the program's own icon in the installed-programs list, and come out byte
for byte the same from two builds of one commit.

Their tables are also checked as Windows' own validation would (ICE38, ICE43
and ICE64 for the per-user package; for the per-machine one, what its custom
actions and its scope must be), by checks shown to fail on tables broken on
purpose."""
import copy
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


def summary(package):
    """msiinfo's summary of a package: its strings are in the summary's code
    page, 1252."""
    return subprocess.run(["msiinfo", "suminfo", str(package)], check=True,
                          capture_output=True).stdout.decode("cp1252")


def tables(package):
    """Every table of a package, by name, each a list of rows, each row a
    dict by column, as msiinfo exports them."""
    names = subprocess.run(["msiinfo", "tables", str(package)], check=True, capture_output=True,
                           text=True).stdout.split()
    read = {}
    for name in names:
        if name.startswith("_"):
            continue
        # msiinfo writes a table's streams (Icon's) into a folder where it runs.
        with tempfile.TemporaryDirectory() as scratch:
            text = subprocess.run(["msiinfo", "export", str(package), name], check=True, cwd=scratch,
                                  capture_output=True, text=True).stdout
        lines = text.splitlines()
        columns = lines[0].split("\t")
        read[name] = [dict(zip(columns, line.split("\t"))) for line in lines[3:]]
    return read


# The folders of a user's profile, as the installer names them; of those,
# the ones that stay the user's own in a per-machine install (ALLUSERS=1 makes
# the others, the menus, the desktop and templates, the ones for all users).
PROFILE_FOLDERS = {"AppDataFolder", "LocalAppDataFolder", "PersonalFolder", "MyPicturesFolder",
                   "FavoritesFolder", "NetHoodFolder", "PrintHoodFolder", "RecentFolder", "SendToFolder",
                   "TemplateFolder", "DesktopFolder", "StartMenuFolder", "ProgramMenuFolder",
                   "StartupFolder", "AdminToolsFolder"}
ALWAYS_THE_USERS = {"AppDataFolder", "LocalAppDataFolder", "PersonalFolder", "MyPicturesFolder",
                    "FavoritesFolder", "NetHoodFolder", "PrintHoodFolder", "RecentFolder", "SendToFolder"}
HKCU, HKMU = "1", "-1"
# A component's attribute: its key path is a Registry row.
REGISTRY_KEY_PATH = 0x4
# A custom action's type: its kind in the low bits; set a property, set a
# folder, show an error: kinds that change nothing on the machine.
KIND_MASK = 0x3F
CHANGES_NOTHING = {51, 35, 19}
ROLLBACK, IN_SCRIPT, NO_IMPERSONATE = 0x100, 0x400, 0x800
# An Upgrade row's attributes: whether it only detects, and whether its bounds
# take in the versions they name.
ONLY_DETECT, MIN_INCLUSIVE, MAX_INCLUSIVE = 0x2, 0x100, 0x200


def version_key(text):
    return tuple(int(part) for part in text.split("."))


def found_by(upgrade_rows, installed):
    """What FindRelatedProducts makes of an install of version `installed` of
    the same upgrade code, as Windows documents it: the action property of
    each Upgrade row whose bounds take that version in, and whether that row
    only detects it (a refusal) or removes it (an upgrade)."""
    found = []
    for row in upgrade_rows:
        attributes, version = int(row["Attributes"]), version_key(installed)
        low, high = row["VersionMin"], row["VersionMax"]
        above = not low or version > version_key(low) or (version == version_key(low) and attributes & MIN_INCLUSIVE)
        below = not high or version < version_key(high) or (version == version_key(high) and
                                                              attributes & MAX_INCLUSIVE)
        if above and below:
            found.append((row["ActionProperty"], "detected" if attributes & ONLY_DETECT else "replaced"))
    return found


def package_code(package):
    """A package's own code, from its summary."""
    return summary(package).split("Revision number (UUID): ", 1)[1].split()[0]


def under(tables, directory, roots):
    """Whether a folder of the Directory table is one of `roots` or lies in one."""
    parents = {row["Directory"]: row["Directory_Parent"] for row in tables.get("Directory", [])}
    seen = set()
    while directory and directory not in seen:
        if directory in roots:
            return True
        seen.add(directory)
        directory = parents.get(directory)
    return False


def hkcu_key_path(tables, component):
    """Whether a component's key path is a value under HKCU."""
    registry = {row["Registry"]: row for row in tables.get("Registry", [])}
    key = registry.get(component["KeyPath"])
    return bool(int(component["Attributes"] or 0) & REGISTRY_KEY_PATH) and key is not None and \
        key["Root"] == HKCU


def ice64(tables):
    """ICE64: each folder the package makes in a user's profile goes at
    uninstall (a RemoveFile row for the folder, without a file name), so that
    no empty folder roams with the profile."""
    removed = {row["DirProperty"] for row in tables.get("RemoveFile", []) if not row["FileName"]}
    return [f"ICE64: {row['Directory']} is made in the profile and never removed"
            for row in tables.get("Directory", [])
            if row["Directory"] not in PROFILE_FOLDERS and under(tables, row["Directory"], PROFILE_FOLDERS)
            and row["Directory"] not in removed]


def ice38(tables):
    """ICE38: a component installed in a user's profile has a value under
    HKCU as its key path (a file there cannot tell one user's install from
    another's)."""
    return [f"ICE38: component {row['Component']} lies in the profile and its key path is not under HKCU"
            for row in tables.get("Component", [])
            if under(tables, row["Directory_"], PROFILE_FOLDERS) and not hkcu_key_path(tables, row)]


def ice43(tables):
    """ICE43: a shortcut that is not advertised lies in a component whose key
    path is under HKCU."""
    features = {row["Feature"] for row in tables.get("Feature", [])}
    components = {row["Component"]: row for row in tables.get("Component", [])}
    return [f"ICE43: shortcut {row['Shortcut']} is not advertised and its component's key path is not under HKCU"
            for row in tables.get("Shortcut", [])
            if row["Target"] not in features and not hkcu_key_path(tables, components[row["Component_"]])]


def sequenced_actions(tables):
    """The custom actions of the install's execute sequence: name -> (type,
    target, condition, sequence)."""
    actions = {row["Action"]: row for row in tables.get("CustomAction", [])}
    return {row["Action"]: (int(actions[row["Action"]]["Type"]), actions[row["Action"]]["Target"],
                            row["Condition"], int(row["Sequence"]))
            for row in tables.get("InstallExecuteSequence", []) if row["Action"] in actions}


def machine_problems(tables):
    """What keeps the per-machine package from being one: ALLUSERS=1 and no
    other; every custom action that changes the machine deferred, as the
    installer's service (not impersonated), under a condition; the task's
    removal skipping an upgrade; a rollback before each change; nothing under
    HKCU; nothing in a folder that stays the user's own."""
    problems = []
    properties = {row["Property"]: row["Value"] for row in tables.get("Property", [])}
    if properties.get("ALLUSERS") != "1":
        problems.append(f"ALLUSERS is {properties.get('ALLUSERS')!r}, not 1")
    if "ALLUSERS = 1" not in [row["Condition"] for row in tables.get("LaunchCondition", [])]:
        problems.append("no launch condition keeps ALLUSERS at 1")
    actions = sequenced_actions(tables)
    changes = {name: action for name, action in actions.items() if action[0] & KIND_MASK not in CHANGES_NOTHING}
    for name, (kind, _, condition, _) in changes.items():
        if kind & (IN_SCRIPT | NO_IMPERSONATE) != IN_SCRIPT | NO_IMPERSONATE:
            problems.append(f"{name} is not deferred and unimpersonated (type {kind})")
        if not condition.strip():
            problems.append(f"{name} runs unconditionally")
    doing = {name: action for name, action in changes.items() if not action[0] & ROLLBACK}
    undoing = {name: action for name, action in changes.items() if action[0] & ROLLBACK}
    creates = [name for name, action in doing.items() if "/Create" in action[1]]
    removes = [name for name, action in doing.items() if "/Delete" in action[1]]
    if len(creates) != 1 or len(removes) != 1:
        problems.append(f"makes the task in {creates} and removes it in {removes}, not one of each")
    for name in removes:
        condition = " ".join(doing[name][2].split())
        if 'REMOVE="ALL"' not in condition or "NOT UPGRADINGPRODUCTCODE" not in condition:
            problems.append(f"{name} does not run at an uninstall alone, but under {doing[name][2]!r}")
    for name, undo in [*((name, "/Delete") for name in creates), *((name, "/Create") for name in removes)]:
        if not any(undo in action[1] and action[3] < doing[name][3] for action in undoing.values()):
            problems.append(f"nothing rolls {name} back ({undo}, sequenced before it)")
    for row in [*tables.get("Registry", []), *tables.get("RemoveRegistry", [])]:
        if row["Root"] in (HKCU, HKMU):
            problems.append(f"registry value {row.get('Registry') or row.get('RemoveRegistry')} under HKCU")
    for row in tables.get("Component", []):
        if under(tables, row["Directory_"], ALWAYS_THE_USERS):
            problems.append(f"component {row['Component']} lies in a user's profile")
        if hkcu_key_path(tables, row):
            problems.append(f"component {row['Component']} is kept by a value under HKCU")
    for row in tables.get("Shortcut", []):
        if under(tables, row["Directory_"], ALWAYS_THE_USERS):
            problems.append(f"shortcut {row['Shortcut']} lies in a user's profile")
    return problems


def per_user_problems(tables):
    return ice64(tables) + ice38(tables) + ice43(tables)


def without(rows, **match):
    """Rows, less the one whose fields are `match`."""
    kept = [row for row in rows if any(row.get(field) != value for field, value in match.items())]
    assert len(kept) == len(rows) - 1, f"no one row of {match}"
    return kept


def changed(rows, match, **fields):
    """Rows, with the one whose fields are `match` given `fields`."""
    [row] = [row for row in rows if all(row.get(field) == value for field, value in match.items())]
    row.update(fields)
    return rows


def flags(rows, action, clear=0, add=0):
    [row] = [row for row in rows if row["Action"] == action]
    row["Type"] = str(int(row["Type"]) & ~clear | add)
    return rows


# Tables broken on purpose: what breaks, which package, and how (a function
# that changes a copy of its tables). Each must give a problem.
BROKEN = [
    ("the Programs folder is never removed", "per-user",
     lambda t: t.update(RemoveFile=without(t["RemoveFile"], DirProperty="UserProgramsFolder"))),
    ("the install folder is never removed", "per-user",
     lambda t: t.update(RemoveFile=without(t["RemoveFile"], DirProperty="INSTALLDIR"))),
    ("a profile component kept by a file", "per-user",
     lambda t: changed(t["Component"], {"Component": "Program"}, KeyPath="startlog.exe", Attributes="0")),
    ("a profile component kept by a value under HKLM", "per-user",
     lambda t: changed(t["Registry"], {"Component_": "Program"}, Root="2")),
    ("a shortcut kept by a file outside the profile", "per-user",
     lambda t: (t["Directory"].append({"Directory": "Elsewhere", "Directory_Parent": "TARGETDIR",
                                       "DefaultDir": "elsewhere"}),
                t["Component"].append({"Component": "Elsewhere", "ComponentId": "", "Directory_": "Elsewhere",
                                       "Attributes": "0", "Condition": "", "KeyPath": "historial.exe"}),
                changed(t["Shortcut"], {"Shortcut": "HistoryShortcut"}, Component_="Elsewhere"))),
    ("no ALLUSERS", "per-machine", lambda t: t.update(Property=without(t["Property"], Property="ALLUSERS"))),
    ("ALLUSERS left to the command line", "per-machine",
     lambda t: t.update(LaunchCondition=without(t["LaunchCondition"], Condition="ALLUSERS = 1"))),
    ("the task made as the user", "per-machine",
     lambda t: flags(t["CustomAction"], "CreateTask", clear=NO_IMPERSONATE)),
    ("the task made at once, outside the script", "per-machine",
     lambda t: flags(t["CustomAction"], "CreateTask", clear=IN_SCRIPT | NO_IMPERSONATE)),
    ("the task's removal as the user", "per-machine",
     lambda t: flags(t["CustomAction"], "RemoveTask", clear=NO_IMPERSONATE)),
    ("the task made unconditionally", "per-machine",
     lambda t: changed(t["InstallExecuteSequence"], {"Action": "CreateTask"}, Condition="")),
    ("the task removed by an upgrade", "per-machine",
     lambda t: changed(t["InstallExecuteSequence"], {"Action": "RemoveTask"}, Condition='REMOVE="ALL"')),
    ("the task removed at install", "per-machine",
     lambda t: changed(t["InstallExecuteSequence"], {"Action": "RemoveTask"},
                       Condition="NOT UPGRADINGPRODUCTCODE")),
    ("the rollback run at once", "per-machine",
     lambda t: flags(t["CustomAction"], "UndoCreateTask", clear=ROLLBACK | IN_SCRIPT)),
    ("no rollback of the task's making", "per-machine",
     lambda t: t.update(InstallExecuteSequence=without(t["InstallExecuteSequence"], Action="UndoCreateTask"))),
    ("the rollback after what it undoes", "per-machine",
     lambda t: changed(t["InstallExecuteSequence"], {"Action": "UndoCreateTask"}, Sequence="5000")),
    ("no rollback of the task's removal", "per-machine",
     lambda t: t.update(InstallExecuteSequence=without(t["InstallExecuteSequence"], Action="UndoRemoveTask"))),
    ("a second task", "per-machine",
     lambda t: (t["CustomAction"].append({"Action": "Again", "Type": "3122", "Source": "StartlogSchtasks",
                                          "Target": "/Create /TN again", "ExtendedType": ""}),
                t["InstallExecuteSequence"].append({"Action": "Again", "Condition": "1", "Sequence": "4003"}))),
    ("a value under HKCU", "per-machine",
     lambda t: t.setdefault("Registry", []).append({"Registry": "r", "Root": HKCU, "Key": "Software\\startlog",
                                                    "Name": "x", "Value": "1", "Component_": "Program"})),
    ("the programs in the user's profile", "per-machine",
     lambda t: (t["Directory"].append({"Directory": "LocalAppDataFolder", "Directory_Parent": "TARGETDIR",
                                       "DefaultDir": "."}),
                changed(t["Directory"], {"Directory": "InstallFolder"}, Directory_Parent="LocalAppDataFolder"))),
]


class TablesTest(unittest.TestCase):
    """Both packages' tables, by the checks Windows' validation would make of
    them, and the checks on tables broken on purpose."""

    CHECKS = {"per-user": per_user_problems, "per-machine": machine_problems}

    @classmethod
    def setUpClass(cls):
        cls.tables = {kind: tables(fixtures.released_package(kind=kind)[0]) for kind in cls.CHECKS}

    def test_each_package_passes_its_checks(self):
        for kind, check in self.CHECKS.items():
            with self.subTest(kind):
                self.assertEqual(check(self.tables[kind]), [])

    def test_each_check_fails_on_a_table_broken_on_purpose(self):
        for what, kind, breaking in BROKEN:
            with self.subTest(what):
                broken = copy.deepcopy(self.tables[kind])
                breaking(broken)
                self.assertNotEqual(self.CHECKS[kind](broken), [])


KINDS = ("per-user", "per-machine")
MACHINE_PRODUCT = "startlog (equipo / per-machine)"


class PackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.packages = {kind: fixtures.released_package(kind=kind)[0] for kind in KINDS}
        cls.package, cls.version = fixtures.released_package()
        cls.summary = summary(cls.package)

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
            "HistoryShortcut": ("ProgramMenuFolder", "Historial de Arranques (startlog)", "Program",
                                "[INSTALLDIR]historial.exe", "startlog.exe", "INSTALLDIR"),
            "LogFolderShortcut": ("ProgramMenuFolder", "Registro de Arranques - carpeta (startlog)",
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
            with zipfile.ZipFile(fixtures.released_file(None, "-win32.zip")) as archive:
                [name] = [n for n in archive.namelist() if n.endswith("/Historial de Arranques.html")]
                self.assertEqual(archive.read(name), built.read_bytes())
            for kind, package in self.packages.items():
                with self.subTest(kind):
                    subprocess.run(["msiextract", "-C", folder / kind, package], check=True,
                                   capture_output=True)
                    [installed] = (folder / kind).rglob("Historial de Arranques.html")
                    self.assertEqual(installed.read_bytes(), built.read_bytes())

    def test_refuses_a_downgrade_with_a_message(self):
        for kind, package in self.packages.items():
            with self.subTest(kind):
                conditions = dict(table(package, "LaunchCondition"))
                self.assertIn("A newer version of startlog is already installed",
                              conditions["NOT WIX_DOWNGRADE_DETECTED"])

    def test_the_installed_programs_list_shows_the_programs_own_icon(self):
        for kind, package in self.packages.items():
            with self.subTest(kind):
                properties = dict(table(package, "Property"))
                self.assertEqual(properties["ARPPRODUCTICON"], "startlog.exe")
                icon = subprocess.run(["msiinfo", "extract", str(package), "Icon.startlog.exe"],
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
            environments = [os.environ, dict(os.environ, PATH=f"{slow}:{os.environ['PATH']}")]
            for kind, package in self.packages.items():
                with self.subTest(kind):
                    builds = [folder / f"{kind}-first.msi", folder / f"{kind}-second.msi"]
                    for build, environment in zip(builds, environments):
                        subprocess.run([fixtures.MAKE_MSI, layout.shipped().parent, self.version, build, kind],
                                       check=True, env=environment)
                    first, second = (build.read_bytes() for build in builds)
                    self.assertEqual(first, second)
                    self.assertEqual(first, package.read_bytes(), "make dist's package is this build")

    def test_another_build_of_this_version_has_codes_of_its_own(self):
        # Other programs' bytes, as a signed build has: another product and
        # package code, the same version and upgrade code.
        with tempfile.TemporaryDirectory() as folder:
            folder = pathlib.Path(folder)
            programs = folder / "programs"
            programs.mkdir()
            for name in fixtures.release_tests().facts()["programs"].split():
                (programs / name).write_bytes((layout.shipped().parent / name).read_bytes() +
                                              fixtures.LATER_BUILD_MARK)
            for kind, package in self.packages.items():
                with self.subTest(kind):
                    other = folder / f"{kind}.msi"
                    subprocess.run([fixtures.MAKE_MSI, programs, self.version, other, kind], check=True)
                    released, rebuilt = (dict(table(each, "Property")) for each in (package, other))
                    for code in ("ProductVersion", "UpgradeCode"):
                        self.assertEqual(rebuilt[code], released[code], code)
                    self.assertNotEqual(rebuilt["ProductCode"], released["ProductCode"])
                    self.assertNotEqual(package_code(other), package_code(package))

    def test_replaces_an_earlier_version_and_another_build_of_this_one_and_refuses_a_newer(self):
        earlier, later = "0.0.0", fixtures.later_version(self.version)
        for kind, package in self.packages.items():
            rows = tables(package)["Upgrade"]
            for installed, wanted in ((earlier, [("WIX_UPGRADE_DETECTED", "replaced")]),
                                      (self.version, [("WIX_UPGRADE_DETECTED", "replaced")]),
                                      (later, [("WIX_DOWNGRADE_DETECTED", "detected")])):
                with self.subTest(f"{kind} over {installed}"):
                    self.assertEqual(found_by(rows, installed), wanted)


class MachinePackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.package, cls.version = fixtures.released_package(kind="per-machine")
        cls.summary = summary(cls.package)
        cls.actions = sequenced_actions(tables(cls.package))

    def test_is_a_per_machine_x86_package_of_its_own(self):
        self.assertRegex(self.summary, r"(?m)^Template: Intel;1033$")
        # Word count bit 8 clear: Windows asks for an administrator.
        word_count = int(self.summary.split("Source: ")[1].split()[0])
        self.assertFalse(word_count & 8, self.summary)
        properties = dict(table(self.package, "Property"))
        per_user = dict(table(fixtures.released_package()[0], "Property"))
        self.assertEqual((properties["ALLUSERS"], properties["ProductVersion"], properties["ProductName"]),
                         ("1", self.version, MACHINE_PRODUCT))
        for code in ("UpgradeCode", "ProductCode"):
            self.assertNotEqual(properties[code], per_user[code], f"the per-user package's {code}")

    def test_puts_the_programs_and_a_task_definition_for_each_windows_in_program_files(self):
        directories = {row[0]: row[1:] for row in table(self.package, "Directory")}
        self.assertEqual(directories["InstallFolder"], ["ProgramFilesFolder", "startlog"])
        files = {row[2]: row[1] for row in table(self.package, "File")}
        self.assertEqual(sorted(files), sorted(["startlog.exe", "historial.exe", "copiar-registro.exe", "LEEME.txt",
                                                "Historial de Arranques.html", "startlog-tarea-64.xml",
                                                "startlog-tarea-32.xml"]))
        # Component: directory, condition; each definition alone in one that
        # only its Windows installs, and the property actions point there.
        components = {row[0]: (row[2], row[4]) for row in table(self.package, "Component")}
        for bits, windows, tool in (("64", "VersionNT64", "System64Folder"),
                                    ("32", "NOT VersionNT64", "SystemFolder")):
            with self.subTest(f"{bits}-bit Windows"):
                name = f"startlog-tarea-{bits}.xml"
                self.assertEqual(components[files[name]], ("InstallFolder", windows))
                self.assertEqual([f for f, c in files.items() if c == files[name]], [name])
                chosen = {target for kind, target, condition, _ in self.actions.values()
                          if kind & KIND_MASK == 51 and condition == windows}
                self.assertEqual(chosen, {f"[InstallFolder]{name}", f"[{tool}]schtasks.exe"})
        self.assertEqual(components[files["startlog.exe"]], ("InstallFolder", ""))
        # Beside the program, in Program Files, where only administrators can
        # change what the copy's SYSTEM task starts.
        self.assertEqual(components[files["copiar-registro.exe"]], ("InstallFolder", ""))

    def test_its_folder_is_program_files_whatever_the_command_line_says(self):
        kind, target, condition, sequence = self.actions["PinInstallFolder"]
        [custom] = [row for row in table(self.package, "CustomAction") if row[0] == "PinInstallFolder"]
        self.assertEqual((kind, custom[2], target, condition),
                         (51, "InstallFolder", "[ProgramFilesFolder]startlog\\", "1"))
        order = {row[0]: int(row[2]) for row in table(self.package, "InstallExecuteSequence")}
        self.assertLess(sequence, order["CostFinalize"])
        # The actions that read the folder come after it is settled.
        for name, (kind, target, _, sequence) in self.actions.items():
            if "[InstallFolder]" in target:
                self.assertGreater(sequence, order["CostFinalize"], name)

    def test_makes_the_task_with_schtasks_after_its_definition_is_in_place(self):
        order = {row[0]: int(row[2]) for row in table(self.package, "InstallExecuteSequence")}
        sources = {row[0]: row[2] for row in table(self.package, "CustomAction")}
        create = '/Create /TN startlog /XML "[StartlogTaskDefinition]" /F'
        delete = "/Delete /TN startlog /F"
        # Action: arguments, condition, whether a failure fails the install.
        wanted = {"CreateTask": (create, "NOT Installed", True),
                  "UndoCreateTask": (delete, "NOT Installed AND NOT WIX_UPGRADE_DETECTED", False),
                  "RemoveTask": (delete, 'REMOVE="ALL" AND NOT UPGRADINGPRODUCTCODE', False),
                  "UndoRemoveTask": (create, 'REMOVE="ALL" AND NOT UPGRADINGPRODUCTCODE', False)}
        for name, (arguments, condition, checked) in wanted.items():
            with self.subTest(name):
                kind, target, given, _ = self.actions[name]
                # 50: a program named by a property, here schtasks.exe.
                self.assertEqual((kind & KIND_MASK, sources[name], target, given, not kind & 0x40),
                                 (50, "StartlogSchtasks", arguments, condition, checked))
        self.assertLess(order["InstallFiles"], order["UndoCreateTask"])
        self.assertLess(order["UndoCreateTask"], order["CreateTask"])
        self.assertLess(order["UndoRemoveTask"], order["RemoveTask"])
        self.assertLess(order["RemoveTask"], order["RemoveFiles"])
        # The older version goes within this install's transaction.
        self.assertLess(order["InstallInitialize"], order["RemoveExistingProducts"])
        self.assertLess(order["RemoveExistingProducts"], order["ProcessComponents"])

    def test_puts_one_start_menu_entry_for_all_users(self):
        [row] = table(self.package, "Shortcut")
        self.assertEqual((row[1], row[2], row[3], row[4], row[8], row[11]),
                         ("ProgramMenuFolder", "Historial de Arranques del equipo (startlog)", "Program",
                          "[InstallFolder]historial.exe", "startlog.exe", "InstallFolder"))
        self.assertIn(" / ", row[6], "a description in Spanish and English")


if __name__ == "__main__":
    unittest.main(verbosity=2)
