"""The history page with the logs in it, written as historial.exe writes it,
so that the page's tests hold it to the same bytes the program is checked
against.

The program puts blocks in place of the page's one LOG_MARKER comment. First
three a log: the log (or why there is none: a refused log says which Windows
error, or `device` for what is no disk file), the log's full Windows path and
the local time it was read. Then one for each folder it could not search, with
the Windows error and the folder's path, at most MAX_UNSEARCHED of them. Last,
one for each reason it left logs out, in the order of LEFT_OUT_REASONS, with
how many. A log and a path are escaped so that nothing in them can end the
block or read as markup: a printable ASCII byte stands for itself, save
< > & " ' and the backslash; every other byte is \\x and two lowercase hex
digits.
"""
import re

from browsers import browser

LOG_MARKER = browser.joiner().LOG_MARKER
# What the log block's data-state may say.
STATES = ("whole", "tail", "missing", "empty", "held", "refused")
# Why logs were left out, in the order their blocks come: beyond the 100
# shown, a path too long for the program, the page at its size ceiling, and
# folders that could not be searched beyond those named.
LEFT_OUT_REASONS = ("most", "long", "size", "unsearched")
MAX_UNSEARCHED = 16
READ_AT = re.compile(r"\d\d/\d\d/\d{4} \d\d:\d\d:\d\d")
_STANDS_FOR_ITSELF = frozenset(range(0x20, 0x7F)) - frozenset(b"<>&\"'\\")
_ESCAPED = [chr(byte) if byte in _STANDS_FOR_ITSELF else f"\\x{byte:02x}" for byte in range(256)]


def escaped(data):
    """`data` (bytes) as the text of a block."""
    return "".join(_ESCAPED[byte] for byte in data)


def _is_code(error):
    return isinstance(error, int) and 0 <= error <= 0xFFFFFFFF


def blocks(state, log, name, read_at, error=None):
    """One log's three blocks: `log` is the log's bytes, `name` its path (str,
    put in as UTF-8), `read_at` the time it was read, DD/MM/YYYY HH:MM:SS;
    `error`, for a refused log alone, the Windows error (int) or "device"."""
    refused = state == "refused"
    if (state not in STATES or not READ_AT.fullmatch(read_at) or
            (refused and not (error == "device" or _is_code(error))) or (not refused and error is not None)):
        raise ValueError(f"no such block: state {state!r}, error {error!r}, read at {read_at!r}")
    because = f' data-error="{error}"' if refused else ""
    return (f'<script type="text/plain" class="startlog-log" data-state="{state}"{because}>{escaped(log)}</script>'
            f'<script type="text/plain" class="startlog-log-name">{escaped(name.encode("utf-8"))}</script>'
            f'<script type="text/plain" class="startlog-log-read">{read_at}</script>')


def unsearched_block(error, path):
    """The block of a folder that could not be searched: `error` the Windows
    error (int), `path` the folder's (str)."""
    if not _is_code(error):
        raise ValueError(f"no such Windows error: {error!r}")
    return f'<script type="text/plain" class="startlog-unsearched" data-error="{error}">{escaped(path.encode("utf-8"))}</script>'


def left_out_blocks(left_out):
    """The blocks that say how many logs were left out, from `left_out`, a
    dict of reason to count: each reason given, in their order."""
    if set(left_out) - set(LEFT_OUT_REASONS) or not all(isinstance(n, int) and n > 0 for n in left_out.values()):
        raise ValueError(f"no such count left out: {left_out!r}")
    return "".join(f'<script type="text/plain" class="startlog-left-out" data-reason="{reason}">{left_out[reason]}</script>'
                   for reason in LEFT_OUT_REASONS if reason in left_out)


def page_with_log(page, state, log=b"", name="C:\\Users\\Ana\\startlog\\Registro de Arranques.txt",
                  read_at="05/03/2024 09:07:03", blocks_text=None, error=None):
    """The joined page's text `page` with one log's blocks in place of its
    marker, or with `blocks_text` as they are, for a page damaged on its way."""
    return page_with_blocks(page, blocks(state, log, name, read_at, error) if blocks_text is None else blocks_text)


def page_with_logs(page, logs, left_out=None, read_at="05/03/2024 09:07:03", unsearched=()):
    """The page with several logs in it, each (state, bytes, path), or (state,
    bytes, path, error) for a refused one; then the folders not searched, each
    (error, path); then the counts left out, a dict of reason to count."""
    if len(unsearched) > MAX_UNSEARCHED:
        raise ValueError(f"at most {MAX_UNSEARCHED} folders are named")
    text = "".join(blocks(state, log, name, read_at, *error) for state, log, name, *error in logs)
    text += "".join(unsearched_block(error, path) for error, path in unsearched)
    return page_with_blocks(page, text + left_out_blocks(left_out or {}))


def page_with_blocks(page, blocks_text):
    if page.count(LOG_MARKER) != 1:
        raise ValueError(f"the page must hold {LOG_MARKER} exactly once")
    return page.replace(LOG_MARKER, blocks_text)
