"""The blocks historial.exe writes into the history page in place of its one
LOG_MARKER comment: written here as the program writes them, for the page's
tests, and read back, for the tests of the program, by the same rules.

First three blocks a log: the log, its full Windows path and the local time
it was read (DD/MM/YYYY HH:MM:SS). The log block's data-state says what it
holds; a tail also says, in data-limit, how many of the log's last bytes the
page holds, which are the bytes it carries (from 1 up to LOG_WINDOW_BYTES),
and a refused log says why in data-error: the Windows
error, or NOT_A_DISK_FILE for what is no disk file. Then one block for each
folder that could not be searched, with the Windows error and the folder's
path, at most MOST_UNSEARCHED of them. Then one for each log left out that
the program names, at most MOST_LEFT_OUT_NAMED of them in all, with its
reason (one of NAMES_LOGS) and its path. Last, one for each reason logs were
left out, in the order of LEFT_OUT_REASONS, with the limit they were beyond
in data-limit and how many as its text, no fewer than the logs it names for
that reason. A log's bytes and a path (as UTF-8)
are escaped as facts.escaped() says, so nothing in them can end a block.

The reader takes this format alone, to the byte: a program that writes
anything else fails the tests that read its pages. Blocks that break the
rules raise Malformed, whether read from a page or asked of the writer.
"""
import codecs
import collections
import datetime
import os
import re

import facts

# The states and reasons whose blocks differ from the others'; facts has them all.
TAIL = "tail"
REFUSED = "refused"
WITH_BYTES = ("whole", TAIL)
# The limit each reason's logs were beyond, as its block says.
LIMIT_OF_REASON = {"long": facts.PATH_UNITS, "size": facts.MOST_PAGE_LOG_BYTES, "unsearched": facts.MOST_UNSEARCHED}
# The reasons the program names logs for: a folder not searched has blocks of its own.
NAMES_LOGS = ("long", "size")
if sorted(LIMIT_OF_REASON) != sorted(facts.LEFT_OUT_REASONS) or not {TAIL, REFUSED, *WITH_BYTES} <= set(facts.LOG_STATES):
    raise ImportError("page_blocks: the states and reasons named here are not those of facts.json")

READ_AT_FORMAT = "%d/%m/%Y %H:%M:%S"
READ_AT = re.compile(r"\d\d/\d\d/\d{4} \d\d:\d\d:\d\d")
# A Windows error: 32 bits, in decimal without leading zeros.
_CODE = re.compile(r"0|[1-9]\d{0,9}")
_COUNT = re.compile(r"[1-9]\d{0,9}")
_MOST_CODE = 0xFFFFFFFF

Log = collections.namedtuple("Log", "state log name read_at error")
Carried = collections.namedtuple("Carried", "logs unsearched named left_out")


class Malformed(AssertionError, ValueError):
    """Blocks that break the rules: a page's, which fails the test reading
    it, or those asked of the writer, which are no value it takes."""


# Writing.

def block(kind, attributes=(), text=""):
    """A block of `kind` (a key of facts.BLOCK_CLASSES) as given, whether or
    not it keeps the rules: `attributes` (name, value) pairs in order, `text`
    as it is."""
    return (facts.block_opening(kind) + "".join(facts.attribute(name, value) for name, value in attributes) + ">" +
            str(text) + facts.BLOCK_END)


def log_attributes(state, error=None, limit=None):
    """The log block's attributes for `state`; `error`, for a refused log
    alone, the Windows error (int) or NOT_A_DISK_FILE; `limit`, for a tail
    alone, how many of the log's last bytes it holds (int)."""
    if state not in facts.LOG_STATES:
        raise Malformed(f"no such state: {state!r}")
    if (state == REFUSED) != (error is not None):
        raise Malformed(f"a log {state} with error {error!r}: only a refused log has one, and it has one")
    if (state == TAIL) != (limit is not None):
        raise Malformed(f"a log {state} with limit {limit!r}: only a tail has one, and it has one")
    if state == TAIL:
        if not 1 <= limit <= facts.LOG_WINDOW_BYTES:
            raise Malformed(f"a tail's limit of {limit}, not 1 to {facts.LOG_WINDOW_BYTES}")
        return [("state", state), ("limit", str(limit))]
    if state == REFUSED:
        return [("state", state), ("error", str(error))]
    return [("state", state)]


def unsearched_attributes(error):
    return [("error", str(error))]


def left_out_attributes(reason):
    if reason not in LIMIT_OF_REASON:
        raise Malformed(f"no such reason: {reason!r}")
    return [("reason", reason), ("limit", str(LIMIT_OF_REASON[reason]))]


