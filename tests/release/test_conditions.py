"""What both installers do in a given state, read from their tables as
make-msi.sh builds them and evaluated by msi_conditions (itself checked here
first, on a table of conditions): no program runs as the installer's
service, with a console on the desktop of whoever asked, at a repair, which
any user may start (msiexec /fa); the task is made at an install and at an
upgrade and removed at an uninstall; the per-machine package refuses a
Windows older than Vista (schtasks /XML needs Vista), in Spanish and in
English, but never blocks the uninstall of an earlier install."""
import copy
import pathlib
import subprocess
import tempfile
import unittest

import msi_conditions
import release

# Condition, properties, whether it holds.
CASES = [
    ("", {}, True),
    ("Installed", {}, False),
    ("Installed", {"Installed": "1"}, True),
    ("Flag", {"Flag": "0"}, True),
    ("0", {}, False),
    ("7", {}, True),
    ('""', {}, False),
    ('"x"', {}, True),
    ("NOT Installed", {}, True),
    ("not Installed", {"Installed": "1"}, False),
    ("installed", {"Installed": "1"}, False),
    ("NOT Installed OR REINSTALL", {"Installed": "1", "REINSTALL": "ALL"}, True),
    ("NOT Installed OR REINSTALL", {"Installed": "1"}, False),
    ('REMOVE="ALL" AND NOT UPGRADINGPRODUCTCODE', {"REMOVE": "ALL"}, True),
    ('REMOVE="ALL" AND NOT UPGRADINGPRODUCTCODE', {"REMOVE": "ALL", "UPGRADINGPRODUCTCODE": "{X}"}, False),
    ('REMOVE="ALL"', {"REMOVE": "all"}, False),
    ('REMOVE<>"ALL"', {}, True),
    # NOT binds tighter than AND, AND than OR, OR than XOR, XOR than EQV, EQV than IMP.
    ("NOT 0 AND 0", {}, False),
    ("1 OR 0 AND 0", {}, True),
    ("(1 OR 0) AND 0", {}, False),
    ("1 OR 1 XOR 1", {}, False),
    ("1 XOR 0", {}, True),
    ("0 EQV 0", {}, True),
    ("0 IMP 0 EQV 0", {}, True),
    ("1 IMP 0", {}, False),
    # Each groups from the left.
    ("0 IMP 0 IMP 0", {}, False),
    ("NOT (Installed AND (REINSTALL OR REMOVE))", {"Installed": "1", "REMOVE": "ALL"}, False),
    # Integers compare as numbers: as strings, 1000 would be less than 600.
    ("VersionNT >= 600", {"VersionNT": "1000"}, True),
    ("VersionNT >= 600", {"VersionNT": "501"}, False),
    ("VersionNT < 600", {"VersionNT": "501"}, True),
    ("VersionNT <= 600", {"VersionNT": "600"}, True),
    ("VersionNT > 600", {"VersionNT": "600"}, False),
    ("VersionNT = 601", {"VersionNT": "601"}, True),
    ("VersionNT >= 600", {}, False),
    ("Installed OR VersionNT >= 600", {"Installed": "1", "VersionNT": "501"}, True),
    ("A > B", {"A": "10", "B": "9"}, True),
    # A string beside an integer is unequal to it, and neither less nor greater.
    ("Name = 1", {"Name": "x"}, False),
    ("Name <> 1", {"Name": "x"}, True),
    ("Name < 1", {"Name": "x"}, False),
    ('"5" = 5', {}, False),
    # Beside a string, a property's value is a string, case and all.
    ('VersionNT = "601"', {"VersionNT": "601"}, True),
    ('"abc" < "abd"', {}, True),
    ("A = B", {"A": "x", "B": "x"}, True),
]
UNREADABLE = ['Name ~= "x"', '$Program = 3', '&Complete = 3', '%PATH', '(1', '1 1', 'AND', '1 =', 'Name >< "x"',
              '"open']

