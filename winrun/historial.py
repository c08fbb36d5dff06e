"""historial.exe under Wine: the page it writes and the request to open it.

historial.exe writes the history page into the user's temporary folder and
asks Windows to open it with whatever opens .html. In a prefix that has no
browser, a stand-in registered for .html (cmd.exe) writes down the path it
was given, so that a run ends with the page in the prefix's Temp folder and a
record of what Windows was asked to open. A prefix has one Temp folder and
one opener for .html: runs in it, and the suites that register the stand-in,
go one after another, each suite in a prefix of its own.

The page carries each log in three blocks, its bytes, its path and when it
was read, whose text escapes every byte that could end them; carried() reads
every log back, in order, and left_out() how many more the page was not
given.
"""
import pathlib
import re

from winrun import wine

PAGE_NAME = "Historial de Arranques (startlog).html"
BLOCK = re.compile(rb'<script type="text/plain" class="startlog-log" data-state="(\w+)">(.*?)</script>'
                   rb'<script type="text/plain" class="startlog-log-name">(.*?)</script>'
                   rb'<script type="text/plain" class="startlog-log-read">\d\d/\d\d/\d{4} \d\d:\d\d:\d\d</script>',
                   re.S)
LEFT_OUT = re.compile(rb'<script type="text/plain" class="startlog-left-out">([1-9]\d*)</script>')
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


def blocks(page):
    """The page's blocks, which stand together: the logs' matches and the
    left-out count's, or None."""
    logs = list(BLOCK.finditer(page))
    if not logs:
        raise AssertionError("the page carries no log block")
    for before, after in zip(logs, logs[1:]):
        if before.end() != after.start():
            raise AssertionError(f"something between two logs' blocks: {page[before.end():after.start()][:80]!r}")
    if page.count(b'class="startlog-log"') != len(logs):
        raise AssertionError("a log block that is not whole")
    left_out = LEFT_OUT.match(page, logs[-1].end())
    if not left_out and b"startlog-left-out" in page:
        raise AssertionError("a count of logs left out that is not behind the last log")
    return logs, left_out


def carried(page):
    """What a written page (bytes) carries: for every log, in order, its
    state, its bytes and the path it was read from (bytes)."""
    logs, _ = blocks(page)
    return [(state.decode(), decoded(log), decoded(name)) for state, log, name in (m.groups() for m in logs)]


def left_out(page):
    """How many logs the page says it was not given: 0 when it says nothing."""
    _, count = blocks(page)
    return int(count[1]) if count else 0
