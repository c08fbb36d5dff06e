"""The startup log as the program writes it: its name, and the shape and
length of one record."""
import datetime
import re

import facts

NAME = facts.LOG_NAME
# A record's text (day, month, year, hour, minute, second), then its line end.
TEXT = re.compile(rb"(\d\d)/(\d\d)/(\d{4}) a las (\d\d):(\d\d):(\d\d)")
RECORD = re.compile(TEXT.pattern + rb"\r\n")
# The shape of a record's text, "0" standing for any digit.
SHAPE = b"00/00/0000 a las 00:00:00"
LENGTH = len(SHAPE) + len(b"\r\n")


def text(day, month, year, hour, minute, second):
    """A record's text from its six numbers, whether or not they make a real
    moment (the tests write impossible ones too)."""
    return (f"{day:02}/{month:02}/{year:04} a las {hour:02}:{minute:02}:{second:02}"
            .encode("ascii"))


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
    text, _, _ = appended.partition(b"\r")
    if len(text) > len(SHAPE) or not b"\r\n".startswith(appended[len(text):]):
        return False
    return all(s == ord("0") and ord("0") <= c <= ord("9") or s == c for s, c in zip(SHAPE, text))
