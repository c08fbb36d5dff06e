"""historial.exe under Wine when things go wrong: a temporary folder too small
for the page ends the run with 1 after a message box, with no page left and
nothing opened; two runs at once each open a page of their own; a device or
a pipe named on the command line is refused, never read."""
import concurrent.futures
import datetime
import os
import pathlib
import shutil
import subprocess
import tempfile
import unittest
from unittest import mock

import page_blocks
import suites
from winrun import display as display_of_our_own
from winrun import historial, layout, log, patience, wine

setUpModule = suites.module_setup(__file__)

# The temporary folder of the full-disk case: a tmpfs this small holds the
# page's own part (about 60 KB) and little more.
TEMP_FOLDER_KIB = 256
# Two megabytes of records, which escaped grow by more than a fifth: the disk
# fills while most of the page is still to go out in 64 KiB pieces, where a
# page once ran past its buffer and crashed.
FULL_LOG_RECORDS = 2 * 1024 * 1024 // log.LENGTH
BOX_CAPTION = "^Historial de Arranques$"


def records(count, first=datetime.datetime(2020, 1, 6, 8, 0, 0)):
    """A log of `count` starts an hour apart, as startlog.exe writes them."""
    return b"".join(log.text_of(first + datetime.timedelta(hours=hour)) + b"\r\n"
                    for hour in range(count))


def register_recording_stand_in(prefix, folder):
    """Makes a batch file open .html in `prefix`: for each page it is asked to
    open it writes the path it was given into a file of `folder` (made here)
    named as the page. Stand-ins started at once never share a file, as they
    would with one record: cmd.exe opens what it writes to for itself alone,
    and the second would find it held and write nothing. Its path is given
    to cmd.exe unquoted, so this machine's temporary folder has no spaces."""
    folder.mkdir()
    script = folder.parent / "record-page.cmd"
    script.write_bytes(b'@echo %~1> "' + wine.windows_path(folder).encode() + b'\\%~nx1"\r\n')
    wine.open_html_with(prefix, rf'C:\windows\system32\cmd.exe /c {wine.windows_path(script)} "%1"',
                        "startlog.test.pages")


def asked_pages(folder):
    """The records of the stand-in above that are whole, by page name."""
    return {record.name: record for record in folder.iterdir() if record.read_bytes().endswith(b"\n")}


def wait_for_asked_pages(prefix, folder, count):
    """The stand-in's records once there are `count` of them."""
    try:
        wine.wait_for(lambda: len(asked_pages(folder)) >= count, None, prefix,
                      f"the stand-in to write down {count} pages")
    except patience.Stalled:
        raise AssertionError(f"the stand-in was asked to open {sorted(asked_pages(folder))}, "
                             f"not {count} pages") from None
    return asked_pages(folder)


def unmount(folder):
    if subprocess.run(["umount", str(folder)]).returncode:
        # Something still holds it: detached now, it goes once let go.
        subprocess.run(["umount", "--lazy", str(folder)], check=True)


