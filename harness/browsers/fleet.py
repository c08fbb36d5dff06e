"""Logs of one machine, of a fleet or of a district of schools, dated from a
given day back, as startlog.exe writes them, for the tests of the history
page's first screen; and what that screen should show of them, from each
machine's first start of each day as log_reader.py reads the bytes: the grid,
the office's count (working days, machines unused) and the machines' order.

The logs follow from a seed and the day they end on, so a failure can be made
again; the tests end them on today's local date, the browser's today too.
"""
import dataclasses
import datetime
import random

from browsers.log_reader import first_starts
from winrun import log

# Workdays begin about here, give or take SPREAD minutes.
USUAL_START = 8 * 60 + 30
SPREAD = 40
LINE_END = b"\r\n"
# A carried log's path: a share with a folder for each machine, which names it.
SHARE = "\\\\servidor\\registros\\{}\\" + log.NAME
ONE_PATH = "C:\\Users\\Ana\\startlog\\" + log.NAME
# A district's share: a folder for each school, and in it one for each of its
# machines, which names it.
DISTRICT_SHARE = "\\\\servidor\\registros\\{}\\{}\\" + log.NAME
SHARE_ROOT = "\\\\servidor\\registros\\"
# A school's machines, at most; the last school may have fewer.
SCHOOL_SIZE = 25


@dataclasses.dataclass
class Machine:
    name: str
    path: str
    data: bytes