# A custom action's type: its kind in the low bits, and the bits that say when
# and as whom it runs.
KIND_MASK = 0x3F
# A program: stored in the Binary table (2), installed by the package (18),
# in a folder (34), or named by a property (50).
PROGRAMS = {2, 18, 34, 50}
IN_SCRIPT, NO_IMPERSONATE = 0x400, 0x800

# The Windows the states below run on: what msiexec sets for each.
MACHINES = {"32-bit Windows 7": {"VersionNT": "601"},
            "64-bit Windows 10": {"VersionNT": "603", "VersionNT64": "603"}}
# A repair, as msiexec /fa (omus) or /fecmus starts it.
REPAIRS = {f"a repair ({mode}) on {machine}": {**windows, "Installed": "1", "REINSTALL": "ALL",
                                                "REINSTALLMODE": mode, "REMOVE": "", "UPGRADINGPRODUCTCODE": ""}
           for mode in ("omus", "ecmus") for machine, windows in MACHINES.items()}
# The states of a package's life, and which of the task's actions run in
# each: its making (CreateTask) and its removal (RemoveTask).
LIFE = [
    ("an install", {}, {"CreateTask"}),
    ("an upgrade from an earlier version", {"WIX_UPGRADE_DETECTED": "{EARLIER}"}, {"CreateTask"}),
    ("an upgrade from another build of this version", {"WIX_UPGRADE_DETECTED": "{OTHER-BUILD}"}, {"CreateTask"}),
    ("a repair", {"Installed": "1", "REINSTALL": "ALL", "REINSTALLMODE": "omus"}, set()),
    ("an uninstall", {"Installed": "1", "REMOVE": "ALL"}, {"RemoveTask"}),
    ("the removal of this version by a later one", {"Installed": "1", "REMOVE": "ALL",
                                                    "UPGRADINGPRODUCTCODE": "{LATER}"}, set()),
]
# The Windows the per-machine package is started on, whether it is installed
# already, and whether its launch conditions let it on.
WINDOWS = [("Windows XP", {"VersionNT": "501"}, False),
           ("Windows XP, to uninstall an earlier install", {"VersionNT": "501", "Installed": "1"}, True),
           ("Windows Vista", {"VersionNT": "600"}, True),
           ("Windows 7", {"VersionNT": "601"}, True),
           ("Windows 10 as Windows Installer says it", {"VersionNT": "603", "VersionNT64": "603"}, True),
           ("Windows 10 and later, their own number", {"VersionNT": "1000", "VersionNT64": "1000"}, True)]
packages = {}


def export(package, name):
    """A table's rows, each a dict by column, as msiinfo exports them."""
    text = subprocess.run(["msiinfo", "export", str(package), name], check=True, capture_output=True,
                          text=True).stdout
    lines = text.splitlines()
    return [dict(zip(lines[0].split("\t"), line.split("\t"))) for line in lines[3:]]


def read_package(package):
    return {name: export(package, name) for name in ("Property", "CustomAction", "InstallExecuteSequence",
                                                      "LaunchCondition")}


def setUpModule():
    missing = release.missing_tools()
    if missing:
        raise RuntimeError(f"these tests need the Debian packages {' '.join(missing)}: apt-get install them")
    facts = release.facts()
    # The tables do not depend on the programs' bytes: stand-ins will do.
    with tempfile.TemporaryDirectory(prefix="startlog-conditions-") as folder:
        folder = pathlib.Path(folder)
        for name in facts["programs"].split():
            (folder / name).write_bytes(b"MZ stand-in for " + name.encode())
        for kind in facts["installer_kinds"].split():
            built = folder / f"{kind}.msi"
            release.run([release.script(release.SOURCE, "make-msi.sh"), folder, facts["version"], built, kind])
            packages[kind] = read_package(built)


def properties(tables, state):
    """The properties of a package in a state: its Property table's, then the
    state's."""
    return {**{row["Property"]: row["Value"] for row in tables["Property"]}, **state}


