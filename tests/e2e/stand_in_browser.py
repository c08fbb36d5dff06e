"""A stand-in for the browser, in a Wine prefix: cmd.exe registered as what
opens .html files writes down the page it was asked to open. historial.exe
and the Start-menu entry that starts it are checked through it: which page
they asked Windows to open, and what that page carries."""
import re

from winrun import wine

# Where historial.exe writes the page: the user's temporary folder.
PAGE_NAME = "Historial de Arranques (startlog).html"
# Wine's ShellExecuteW finds an association under HKLM, not under HKCU.
CLASSES = r"HKLM\Software\Classes"
BLOCK = re.compile(rb'<script type="text/plain" id="startlog-log" data-state="(\w+)">(.*?)</script>'
                   rb'<script type="text/plain" id="startlog-log-name">(.*?)</script>', re.S)
ESCAPE = re.compile(rb"\\x([0-9a-f]{2})")


def register(prefix, record):
    """Makes the stand-in what opens .html files in PREFIX; it writes the
    path it is given into RECORD, a file of this machine."""
    record.unlink(missing_ok=True)
    wine.import_registry(prefix, {
        rf"{CLASSES}\.html": {"": "startlog.test.page"},
        rf"{CLASSES}\startlog.test.page\shell\open\command": {
            "": rf"C:\windows\system32\cmd.exe /c echo %1> {wine.windows_path(record)}"}})


def opened_page(prefix, record):
    """Waits for the stand-in to write down the page it was asked to open,
    checks that it is the page in the user's temporary folder and gives that
    page's bytes."""
    # cmd.exe makes the file before it writes the line into it.
    if not wine.wait_for(lambda: record.exists() and record.read_bytes().endswith(b"\n"), None,
                         prefix, "the stand-in browser to write down the page"):
        raise AssertionError("the stand-in browser was not asked to open anything")
    asked = record.read_text(encoding="latin-1").strip().strip('"')
    if not asked.endswith("\\" + PAGE_NAME):
        raise AssertionError(f"the stand-in browser was asked to open {asked}, not the history page")
    [page] = prefix.glob(f"drive_c/users/*/Temp/{PAGE_NAME}")
    return page.read_bytes()


def decoded(text):
    """A block's text back to bytes: \\xHH is that byte, every other byte
    stands for itself, and none of < > & " ' may stand alone."""
    if re.search(rb"[<>&\"']|\\(?!x[0-9a-f]{2})", text):
        raise AssertionError(f"a byte that should be escaped stands alone: {text[:80]!r}")
    return ESCAPE.sub(lambda m: bytes([int(m[1], 16)]), text)


def carried(page):
    """What a written page carries: the log's state, its bytes and the path
    it was read from (bytes)."""
    found = BLOCK.search(page)
    if not found:
        raise AssertionError("the page carries no log block")
    state, log, name = found.groups()
    return state.decode(), decoded(log), decoded(name)
