"""The tests' own reader of a log: what the history page should find in it.

It follows the page's rules (page/read-log.js: a start is a whole, valid record
at the end of a line; CR LF, LF and CR end lines; no Windows clock gives a year
before 1601) but is written another way, with a regular expression and the
datetime module, so that the two can be held against each other. It is the
only reader in the harness: the logs made for the tests (sample_logs.py, and
fleet.py's machines) are read here, never by the module that made them.
"""
import collections
import dataclasses
import datetime
import functools
import re

from winrun import log

LINE_END = re.compile(rb"\r\n|\r|\n")
RECORD = log.TEXT
RECORD_LENGTH = len(log.SHAPE)


def lines_of(data):
    pieces = LINE_END.split(data)
    if pieces[-1] == b"":
        pieces.pop()
    return pieces


def moment_of(match):
    day, month, year, hour, minute, second = (int(group) for group in match.groups())
    if year < 1601:
        return None
    try:
        return datetime.datetime(year, month, day, hour, minute, second)
    except ValueError:
        return None


@dataclasses.dataclass
class Reading:
    starts: list  # datetime of each start, in the log's order
    unread_lines: list  # numbers of the lines with something not read

    @property
    def days(self):
        return collections.Counter(moment.date() for moment in self.starts)

    @property
    def hours(self):
        counts = collections.Counter(moment.hour for moment in self.starts)
        return [counts[hour] for hour in range(24)]

    @property
    def weekdays(self):
        counts = collections.Counter(moment.weekday() for moment in self.starts)
        return [counts[day] for day in range(7)]

    def day_rows(self):
        """(ISO date, starts, first, last) for each day, in order."""
        by_day = collections.defaultdict(list)
        for moment in self.starts:
            by_day[moment.date()].append(moment.time())
        return [(day.isoformat(), len(times), min(times).strftime("%H:%M:%S"), max(times).strftime("%H:%M:%S"))
                for day, times in sorted(by_day.items())]

    def longest_gap(self):
        """(first day, last day, length) of the longest run of days without a start, or None."""
        days = sorted(self.days)
        best = None
        for earlier, later in zip(days, days[1:]):
            length = (later - earlier).days - 1
            if length > 0 and (best is None or length > best[2]):
                best = (earlier + datetime.timedelta(days=1), later - datetime.timedelta(days=1), length)
        return best


def reading_of(data):
    starts, unread = [], []
    for number, line in enumerate(lines_of(data), 1):
        if not line:
            continue
        match = RECORD.fullmatch(line[-RECORD_LENGTH:])
        moment = moment_of(match) if match else None
        if moment is None:
            unread.append(number)
            continue
        starts.append(moment)
        if len(line) > RECORD_LENGTH:
            unread.append(number)
    return Reading(starts, unread)


def days_of(data):
    """{date: [its starts (datetime), in the log's order]} of a log's bytes."""
    days = {}
    for moment in reading_of(data).starts:
        days.setdefault(moment.date(), []).append(moment)
    return days


@functools.lru_cache(maxsize=None)
def first_starts(data):
    """{date: first start that day (datetime)} of a log's bytes; the same
    dictionary for the same bytes, which its callers only read."""
    return {day: min(moments) for day, moments in days_of(data).items()}
