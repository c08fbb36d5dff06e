"""historial.exe under Wine: the page it writes and the request to open it.

historial.exe writes the history page into the user's temporary folder, a new
file each run named as PAGE_NAME says, and asks Windows to open it with
whatever opens .html. In a prefix that has no browser, a stand-in registered
for .html (cmd.exe) writes down the path it was given, so that a run ends with
the page in the prefix's Temp folder and a record of what Windows was asked
to open. A prefix has one Temp folder and one opener for .html: runs in it,
and the suites that register the stand-in, go one after another, each suite
in a prefix of its own.

What the page carries, page_blocks reads back.
"""
import glob
import ntpath
import pathlib
import re

from winrun import wine

# A page a run writes: the program's process id and a counter, in hex.
PAGE_NAME = re.compile(r"\AHistorial de Arranques \(startlog\) [0-9a-f]{8}-[0-9a-f]{4}\.html\Z")


def register_stand_in(prefix, record):
    """Makes cmd.exe open .html in `prefix`: it writes the path it is given
    into `record`, a file here."""
    pathlib.Path(record).unlink(missing_ok=True)
    wine.open_html_with(prefix, rf"C:\windows\system32\cmd.exe /c echo %1> {wine.windows_path(record)}",
                        "startlog.test.page")


def opened_page(prefix, record):
    """Waits until the stand-in has written down what it was asked to open.
    Gives that path, as Windows named it, and the written page, as a path in
    the prefix."""
    record = pathlib.Path(record)
    # cmd.exe makes the file before it writes the line into it.
    if not wine.wait_for(lambda: record.exists() and record.read_bytes().endswith(b"\n"), None, prefix,
                         "the stand-in to write down the page"):
        raise AssertionError("the stand-in for the browser was never asked to open the page")
    asked = record.read_text(encoding="latin-1").strip().strip('"')
    pages = list(pathlib.Path(prefix).glob(f"drive_c/users/*/Temp/{glob.escape(asked_name(asked))}"))
    if len(pages) != 1:
        raise AssertionError(f"asked to open {asked}, which is not one page in the Temp folder: {pages}")
    return asked, pages[0]


def asked_name(asked):
    """The file name in the path Windows was asked to open."""
    return ntpath.basename(asked)


def show_history(prefix, exe, record, args=(), cwd=None):
    """Runs historial.exe (`exe`) to its end, which must be 0, and gives what
    opened_page() gives."""
    pathlib.Path(record).unlink(missing_ok=True)
    wine.run(prefix, exe, args, cwd=cwd).expect(0)
    return opened_page(prefix, record)

