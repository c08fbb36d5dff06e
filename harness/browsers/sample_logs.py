"""Logs made for the history page's tests and benches: a few records, the odd
logs' fixture, random logs, logs saved again by an editor, long steady logs
and a folder of machines' logs. What the page should find in them is what
log_reader.py reads there.
"""
import base64
import codecs
import datetime
import json
import pathlib
import random
import re

from browsers.log_reader import RECORD_LENGTH, lines_of, reading_of
from winrun import log

LINE_ENDS = [b"\r\n", b"\n", b"\r"]
record = log.text_of

# Records for the tests' own logs.
R1 = log.text(5, 3, 2024, 9, 7, 3)
R2 = log.text(6, 3, 2024, 10, 0, 0)
R3 = log.text(7, 3, 2024, 11, 0, 0)


# The odd logs' fixture (tests/page/odd_logs.json, whose "about" says how a
# row is written), as bytes and texts.
MOMENT = re.compile(r"(\d+)/(\d+)/(\d+) (\d+):(\d+):(\d+)")


def _record_piece(piece):
    text = log.text(*(int(number) for number in MOMENT.fullmatch(piece["record"]).groups()))
    return text[:len(text) - piece.get("short_by", 0)]


def fixture_bytes(pieces):
    """A log's bytes from a fixture's pieces."""
    out = []
    for piece in pieces:
        if isinstance(piece, str):
            out.append(piece.encode("latin-1"))
        elif "record" in piece:
            out.append(_record_piece(piece))
        elif "repeat" in piece:
            out.append(fixture_bytes([piece["repeat"]]) * piece["times"])
        else:
            out.append(piece["utf8"].encode("utf-8"))
    return b"".join(out)


def fixture_text(pieces):
    """A shown text from a fixture's pieces: a string is the text itself."""
    if pieces is None or isinstance(pieces, str):
        return pieces
    out = []
    for piece in pieces:
        if isinstance(piece, str):
            out.append(piece)
        elif "record" in piece:
            out.append(_record_piece(piece).decode("ascii"))
        else:
            out.append(fixture_text([piece["repeat"]]) * piece["times"])
    return "".join(out)


def odd_logs(path):
    """The rows of the odd logs' fixture at `path`: (name, bytes, starts, days
    with a start, [(line, why, text shown or None)])."""
    rows = json.loads(pathlib.Path(path).read_text(encoding="utf-8"))["logs"]
    return [(row["name"], fixture_bytes(row["log"]), row["starts"], row["days"],
             [(line, why, fixture_text(text)) for line, why, text in row["unread"]]) for row in rows]


def as_base64(data):
    return base64.b64encode(data).decode("ascii")


# Random logs: whole records among everything a real disk may hold.

def random_moment(rng):
    year = rng.randint(1990, 2040) if rng.random() < 0.7 else rng.randint(1601, 9999)
    start = datetime.datetime(year, 1, 1)
    return start + datetime.timedelta(seconds=rng.randrange(366 * 86400 if year % 4 == 0 else 365 * 86400))


def impossible_record(rng):
    moment = random_moment(rng)
    day, month, year = moment.day, moment.month, moment.year
    hour, minute, second = moment.hour, moment.minute, moment.second
    broken = rng.choice(["day", "month", "year", "hour", "minute", "second", "february"])
    if broken == "day":
        day = rng.choice([0, 32, 99])
    elif broken == "month":
        month = rng.choice([0, 13, 99])
    elif broken == "year":
        year = rng.randint(0, 1600)
    elif broken == "hour":
        hour = rng.randint(24, 99)
    elif broken == "minute":
        minute = rng.randint(60, 99)
    elif broken == "second":
        second = rng.randint(60, 99)
    else:
        year = rng.choice([2023, 2025, 1900, 2100])
        month, day = 2, rng.choice([29, 30, 31])
    return log.text(day, month, year, hour, minute, second)


def garbage(rng):
    kind = rng.choice(["bytes", "nul", "eof", "partial", "text"])
    if kind == "bytes":
        return bytes(rng.randrange(256) for _ in range(rng.randint(1, 40)))
    if kind == "nul":
        return b"\x00" * rng.randint(1, 600)
    if kind == "eof":
        return b"\x1a"
    if kind == "partial":
        return record(random_moment(rng))[:rng.randint(1, RECORD_LENGTH - 1)]
    return "Registro de arranques: año, café, €, \\".encode("cp1252")