def raw_log_blocks(attributes, log="", name="C:\\x5cRegistro", read_at="05/03/2024 09:07:03"):
    """A log's three blocks with the log block's `attributes` and every text
    as given, escaped or not: for pages damaged on purpose."""
    return block("log", attributes, log) + block("log_name", (), name) + block("log_read", (), read_at)


def escaped(data):
    """`data` (bytes) as the text of a block."""
    return facts.escaped(data)


def _checked(text):
    read(text)
    return text


def log_blocks(state, log, name, read_at, error=None):
    """One log's three blocks: `log` is the log's bytes, `name` its path (str,
    put in as UTF-8), `read_at` the time it was read, DD/MM/YYYY HH:MM:SS;
    `error`, for a refused log alone, the Windows error (int) or
    NOT_A_DISK_FILE. A tail's limit is the bytes it carries."""
    attributes = log_attributes(state, error, len(log) if state == TAIL else None)
    return _checked(raw_log_blocks(attributes, escaped(log), escaped(name.encode("utf-8")), read_at))


def unsearched_block(error, path):
    """The block of a folder that could not be searched: `error` the Windows
    error (int), `path` the folder's (str)."""
    return _checked(block("unsearched", unsearched_attributes(error), escaped(path.encode("utf-8"))))


def left_out_block(reason, count):
    return _checked(block("left_out", left_out_attributes(reason), count))


def left_out_blocks(left_out):
    """The blocks that say how many logs were left out, from `left_out`, a
    dict of reason to count: each reason given, in their order."""
    if set(left_out) - set(LIMIT_OF_REASON):
        raise Malformed(f"no such reason among {sorted(left_out)}")
    return "".join(left_out_block(reason, left_out[reason]) for reason in facts.LEFT_OUT_REASONS if reason in left_out)


def all_blocks(logs, left_out=None, read_at="05/03/2024 09:07:03", unsearched=(), named=()):
    """Every block of a page: the logs, each (state, bytes, path), or (state,
    bytes, path, error) for a refused one; then the folders not searched, each
    (error, path); then the logs left out and named, each (reason, path);
    then the counts left out, a dict of reason to count."""
    text = "".join(log_blocks(state, log, name, read_at, *error) for state, log, name, *error in logs)
    text += "".join(unsearched_block(error, path) for error, path in unsearched)
    text += "".join(block("left_out_log", [("reason", reason)], escaped(path.encode("utf-8"))) for reason, path in named)
    return _checked(text + left_out_blocks(left_out or {})) if text or left_out else ""


def page_with_blocks(page, blocks_text):
    """The joined page's text `page` with `blocks_text`, as they are, in
    place of its marker."""
    if page.count(facts.LOG_MARKER) != 1:
        raise ValueError(f"the page must hold {facts.LOG_MARKER} exactly once")
    return page.replace(facts.LOG_MARKER, blocks_text)


def page_with_log(page, state, log=b"", name="C:\\Users\\Ana\\startlog\\" + facts.LOG_NAME,
                  read_at="05/03/2024 09:07:03", blocks_text=None, error=None):
    """The page with one log's blocks in place of its marker, or with
    `blocks_text` as they are, for a page damaged on its way."""
    return page_with_blocks(page, log_blocks(state, log, name, read_at, error) if blocks_text is None else blocks_text)


def page_with_logs(page, logs, left_out=None, read_at="05/03/2024 09:07:03", unsearched=(), named=()):
    """The page with the blocks all_blocks() makes of the same arguments."""
    return page_with_blocks(page, all_blocks(logs, left_out, read_at, unsearched, named))


# Reading.

_OPENINGS = {kind: facts.block_opening(kind).encode("ascii") for kind in facts.BLOCK_CLASSES}
# Where the blocks start, and what marks any block, whole or not.
_FIRST = os.path.commonprefix(list(_OPENINGS.values()))
_ANY_CLASS = os.path.commonprefix([opening[opening.rindex(b" "):] for opening in _OPENINGS.values()])
_ATTRIBUTE_SHAPE = re.escape(facts.attribute("{name}", "{value}").encode("ascii"))


def _attribute_pattern(name, value):
    return _ATTRIBUTE_SHAPE.replace(re.escape(b"{name}"), name).replace(re.escape(b"{value}"), value)


_ATTRIBUTE = re.compile(_attribute_pattern(rb"([a-z]+)", rb'([^"<>]*)'))
_BLOCK = re.compile(b"(" + b"|".join(map(re.escape, _OPENINGS.values())) + b")((?:" +
                    _attribute_pattern(rb"[a-z]+", rb'[^"<>]*') + b")*)>(.*?)" +
                    re.escape(facts.BLOCK_END.encode("ascii")), re.S)
