"""historial.exe under Wine: the page it writes and the request to open it.

historial.exe writes the history page into the user's temporary folder and
asks Windows to open it with whatever opens .html. In a prefix that has no
browser, a stand-in registered for .html (cmd.exe) writes down the path it
was given, so that a run ends with the page in the prefix's Temp folder and a
record of what Windows was asked to open. A prefix has one Temp folder and
one opener for .html: runs in it, and the suites that register the stand-in,
go one after another, each suite in a prefix of its own.

The page carries the log in blocks whose text escapes every byte that could
end them (history_browser/carried_log.py writes them the same way for the
page's tests); carried() reads them back.
"""
import pathlib
import re

from winrun import wine

PAGE_NAME = "Historial de Arranques (startlog).html"
BLOCK = re.compile(rb'<script type="text/plain" id="startlog-log" data-state="(\w+)">(.*?)</script>'
                   rb'<script type="text/plain" id="startlog-log-name">(.*?)</script>', re.S)
ESCAPE = re.compile(rb"\\x([0-9a-f]{2})")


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
    [page] = pathlib.Path(prefix).glob(f"drive_c/users/*/Temp/{PAGE_NAME}")
    return asked, page


def show_history(prefix, exe, record, args=(), cwd=None):
    """Runs historial.exe (`exe`) to its end, which must be 0, and gives what
    opened_page() gives."""
    pathlib.Path(record).unlink(missing_ok=True)
    wine.run(prefix, exe, args, cwd=cwd).expect(0)
    return opened_page(prefix, record)


def decoded(text):
    """A block's text back to bytes: \\xHH is that byte, every other byte
    stands for itself, and none of < > & " ' may stand alone."""
    if re.search(rb"[<>&\"']|\\(?!x[0-9a-f]{2})", text):
        raise AssertionError(f"a byte that should be escaped stands alone: {text[:80]!r}")
    return ESCAPE.sub(lambda m: bytes([int(m[1], 16)]), text)


def carried(page):
    """What a written page (bytes) carries: the log's state, its bytes and
    the path it was read from (bytes)."""
    found = BLOCK.search(page)
    if not found:
        raise AssertionError("the page carries no log block")
    state, log, name = found.groups()
    return state.decode(), decoded(log), decoded(name)