def random_log(rng):
    """A log and the number of whole, valid records placed in it."""
    parts, placed = [], 0
    for _ in range(rng.randint(0, 30)):
        kind = rng.choices(["record", "glued", "impossible", "garbage", "empty"], [50, 10, 8, 25, 7])[0]
        if kind == "record":
            parts.append(record(random_moment(rng)))
            placed += 1
        elif kind == "glued":
            parts.append(garbage(rng) + record(random_moment(rng)))
            placed += 1
        elif kind == "impossible":
            parts.append(impossible_record(rng))
        elif kind == "garbage":
            parts.append(garbage(rng))
        parts.append(rng.choice(LINE_ENDS))
    if parts and rng.random() < 0.3:
        parts.pop()  # the last line without its end
    return b"".join(parts), placed


# Logs saved again by an editor: Notepad's encodings, with the byte-order
# mark each writes.
ENCODINGS = {"ansi": (b"", None), "utf-8": (b"", "utf-8"), "utf-8 with a mark": (codecs.BOM_UTF8, "utf-8"),
             "utf-16 le": (codecs.BOM_UTF16_LE, "utf-16-le"), "utf-16 be": (codecs.BOM_UTF16_BE, "utf-16-be")}
# Windows reads the five bytes windows-1252 leaves unused as the characters of the same number.
_ANSI = [chr(byte) if byte in b"\x81\x8d\x8f\x90\x9d" else bytes([byte]).decode("cp1252") for byte in range(256)]


def resaved(data, encoding):
    """The log `data` (ANSI, as startlog writes it) as Notepad saves it again in `encoding`."""
    mark, codec = ENCODINGS[encoding]
    return mark + "".join(_ANSI[byte] for byte in data).encode(codec) if codec else data


def appended_log(rng):
    """What startlog adds after an editor's save: records in ANSI, after a
    NUL run or a partial record at times. Gives the bytes and the records."""
    parts = []
    for _ in range(rng.randint(1, 5)):
        kind = rng.choice(["record", "record", "nul", "partial"])
        if kind == "nul":
            parts.append(b"\x00" * rng.randint(1, 600))
        elif kind == "partial":
            parts.append(record(random_moment(rng))[:rng.randint(1, RECORD_LENGTH - 1)])
        parts.append(record(random_moment(rng)) + b"\r\n")
    return b"".join(parts), len(parts) - sum(not part.endswith(b"\r\n") for part in parts)


def random_resaved_log(rng):
    """A random log, maybe saved again by an editor and maybe with startlog's
    records after that: the bytes, the records placed, and the same log as
    startlog alone would have written it, for the reader here."""
    data, placed = random_log(rng)
    encoding = rng.choice(list(ENCODINGS))
    appended, more = appended_log(rng) if encoding != "ansi" and rng.random() < 0.6 else (b"", 0)
    if appended and data and data[-1:] not in b"\r\n":
        # Glued to a last line with no end, its record is no longer at the end of a line.
        placed -= len(reading_of(lines_of(data)[-1]).starts)
    return resaved(data, encoding) + appended, placed + more, data + appended


def steady_log(lines, seed=1, first_day=datetime.date(2000, 1, 3)):
    """`lines` whole records in order, a few starts a day, as startlog writes them."""
    rng = random.Random(seed)
    out, day = [], datetime.datetime.combine(first_day, datetime.time(7, 0))
    while len(out) < lines:
        for _ in range(min(rng.choice([0, 1, 1, 2, 3, 4, 6]), lines - len(out))):
            day += datetime.timedelta(seconds=rng.randint(60, 3 * 3600))
            out.append(record(day) + b"\r\n")
        day = datetime.datetime.combine(day.date() + datetime.timedelta(days=1), datetime.time(7, 0))
    return b"".join(out)


# Where each log lies under the folder chosen, and its bytes: a machine is
# named by the folder its log is in. The logs overlap in time, one has a line
# that is no record, and a text file beside them holds records but is no log.
FOLDER_LOGS = {
    f"registros/PC01/{log.NAME}": steady_log(300, seed=2, first_day=datetime.date(2025, 1, 6)),
    f"registros/{log.NAME}": steady_log(200, seed=3, first_day=datetime.date(2025, 2, 3)),
    f"registros/aula/PC02/{log.NAME}":
        b"Equipo del aula\r\n" + steady_log(250, seed=4, first_day=datetime.date(2025, 1, 20)),
}
NOT_A_LOG = ("registros/aula/notas.txt", steady_log(50, seed=5))
# In the order of their paths, as the page takes them.
NAMES = ["PC01", "registros", "PC02"]


def write_tree(root, files):
    """Writes `files`, {path under root: bytes}, making their folders."""
    for relative, data in files.items():
        path = root / relative
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data)