_KIND_OF = {opening: kind for kind, opening in _OPENINGS.items()}
# The blocks' order, as the facts give it: each kind a letter, each group of
# kinds any number of times, one group's all before the next.
_LETTERS = {kind: chr(ord("A") + i) for i, kind in enumerate(facts.BLOCK_CLASSES)}
_ORDER = re.compile("".join("(?:" + "".join(_LETTERS[kind] for kind in group) + ")*" for group in facts.BLOCK_GROUPS))
_KEY = ", ".join(f"{letter} {kind}" for kind, letter in _LETTERS.items())
if facts.BLOCK_GROUPS[0] != ["log", "log_name", "log_read"]:
    raise ImportError("page_blocks: a log is no longer its three blocks first")
_PREFIX = facts.ESCAPE_PREFIX.encode("ascii")
# The decoding is Python's own of \xHH, at the speed a 64 MiB log needs; it
# takes the prefix's first byte for the start of an escape alone.
if facts.ESCAPE_PREFIX != "\\x" or _PREFIX[0] in facts.STANDS_FOR_ITSELF:
    raise ImportError("page_blocks: the escape is no longer Python's \\xHH")
_PLAIN_OR_PREFIX = bytes(sorted(facts.STANDS_FOR_ITSELF)) + _PREFIX[:1]


def _lone_prefix():
    """The prefix's first byte where no escape follows that the writer would
    write: only a byte that cannot stand for itself is escaped."""
    digits = collections.defaultdict(bytearray)
    for byte in set(range(256)) - facts.STANDS_FOR_ITSELF:
        first, second = facts.escaped(bytes([byte]))[len(facts.ESCAPE_PREFIX):].encode("ascii")
        digits[first].append(second)
    escapes = b"|".join(re.escape(bytes([first])) + b"[" + re.escape(bytes(sorted(seconds))) + b"]"
                        for first, seconds in sorted(digits.items()))
    return re.compile(re.escape(_PREFIX[:1]) + b"(?!" + re.escape(_PREFIX[1:]) + b"(?:" + escapes + b"))")


_LONE = _lone_prefix()


def decoded(text):
    """A block's text (bytes) back to the bytes it stands for: every byte
    must stand for itself or be escaped, as facts.escaped() would."""
    left = text.translate(None, _PLAIN_OR_PREFIX)
    lone = _LONE.search(text)
    if left or lone:
        at = text.index(left[:1]) if left else lone.start()
        raise Malformed(f"a byte that should be escaped stands alone at {at}: {text[at:at + 8]!r}")
    return codecs.escape_decode(text)[0]


def _error(text, device_too):
    if device_too and text == facts.NOT_A_DISK_FILE:
        return text
    if text is None or not _CODE.fullmatch(text) or int(text) > _MOST_CODE:
        raise Malformed(f"no Windows error{' or ' + facts.NOT_A_DISK_FILE if device_too else ''}: {text!r}")
    return int(text)


def _limit(text):
    """A tail's limit: bytes, in decimal without leading zeros."""
    if text is None or not _COUNT.fullmatch(text) or int(text) > facts.LOG_WINDOW_BYTES:
        raise Malformed(f"no tail's limit, 1 to {facts.LOG_WINDOW_BYTES}: {text!r}")
    return int(text)


def _read_at(text):
    try:
        if READ_AT.fullmatch(text):
            datetime.datetime.strptime(text, READ_AT_FORMAT)
            return text
    except ValueError:
        pass
    raise Malformed(f"no time of reading: {text!r}")


def _path(text):
    path = decoded(text)
    if not path:
        raise Malformed("a block without its path")
    return path


def _same(attributes, expected, kind):
    if attributes != expected:
        raise Malformed(f"a {kind} block with attributes {attributes}, not {expected}")


def _log(blocks):
    """One log from its three blocks, each (kind, attributes, text)."""
    (_, attributes, text), (_, name_attributes, name), (_, read_attributes, read_at) = blocks
    given = dict(attributes)
    state = given.get("state")
    error = _error(given.get("error"), True) if state == REFUSED else None
    limit = _limit(given.get("limit")) if state == TAIL else None
    _same(attributes, log_attributes(state, error, limit), "log")
    _same(name_attributes + read_attributes, [], "log's name or time")
    log = decoded(text)
    if (state not in WITH_BYTES and log) or (state == TAIL and not log) or len(log) > facts.LOG_WINDOW_BYTES:
        raise Malformed(f"a {state} log of {len(log)} bytes")
    # The page's note says the limit: any other count than the bytes the
    # tail holds would tell its reader something untrue.
    if state == TAIL and limit != len(log):
        raise Malformed(f"a tail of {len(log)} bytes that says it holds the last {limit}")
    return Log(state, log, _path(name), _read_at(read_at.decode("latin-1")), error)