def programs_run_as_the_system(tables, states):
    """Each action of the install's execute sequence that runs a program,
    deferred and not impersonated, in any of the states (name -> properties),
    with the state."""
    actions = {row["Action"]: int(row["Type"]) for row in tables["CustomAction"]}
    found = []
    for row in tables["InstallExecuteSequence"]:
        kind = actions.get(row["Action"])
        if kind is None or kind & KIND_MASK not in PROGRAMS or kind & (IN_SCRIPT | NO_IMPERSONATE) != \
                IN_SCRIPT | NO_IMPERSONATE:
            continue
        for name, state in states.items():
            if msi_conditions.holds(row["Condition"], properties(tables, state)):
                found.append(f"{row['Action']} (type {kind}, {row['Condition']!r}) at {name}")
    return found


def refused_by(tables, state):
    """The launch conditions that do not hold in a state: condition -> message."""
    return {row["Condition"]: row["Description"] for row in tables["LaunchCondition"]
            if not msi_conditions.holds(row["Condition"], properties(tables, state))}


def sequence_row(tables, action):
    [row] = [row for row in tables["InstallExecuteSequence"] if row["Action"] == action]
    return row


class EvaluatorTest(unittest.TestCase):
    def test_each_condition_is_read_as_windows_reads_it(self):
        for condition, given, wanted in CASES:
            with self.subTest(condition=condition, properties=given):
                self.assertIs(msi_conditions.holds(condition, given), wanted)

    def test_a_condition_it_cannot_read_is_refused(self):
        for condition in UNREADABLE:
            with self.subTest(condition):
                with self.assertRaises(ValueError):
                    msi_conditions.holds(condition, {"Name": "x"})


class RepairTest(unittest.TestCase):
    def test_no_program_runs_as_the_system_at_a_repair(self):
        for kind, tables in packages.items():
            with self.subTest(kind):
                self.assertEqual(programs_run_as_the_system(tables, REPAIRS), [])

    def test_the_check_names_a_program_that_would(self):
        tables = packages["per-machine"]
        # CreateTask as it was made at a repair too, and a program the package
        # installs, run at any time.
        again = copy.deepcopy(tables)
        sequence_row(again, "CreateTask")["Condition"] = "NOT Installed OR REINSTALL"
        installed = copy.deepcopy(tables)
        installed["CustomAction"].append({"Action": "Run", "Type": str(18 | IN_SCRIPT | NO_IMPERSONATE)})
        installed["InstallExecuteSequence"].append({"Action": "Run", "Condition": "", "Sequence": "4003"})
        for what, broken, named in (("the task made at a repair", again, "CreateTask"),
                                    ("an installed program", installed, "Run")):
            with self.subTest(what):
                found = programs_run_as_the_system(broken, REPAIRS)
                self.assertEqual(len([line for line in found if line.startswith(f"{named} ")]), len(REPAIRS),
                                 found)

    def test_the_task_is_made_at_an_install_and_an_upgrade_and_removed_at_an_uninstall(self):
        tables = packages["per-machine"]
        for machine, windows in MACHINES.items():
            for what, state, wanted in LIFE:
                with self.subTest(f"{what} on {machine}"):
                    given = properties(tables, {**windows, **state})
                    run = {action for action in ("CreateTask", "RemoveTask")
                           if msi_conditions.holds(sequence_row(tables, action)["Condition"], given)}
                    self.assertEqual(run, wanted)


class LaunchConditionTest(unittest.TestCase):
    def test_the_per_machine_package_refuses_a_windows_before_vista_unless_installed(self):
        tables = packages["per-machine"]
        refusals = []
        for what, state, allowed in WINDOWS:
            with self.subTest(what):
                refused = refused_by(tables, state)
                self.assertEqual(refused == {}, allowed, refused)
                refusals += refused.values()
        [message] = refusals
        self.assertIn("Vista", message)
        self.assertLess(message.index("necesita"), message.index(" / "))
        self.assertGreater(message.index("needs"), message.index(" / "))
        self.assertLessEqual(len(message), 255, "the column holds 255 characters")

    def test_the_per_user_package_sets_no_windows_of_its_own(self):
        tables = packages["per-user"]
        for what, state, _ in WINDOWS:
            with self.subTest(what):
                self.assertEqual(refused_by(tables, state), {})


if __name__ == "__main__":
    unittest.main(verbosity=2)
