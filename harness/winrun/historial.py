"""historial.exe under Wine: the page it writes and the request to open it.

historial.exe writes the history page into the user's temporary folder, a new
file each run named as PAGE_NAME says, and asks Windows to open it with
whatever opens .html. In a prefix that has no browser, a stand-in registered
for .html (cmd.exe) writes down the path it was given, so that a run ends with
the page in the prefix's Temp folder and a record of what Windows was asked
to open. A prefix has one Temp folder and one opener for .html: runs in it,
and the suites that register the stand-in, go one after another, each suite
in a prefix of its own.

The page carries each log in three blocks, its bytes (or why there are none,
with the Windows error when it was refused), its path and when it was read;
then a block for each folder that could not be searched; then one for each
reason logs were left out. Their text escapes every byte that could end
them. carried() reads every log back, in order, errors() why each refused one
was, unsearched() the folders, and left_out() and left_out_by_reason() how
many more logs the page was not given.
"""
import glob
import ntpath
import pathlib
import re

from winrun import wine

# A page a run writes: the program's process id and a counter, in hex.
PAGE_NAME = re.compile(r"\AHistorial de Arranques \(startlog\) [0-9a-f]{8}-[0-9a-f]{4}\.html\Z")
STATES = (b"whole", b"tail", b"missing", b"empty", b"held", b"refused")
LEFT_OUT_REASONS = (b"most", b"long", b"size", b"unsearched")
MAX_UNSEARCHED = 16
# A Windows error in decimal, without leading zeros.
CODE = rb"0|[1-9]\d{0,9}"
BLOCK = re.compile(rb'<script type="text/plain" class="startlog-log" data-state="(\w+)"(?: data-error="(' + CODE +
                   rb'|device)")?>(.*?)</script>'
                   rb'<script type="text/plain" class="startlog-log-name">(.*?)</script>'
                   rb'<script type="text/plain" class="startlog-log-read">\d\d/\d\d/\d{4} \d\d:\d\d:\d\d</script>',
                   re.S)
UNSEARCHED = re.compile(rb'<script type="text/plain" class="startlog-unsearched" data-error="(' + CODE +
                        rb')">(.*?)</script>', re.S)
LEFT_OUT = re.compile(rb'<script type="text/plain" class="startlog-left-out" data-reason="(\w+)">([1-9]\d*)</script>')
FIRST_BLOCK = re.compile(rb'<script type="text/plain" class="startlog-')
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


def decoded(text):
    """A block's text back to bytes: \\xHH is that byte, every other byte
    stands for itself, and none of < > & " ' may stand alone."""
    if re.search(rb"[<>&\"']|\\(?!x[0-9a-f]{2})", text):
        raise AssertionError(f"a byte that should be escaped stands alone: {text[:80]!r}")
    return ESCAPE.sub(lambda m: bytes([int(m[1], 16)]), text)


def _error(text):
    return None if text is None else "device" if text == b"device" else int(text)


def blocks(page):
    """The page's blocks, which stand together and in order: the logs'
    matches, the unsearched folders' and the left-out counts'."""
    first = FIRST_BLOCK.search(page)
    if not first:
        raise AssertionError("the page carries no block")
    at = first.start()

    def run(pattern):
        nonlocal at
        found = []
        while match := pattern.match(page, at):
            found.append(match)
            at = match.end()
        return found

    logs, unsearched, left_out = run(BLOCK), run(UNSEARCHED), run(LEFT_OUT)
    if page.count(b'class="startlog-') != 3 * len(logs) + len(unsearched) + len(left_out):
        raise AssertionError(f"a block that is not whole, or out of its place: {page[at:at + 80]!r}")
    for match in logs:
        state, error = match[1], match[2]
        if state not in STATES or (state == b"refused") != (error is not None):
            raise AssertionError(f"a log block of state {state!r} with error {error!r}")
    codes = [match[2] for match in logs if match[2] not in (None, b"device")] + [match[1] for match in unsearched]
    if any(int(code) > 0xFFFFFFFF for code in codes):
        raise AssertionError(f"a Windows error beyond 32 bits among {codes}")
    if len(unsearched) > MAX_UNSEARCHED:
        raise AssertionError(f"{len(unsearched)} folders named, more than {MAX_UNSEARCHED}")
    reasons = [match[1] for match in left_out]
    if reasons != [reason for reason in LEFT_OUT_REASONS if reason in reasons]:
        raise AssertionError(f"reasons left out that are unknown, twice or out of order: {reasons}")
    return logs, unsearched, left_out


def carried(page):
    """What a written page (bytes) carries: for every log, in order, its
    state, its bytes and the path it was read from (bytes)."""
    logs, _, _ = blocks(page)
    return [(m[1].decode(), decoded(m[3]), decoded(m[4])) for m in logs]


def errors(page):
    """For every log, in order, the Windows error it was refused with (an
    int, or "device" for what is no disk file), or None when not refused."""
    logs, _, _ = blocks(page)
    return [_error(m[2]) for m in logs]


def unsearched(page):
    """The folders that could not be searched, in order: (Windows error, the
    folder's path as bytes)."""
    _, folders, _ = blocks(page)
    return [(int(m[1]), decoded(m[2])) for m in folders]


def left_out_by_reason(page):
    """How many logs the page says it was not given, by reason: most, long,
    size or unsearched; a reason it does not give is not there."""
    _, _, counts = blocks(page)
    return {m[1].decode(): int(m[2]) for m in counts}


def left_out(page):
    """How many logs the page says it was not given, for any reason: 0 when
    it says nothing."""
    return sum(left_out_by_reason(page).values())