def _unsearched(attributes, text):
    error = _error(dict(attributes).get("error"), False)
    _same(attributes, unsearched_attributes(error), "folder's")
    return error, _path(text)


def _named(attributes, text):
    reason = dict(attributes).get("reason")
    if reason not in NAMES_LOGS:
        raise Malformed(f"a log named as left out for {reason!r}, not one of {NAMES_LOGS}")
    _same(attributes, [("reason", reason)], "left-out log's")
    return reason, _path(text)


def _left_out(attributes, text):
    reason = dict(attributes).get("reason")
    _same(attributes, left_out_attributes(reason), "left-out")
    if not _COUNT.fullmatch(text.decode("latin-1")) or int(text) > _MOST_CODE:
        raise Malformed(f"no count of logs left out: {text!r}")
    return reason, int(text)


def _blocks(page):
    """Every block, in order, each (kind, attributes, text): they stand
    together, and none is anywhere else."""
    at = page.find(_FIRST)
    if at < 0:
        raise Malformed("the page carries no block")
    found = []
    while match := _BLOCK.match(page, at):
        attributes = [(name.decode("ascii"), value.decode("latin-1")) for name, value in _ATTRIBUTE.findall(match[2])]
        found.append((_KIND_OF[match[1]], attributes, match[3]))
        at = match.end()
    if page.count(_ANY_CLASS) != len(found):
        raise Malformed(f"a block that is not whole, or out of its place: {page[at:at + 80]!r}")
    if facts.LOG_MARKER.encode("ascii") in page:
        raise Malformed(f"the page still holds {facts.LOG_MARKER}")
    return found


def read(page):
    """What a page (bytes, or str as UTF-8), or its blocks alone, carries: a
    Carried of its logs (each a Log: state, bytes, path as bytes, time read
    and error), the folders not searched (error, path as bytes), the logs
    left out and named (reason, path as bytes) and the counts left out, a
    dict of reason to count in their order."""
    found = _blocks(page.encode("utf-8") if isinstance(page, str) else page)
    kinds = "".join(_LETTERS[kind] for kind, _, _ in found)
    if not _ORDER.fullmatch(kinds):
        raise Malformed(f"blocks out of their order: {kinds} ({_KEY})")
    logs = [_log(found[i:i + 3]) for i in range(0, kinds.count(_LETTERS["log"]) * 3, 3)]
    unsearched = [_unsearched(attributes, text) for kind, attributes, text in found if kind == "unsearched"]
    named = [_named(attributes, text) for kind, attributes, text in found if kind == "left_out_log"]
    left_out = [_left_out(attributes, text) for kind, attributes, text in found if kind == "left_out"]
    reasons = [reason for reason, _ in left_out]
    if reasons != [reason for reason in facts.LEFT_OUT_REASONS if reason in reasons]:
        raise Malformed(f"reasons left out twice or out of order: {reasons}")
    if len(unsearched) > facts.MOST_UNSEARCHED or len(named) > facts.MOST_LEFT_OUT_NAMED:
        raise Malformed(f"{len(unsearched)} folders and {len(named)} logs left out named, beyond "
                        f"{facts.MOST_UNSEARCHED} and {facts.MOST_LEFT_OUT_NAMED}")
    counts = dict(left_out)
    for reason in NAMES_LOGS:
        names = sum(1 for named_reason, _ in named if named_reason == reason)
        if names > counts.get(reason, 0):
            raise Malformed(f"{names} logs named as left out for {reason}, more than its count {counts.get(reason)}")
    return Carried(logs, unsearched, named, counts)


def carried(page):
    """For every log, in order, its state, its bytes and the path it was
    read from (bytes)."""
    return [(log.state, log.log, log.name) for log in read(page).logs]


def errors(page):
    """For every log, in order, the Windows error it was refused with (an
    int, or NOT_A_DISK_FILE), or None when not refused."""
    return [log.error for log in read(page).logs]


def unsearched(page):
    """The folders that could not be searched, in order: (Windows error, the
    folder's path as bytes)."""
    return read(page).unsearched


def named(page):
    """The logs left out that the page names, in order: (reason, the log's
    path as bytes)."""
    return read(page).named


def left_out_by_reason(page):
    """How many logs the page says it was not given, by reason; a reason it
    does not give is not there."""
    return read(page).left_out


def left_out(page):
    """How many logs the page says it was not given, for any reason: 0 when
    it says nothing."""
    return sum(left_out_by_reason(page).values())
