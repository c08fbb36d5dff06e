"""The real program under Wine: where the log goes, what a start appends, and
what happens when the log cannot be written; and the program in a machine's
folder on a shared folder, started at sign-in by its UNC path."""
import datetime
import shutil
import subprocess
import unittest

import suites
from fixtures import ProgramTest
from winrun import log, wine

setUpModule = suites.module_setup(__file__)


class LogTest(ProgramTest):
    def test_a_start_appends_one_record_of_its_moment_beside_the_executable(self):
        before = datetime.datetime.now().replace(microsecond=0)
        self.start_program()
        after = datetime.datetime.now()
        self.assertEqual(sorted(p.name for p in self.elsewhere.iterdir()), [],
                         "nothing in the current directory")
        [record] = self.assert_records(self.log.read_bytes(), 1)
        self.assertLessEqual(before, log.moment_of(record))
        self.assertLessEqual(log.moment_of(record), after)

    def test_each_start_adds_a_record_behind_what_the_log_held(self):
        old = b"01/01/2020 a las 00:00:00\r\nno line end \xe9\x1a"
        self.log.write_bytes(old)
        for _ in range(3):
            self.start_program()
        data = self.log.read_bytes()
        self.assertTrue(data.startswith(old))
        records = self.assert_records(data[len(old):], 3)
        moments = [log.moment_of(r) for r in records]
        self.assertEqual(moments, sorted(moments))

    def test_the_command_line_changes_nothing(self):
        self.start_program("-x", "/y", "a  b")
        self.assert_records(self.log.read_bytes(), 1)


class UnwritableLogTest(ProgramTest):
    old = b"01/01/2020 a las 00:00:00\r\n"

    def test_an_unwritable_log_is_left_as_it_was_and_the_exit_code_is_zero(self):
        self.log.write_bytes(self.old)
        # As root neither mode 0444 nor the read-only attribute stops a write;
        # the immutable flag does, and Wine reports it as access denied.
        if subprocess.run(["chattr", "+i", str(self.log)], capture_output=True).returncode:
            self.skipTest("this file system has no immutable flag (chattr +i refused)")
        self.addCleanup(subprocess.run, ["chattr", "-i", str(self.log)])
        self.start_program()
        self.assertEqual(self.log.read_bytes(), self.old)

    def test_a_log_held_open_by_another_program_is_left_as_it_was(self):
        self.log.write_bytes(self.old)
        release = self.root / "release"
        holder, _, output = wine.start(self.prefix, wine.target().programs.hold_file,
                                       [self.log, release])
        self.addCleanup(output.unlink)
        try:
            self.assertTrue(wine.wait_for(lambda: b"held" in output.read_bytes(), holder,
                                          self.prefix, "hold_file to hold the log"),
                            output.read_text(errors="replace"))
            self.start_program()
            self.assertEqual(self.log.read_bytes(), self.old)
        finally:
            release.touch()
            wine.wait(holder, self.prefix, output)
        self.assertEqual(holder.returncode, 0)
        self.start_program()  # once released, the log takes records again
        self.assert_records(self.log.read_bytes()[len(self.old):], 1)

    def test_a_folder_in_the_logs_place_is_left_as_it_was(self):
        self.log.mkdir()
        self.start_program()
        self.assertTrue(self.log.is_dir())
        self.assertEqual(list(self.log.iterdir()), [])


RUN_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Run"
SHARE = r"\\servidor\registros"


class SharedFolderTest(ProgramTest):
    """Each machine's startlog.exe in its own folder on \\servidor\registros,
    started as a sign-in starts the Run value that names it by that path. Wine
    reaches a share through the prefix's dosdevices/unc folder, where the share
    is linked to a folder here."""
    # The machines' folders on the share. A folder its user may not write to
    # is not tried here: on a Wine that misnames programs on a share nothing
    # can be written anyway, and making one read-only takes a mount, which
    # would change the whole machine's mounts under the other suites.
    MACHINES = ["PC01", "PC02"]

    def setUp(self):
        super().setUp()
        self.share = self.root / "share"
        for machine in self.MACHINES:
            (self.share / machine).mkdir(parents=True)
            shutil.copy(wine.target().programs.startlog, self.share / machine / "startlog.exe")
        self.link_share()
        # The sign-in starts every Run value: the prefix is shared, so say so
        # plainly when another suite left one behind.
        self.assertEqual(wine.registry_values(self.prefix, RUN_KEY), {}, "the prefix has Run values already")
        self.addCleanup(wine.import_registry, self.prefix, {RUN_KEY: {"startlog": None}})

    def link_share(self):
        unc = self.prefix / "dosdevices" / "unc"
        link = unc / "servidor" / "registros"
        link.parent.mkdir(parents=True, exist_ok=True)
        if link.is_symlink():  # left by a run that died
            link.unlink()
        link.symlink_to(self.share)

        def unlink():
            link.unlink()
            for folder in (link.parent, unc):
                try:
                    folder.rmdir()
                except OSError:
                    pass

        self.addCleanup(unlink)

    def why_wine_misnames_programs_on_shares(self):
        """None where a program started from the share is given its own file
        by that path, the path startlog takes its folder from; else why not."""
        probe = self.share / "probe"
        probe.mkdir()
        shutil.copy(wine.target().programs.own_path, probe / "own_path.exe")
        started_as = SHARE + r"\probe\own_path.exe"
        named = wine.run(self.prefix, started_as, cwd=self.elsewhere).expect(0).output.strip()
        shutil.rmtree(probe)
        if named.lower() == started_as.lower():
            return None
        return f"this Wine names a program started as {started_as} {named}, which is no path on the share"

    def files(self):
        """Every file of this test's folders, named from there, and every log
        in Wine's C:, with their bytes."""
        found = {str(p.relative_to(self.root)): p for p in self.root.rglob("*") if p.is_file()}
        found.update((str(p), p) for p in (self.prefix / "drive_c").rglob("*") if log.NAME in p.name)
        return {name: p.read_bytes() for name, p in found.items()}

    def sign_in(self, command):
        """Sets the Run value to `command` and starts it as a sign-in does;
        gives what the sign-in said."""
        wine.import_registry(self.prefix, {RUN_KEY: {"startlog": command}})
        return wine.run(self.prefix, wine.target().programs.sign_in, cwd=self.elsewhere).expect(0).output

    def test_a_sign_in_from_the_share_writes_only_in_its_machines_folder(self):
        misnamed = self.why_wine_misnames_programs_on_shares()
        for machine in self.MACHINES:
            with self.subTest(machine=machine):
                command = f'"{SHARE}\\{machine}\\startlog.exe"'
                before = self.files()
                started = datetime.datetime.now().replace(microsecond=0)
                said = self.sign_in(command)
                ended = datetime.datetime.now()
                self.assertEqual(said.strip(), f"startlog: {command} -> exit 0")
                after = self.files()
                changed = sorted(name for name in after if after[name] != before.get(name))
                # Where Wine misnames the program, the log can land nowhere, and
                # must not land anywhere else (the working folder above all).
                lands = not misnamed
                log_name = f"share/{machine}/{log.NAME}"
                self.assertEqual(changed, [log_name] if lands else [])
                if lands:
                    [record] = self.assert_records(after[log_name], 1)
                    self.assertLessEqual(started, log.moment_of(record))
                    self.assertLessEqual(log.moment_of(record), ended)
                else:
                    self.skipTest(f"{misnamed}: the log on the share cannot be checked here")


if __name__ == "__main__":
    unittest.main(verbosity=2)