def day_starts(chance, day):
    """A day's starts: the first about the usual time, then now and then a
    restart or a few later that day."""
    first = USUAL_START + chance.randint(-SPREAD, SPREAD)
    moments = [first]
    for _ in range(chance.choice([0, 0, 1, 1, 2, 3])):
        moments.append(min(moments[-1] + chance.randint(5, 240), 23 * 60 + 59))
    return [datetime.datetime.combine(day, datetime.time(minute // 60, minute % 60, chance.randint(0, 59)))
            for minute in moments]


def machine_log(chance, today, days, last_quiet=0, weekend_share=0.1, started_today=True, off=()):
    """A log of `days` days up to `today`: workdays, some weekends; nothing in
    the last `last_quiet` days, on the days `off`, nor today unless
    `started_today`."""
    records = []
    for back in range(days - 1, -1, -1):
        day = today - datetime.timedelta(days=back)
        workday = day.weekday() < 5
        if back < last_quiet or (back == 0 and not started_today) or day in off:
            continue
        if back == 0 or workday or chance.random() < weekend_share:
            records += [log.text_of(moment) + LINE_END for moment in day_starts(chance, day)]
    return b"".join(records)


def one_machine(today, seed=1):
    """One machine over three years."""
    chance = random.Random(seed)
    return [Machine("startlog", ONE_PATH, machine_log(chance, today, 3 * 365 + 1))]


def machines(today, count, seed, days=120, quiet=None, without_today=()):
    """`count` machines PC01.., each in its own folder of the share;
    `quiet` {name: days without a start}, `without_today` names with no start
    today."""
    chance = random.Random(seed)
    found = []
    for number in range(1, count + 1):
        name = f"PC{number:02}"
        data = machine_log(chance, today, days, (quiet or {}).get(name, 0), started_today=name not in without_today)
        found.append(Machine(name, SHARE.format(name), data))
    return found


def three_machines(today, seed=3):
    return machines(today, 3, seed, days=90, without_today={"PC02"})


def thirty_machines(today, seed=30):
    """Thirty machines, two unused for weeks and one not started today."""
    return machines(today, 30, seed, quiet={"PC07": 18, "PC21": 40}, without_today={"PC13"})


def school_district(today, schools=40, per_school=25, seed=34, days=90):
    """`schools` x `per_school` machines, a folder each in their school's
    folder on the share (escuela01\\PC01...), named as the page names them
    where names are alike: escuela01\\PC01. A whole-district holiday three
    weeks back (its Wednesday); about one in thirty not started today; one
    machine, the first school's PC13, that has not started for 60 days and
    started every day before; one whose log is empty; a few quiet for one
    to three weeks."""
    chance = random.Random(seed)
    holiday = today - datetime.timedelta(days=21 + (today.weekday() - 2) % 7)
    found = []
    for school in range(1, schools + 1):
        for number in range(1, per_school + 1):
            name = f"escuela{school:02}\\PC{number:02}"
            path = "\\\\servidor\\registros\\" + name + "\\" + log.NAME
            if (school, number) == (1, 13):
                data = machine_log(chance, today, days, 60, weekend_share=1.0)
            elif (school, number) == (2, 5):
                data = b""
            else:
                data = machine_log(chance, today, days, chance.choice([0] * 60 + [7, 12, 20]),
                                   started_today=chance.random() > 1 / 30, off={holiday})
            found.append(Machine(name, path, data))
    return found


def school_of(machine):
    """The folder above a machine's own: its school."""
    return machine.path.split("\\")[-3]


def district(today, count, seed, days=120):
    """`count` school machines, SCHOOL_SIZE to a school: "Escuela 01" holds
    E01-PC01 to E01-PC25, and so on, so no two machines share a name. E01-PC02
    has not started for 60 days; of the rest, about one in thirty has not
    for 8 to 30 days, and about one in twelve not today. 1,000 machines of
    120 days come to about 190,000 starts, 5 MB."""
    chance = random.Random(seed)
    found = []
    for number in range(count):
        school, place = divmod(number, SCHOOL_SIZE)
        name = f"E{school + 1:02}-PC{place + 1:02}"
        quiet = 60 if number == 1 else chance.randint(8, 30) if chance.random() < 1 / 30 else 0
        data = machine_log(chance, today, days, quiet, started_today=chance.random() >= 1 / 12)
        found.append(Machine(name, DISTRICT_SHARE.format(f"Escuela {school + 1:02}", name), data))
    return found


def within_share(machine):
    """A machine's log's path within the share, "/" between its folders, as a
    folder copied from the share holds it."""
    return machine.path.removeprefix(SHARE_ROOT).replace("\\", "/")


def carried(fleet):
    """The machines as page_blocks.page_with_logs takes them."""
    return [("whole", machine.data, machine.path) for machine in fleet]


# What the first screen should show, from log_reader.py's reading of each
# machine's bytes.

def grid(fleet, today, days=14, group=None):
    """What the grid of the last `days` days shows: [(name, [HH:MM or —,
    oldest day first])], in order(fleet, today, group)."""
    span = [today - datetime.timedelta(days=back) for back in range(days - 1, -1, -1)]
    rows = []
    for machine in order(fleet, today, group):
        firsts = first_starts(machine.data)
        rows.append((machine.name, [firsts[day].strftime("%H:%M") if day in firsts else "\u2014" for day in span]))
    return rows


def order(fleet, today, group=None):
    """The machines as the first screen lists them: those without a start
    today first, the longest without one first (one that never started
    before all), then the rest by name; each part, with `group` (a machine's
    group), in groups in the order of their first machine."""
    last = {machine.name: max(first_starts(machine.data), default=None) for machine in fleet}

    def away(machine):
        day = last[machine.name]
        return 0 if day == today else -(today - day).days if day else -10 ** 6

    parts = []
    for started in (False, True):
        part = sorted((machine for machine in fleet if (last[machine.name] == today) == started),
                      key=lambda machine: (away(machine), machine.name))
        if group:
            groups = {}
            for machine in part:
                groups.setdefault(group(machine), []).append(machine)
            part = [machine for members in groups.values() for machine in members]
        parts += part
    return parts


def working_days(fleet):
    """The weekdays on which some machine of the fleet started."""
    return {day for machine in fleet for day in first_starts(machine.data) if day.weekday() < 5}


def unused(fleet, today, more_than):
    """The names of the machines that have not started for more than
    `more_than` working days up to `today`, or never."""
    working = working_days(fleet)
    found = set()
    for machine in fleet:
        days = first_starts(machine.data)
        last = max(days, default=None)
        if last is None or sum(1 for day in working if last < day <= today) > more_than:
            found.add(machine.name)
    return found


def machines_by_day(fleet):
    """{date: how many machines started that day}."""
    counts = {}
    for machine in fleet:
        for day in first_starts(machine.data):
            counts[day] = counts.get(day, 0) + 1
    return counts


def last_starts(fleet):
    """{name: the day of its last start}, of those that ever started."""
    return {machine.name: max(first_starts(machine.data)) for machine in fleet if first_starts(machine.data)}
