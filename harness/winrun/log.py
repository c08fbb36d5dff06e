"""The startup log as the program writes it: its name, and the shape and
length of one record, as the facts lay a record out. What startlog.exe must
have written is checked here; what the history page should find in a log is
browsers/log_reader.py's, and logs made for the page's tests are
browsers/sample_logs.py's."""
import datetime
import re

import facts

NAME = facts.LOG_NAME
LINE_END = facts.RECORD_LINE_END.encode("ascii")
# The shape of a record's text, "0" standing for any digit.
SHAPE = facts.RECORD_SHAPE.encode("ascii")


def _text_pattern():
    pieces, end = [], 0
    for at, width in facts.RECORD_FIELDS.values():
        pieces += [re.escape(SHAPE[end:at]), rb"(\d{%d})" % width]
        end = at + width
    return b"".join(pieces) + re.escape(SHAPE[end:])


# A record's text, its fields' digits grouped in the order of the facts'
# template: day, month, year, hour, minute, second. Then with its line end.
TEXT = re.compile(_text_pattern())
RECORD = re.compile(TEXT.pattern + re.escape(LINE_END))
LENGTH = len(SHAPE) + len(LINE_END)


def text(day, month, year, hour, minute, second):
    """A record's text from its six numbers, whether or not they make a real
    moment (the tests write impossible ones too)."""
    return facts.record_text(day, month, year, hour, minute, second).encode("ascii")


def text_of(moment):
    """The text the program writes for a moment."""
    return text(moment.day, moment.month, moment.year, moment.hour, moment.minute, moment.second)


def moment_of(record):
    day, month, year, hour, minute, second = (int(x) for x in RECORD.fullmatch(record).groups())
    return datetime.datetime(year, month, day, hour, minute, second)


def records(data):
    """The whole records that `data` is made of, or None when it is not
    whole records alone."""
    if len(data) % LENGTH:
        return None
    split = [data[i:i + LENGTH] for i in range(0, len(data), LENGTH)]
    return split if all(RECORD.fullmatch(record) for record in split) else None


def is_part_of_one_record(appended):
    """What one start may add when the disk fills: the start of a record's
    text, then the start of its line end (written even after a text cut
    short, so that the next line starts afresh)."""
    def starts_a_record(start):
        return len(start) <= len(SHAPE) and all(
            s == ord("0") and ord("0") <= c <= ord("9") or s == c for s, c in zip(SHAPE, start))

    return any(starts_a_record(appended[:end]) and LINE_END.startswith(appended[end:])
               for end in range(len(appended) + 1))
