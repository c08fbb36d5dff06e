"""The history page with the log in it, written as historial.exe writes it, so
that the page's tests hold it to the same bytes the program is checked
against.

The program puts three blocks a log in place of the page's one LOG_MARKER
comment: the log (or why there is none), the log's full Windows path and the
local time it was read; and one more with how many logs it left out, when it
found more than it shows. The log and the path are escaped so that nothing in them can end
the block or read as markup: a printable ASCII byte stands for itself, save
< > & " ' and the backslash; every other byte is \\x and two lowercase hex
digits.
"""
import re

from history_browser import browser

LOG_MARKER = browser.joiner().LOG_MARKER
# What the log block's data-state may say.
STATES = ("whole", "tail", "missing", "empty", "held", "refused")
READ_AT = re.compile(r"\d\d/\d\d/\d{4} \d\d:\d\d:\d\d")
_STANDS_FOR_ITSELF = frozenset(range(0x20, 0x7F)) - frozenset(b"<>&\"'\\")
_ESCAPED = [chr(byte) if byte in _STANDS_FOR_ITSELF else f"\\x{byte:02x}" for byte in range(256)]


def escaped(data):
    """`data` (bytes) as the text of a block."""
    return "".join(_ESCAPED[byte] for byte in data)


def blocks(state, log, name, read_at):
    """One log's three blocks: `log` is the log's bytes, `name` its path (str,
    put in as UTF-8), `read_at` the time it was read, DD/MM/YYYY HH:MM:SS."""
    if state not in STATES or not READ_AT.fullmatch(read_at):
        raise ValueError(f"no such block: state {state!r}, read at {read_at!r}")
    return (f'<script type="text/plain" class="startlog-log" data-state="{state}">{escaped(log)}</script>'
            f'<script type="text/plain" class="startlog-log-name">{escaped(name.encode("utf-8"))}</script>'
            f'<script type="text/plain" class="startlog-log-read">{read_at}</script>')


def left_out_block(count):
    """The block that says how many logs found were left out of the page."""
    return f'<script type="text/plain" class="startlog-left-out">{count}</script>'


def page_with_log(page, state, log=b"", name="C:\\Users\\Ana\\startlog\\Registro de Arranques.txt",
                  read_at="05/03/2024 09:07:03", blocks_text=None):
    """The joined page's text `page` with one log's blocks in place of its
    marker, or with `blocks_text` as they are, for a page damaged on its way."""
    return page_with_blocks(page, blocks(state, log, name, read_at) if blocks_text is None else blocks_text)


def page_with_logs(page, logs, left_out=0, read_at="05/03/2024 09:07:03"):
    """The page with several logs in it, each (state, bytes, path), and the
    count left out when there is one."""
    text = "".join(blocks(state, log, name, read_at) for state, log, name in logs)
    return page_with_blocks(page, text + (left_out_block(left_out) if left_out else ""))


def page_with_blocks(page, blocks_text):
    if page.count(LOG_MARKER) != 1:
        raise ValueError(f"the page must hold {LOG_MARKER} exactly once")
    return page.replace(LOG_MARKER, blocks_text)