class FullTempFolderTest(unittest.TestCase):
    """The temporary folder on a small tmpfs, and the message box watched on
    an X display of our own."""

    @classmethod
    def setUpClass(cls):
        cls.display = display_of_our_own.start_display(cls.addClassCleanup)
        # The prefix's first process starts its desktop on its display, so
        # every Wine process of this prefix, from the stand-in's registration
        # on, runs on this one; the prefix's server ends before the display.
        cls.enterClassContext(mock.patch.dict(os.environ, DISPLAY=cls.display))
        cls.prefix = wine.target().prefix("historial-faults-display")
        cls.addClassCleanup(wine.end_server, cls.prefix, True)
        # A crash ends the run with its own code, not in Wine's dialog about
        # it, which would wait on the display for ever.
        wine.run(cls.prefix, "reg", ["add", r"HKCU\Software\Wine\WineDbg", "/v", "ShowCrashDialog",
                                     "/t", "REG_DWORD", "/d", "0", "/f"]).expect(0)

    def setUp(self):
        self.root = pathlib.Path(tempfile.mkdtemp(prefix="startlog-historial-faults-"))
        self.addCleanup(shutil.rmtree, self.root, ignore_errors=True)
        self.folder = self.root / "program"
        self.folder.mkdir()
        self.exe = self.folder / "historial.exe"
        shutil.copy(wine.target().programs.historial, self.exe)
        self.log = self.folder / log.NAME
        self.asked = self.root / "asked"
        register_recording_stand_in(self.prefix, self.asked)
        self.temp = self.root / "temp"
        self.temp.mkdir()
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={TEMP_FOLDER_KIB}k",
                                  "startlog-temp", str(self.temp)], capture_output=True, text=True)
        if mounted.returncode:
            self.skipTest("cannot mount a small tmpfs here: " + mounted.stderr.strip())
        self.addCleanup(unmount, self.temp)

    def temp_folder_command(self):
        """historial.exe with the small folder as its TMP and TEMP, through
        cmd.exe: Wine hands a program started from here the prefix's own
        TMP and TEMP, whatever this process's are. cmd.exe hands on the
        program's exit code, of which wine64 hands on the lowest byte."""
        temp = wine.windows_path(self.temp)
        return "cmd", ["/c", f"set TMP={temp}&&set TEMP={temp}&&{wine.windows_path(self.exe)}"]

    def test_a_page_too_large_for_the_temp_folder_leaves_nothing_and_ends_with_1(self):
        self.log.write_bytes(records(FULL_LOG_RECORDS))
        program, _, output = wine.start(self.prefix, *self.temp_folder_command(), cwd=self.root)
        self.addCleanup(output.unlink)
        try:
            box = display_of_our_own.wait_for_window(self.display, BOX_CAPTION, program, self.prefix)
            if box is None:
                # Wine's account of a crash starts with what went wrong.
                self.fail(f"no message box appeared (exit code {program.poll()}); the output:\n"
                          + output.read_text("latin-1")[:wine.REPORTED_OUTPUT])
            self.assertIsNone(program.poll(), "the program waits for the box to be closed")
            self.assertEqual(list(self.temp.iterdir()), [], "the half-written page is left")
            layout.artifacts().mkdir(parents=True, exist_ok=True)
            patience.run(["import", "-display", self.display, "-window", "root",
                          str(layout.artifacts() / "historial-full-temp-folder.png")], check=True)
            env = {**os.environ, "DISPLAY": self.display}
            patience.run(["xdotool", "windowfocus", "--sync", box], env=env, check=True)
            patience.run(["xdotool", "key", "Return"], env=env, check=True)
            # A crash ends with another code (0xC0000005's lowest byte is 5).
            self.assertEqual(wine.wait(program, self.prefix, output), 1, output.read_text("latin-1"))
        finally:
            if program.poll() is None:
                program.kill()
        self.assertEqual(list(self.temp.iterdir()), [], "a page is left")
        self.assertEqual(asked_pages(self.asked), {}, "the browser was asked to open a page")

        # The same folder takes a page that fits: it was the run's
        # temporary folder, and it was too small.
        small = records(1)
        self.log.write_bytes(small)
        wine.run(self.prefix, *self.temp_folder_command(), cwd=self.root).expect(0)
        # One page asked: had the failed run asked too, its record would be here by now.
        [(name, record)] = wait_for_asked_pages(self.prefix, self.asked, 1).items()
        self.assertRegex(name, historial.PAGE_NAME)
        self.assertEqual(record.read_text("latin-1").strip(), wine.windows_path(self.temp / name))
        self.assertEqual([page.name for page in self.temp.iterdir()], [name])
        self.assertEqual(page_blocks.carried((self.temp / name).read_bytes()),
                         [("whole", small, wine.windows_path(self.log).encode())])


class OwnPageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.prefix = wine.target().prefix("historial-faults")

    def setUp(self):
        self.root = pathlib.Path(tempfile.mkdtemp(prefix="startlog-historial-faults-"))
        self.addCleanup(shutil.rmtree, self.root, ignore_errors=True)
        self.exe = self.root / "historial.exe"
        shutil.copy(wine.target().programs.historial, self.exe)

    def test_two_runs_at_once_each_open_a_page_of_their_own(self):
        asked = self.root / "asked"
        register_recording_stand_in(self.prefix, asked)
        logs = {}
        for number, machine in enumerate(("PC01", "PC02"), 1):
            path = self.root / machine / log.NAME
            path.parent.mkdir()
            path.write_bytes(records(number))
            logs[wine.windows_path(path).encode()] = path.read_bytes()
        with concurrent.futures.ThreadPoolExecutor(max_workers=len(logs)) as pair:
            runs = [pair.submit(wine.run, self.prefix, self.exe, [name.decode()], cwd=self.root)
                    for name in logs]
            for run in runs:
                run.result().expect(0)
        shown = {}
        for name, record in wait_for_asked_pages(self.prefix, asked, len(logs)).items():
            with self.subTest(name):
                self.assertRegex(name, historial.PAGE_NAME)
                _, page = historial.opened_page(self.prefix, record)
                [(state, carried, path)] = page_blocks.carried(page.read_bytes())
                self.assertEqual((state, carried), ("whole", logs.get(path)))
                shown[path] = name
        self.assertEqual(sorted(shown), sorted(logs), f"the pages asked: {shown}")

    def test_a_device_or_a_pipe_named_is_refused(self):
        record = self.root / "opened.txt"
        historial.register_stand_in(self.prefix, record)
        fifo = self.root / "registro"
        os.mkfifo(fifo)
        # This Wine, as Windows, makes NUL a device in any folder and by its
        # device path; a Unix FIFO reached through Z: is no disk file to it.
        for name in ("NUL", r"\\.\NUL", wine.windows_path(self.root / "NUL"), wine.windows_path(fifo)):
            with self.subTest(name):
                _, page = historial.show_history(self.prefix, self.exe, record, [name], cwd=self.root)
                page = page.read_bytes()
                self.assertEqual(page_blocks.carried(page), [("refused", b"", name.encode())])
                self.assertEqual(page_blocks.errors(page), ["device"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
