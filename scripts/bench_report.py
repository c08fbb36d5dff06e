"""A bench's report: its figures written into its own section of
docs/bench-latest.md, which make bench writes and docs/performance.md links
to, and the bench's end. Each bench writes its own section, so that a part
run alone replaces its own figures and keeps the others'; a run that misses
a goal writes its figures all the same, then says what it missed and exits 1
(Run.finish). Figures written by hand go stale; these say when, on what
machine and from which build they came."""
import datetime
import os
import pathlib
import re
import subprocess
import time

SOURCE = pathlib.Path(__file__).resolve().parents[1]
LATEST = SOURCE / "docs" / "bench-latest.md"
# The sections, in the order the file keeps them, whichever was written last.
SECTIONS = ("win64", "win32", "page", "fleet")
MARK = "<!-- bench: {} -->"
HEADER = """# The latest bench figures

Written by `make bench`: `scripts/bench.py` writes the first two sections,
`scripts/bench-history.py` the third, `scripts/bench-fleet.py` the fourth,
and a part run alone replaces its own section only, so the sections may come
from different days and builds. Do not edit it by hand. What each figure
measures and why its goal is what it is: [performance.md](performance.md).
"""


def machine():
    """This machine's processor, its cores and how busy it was."""
    model = "unknown processor"
    try:
        found = re.search(r"^model name\s*:\s*(.+)$", pathlib.Path("/proc/cpuinfo").read_text(), re.M)
        model = found[1].strip() if found else model
    except OSError:
        pass
    return f"{model}, {os.cpu_count()} cores, load average {os.getloadavg()[0]:.2f} at the start"


def build():
    """The commit the figures come from, and whether the work tree differed."""
    def git(*arguments):
        return subprocess.run(["git", *arguments], cwd=SOURCE, capture_output=True, text=True).stdout.strip()
    commit = git("rev-parse", "--short", "HEAD") or "no commit"
    return f"build of {commit}" + (" with uncommitted changes" if git("status", "--porcelain") else "")


def table(header, rows):
    """A Markdown table's lines."""
    return [f"| {' | '.join(header)} |", f"|{'---|' * len(header)}",
            *(f"| {' | '.join(str(cell) for cell in row)} |" for row in rows)]


def verdict(goal, met):
    """A figure's goal and whether it was met, as two cells."""
    return [goal, "met" if met else "**missed**"]


class Run:
    """A bench's run: when it began, on what; write() puts its section in,
    finish() too and ends the bench."""

    def __init__(self):
        self.began = time.monotonic()
        self.when = datetime.datetime.now().astimezone().strftime("%Y-%m-%d %H:%M %Z")
        self.machine = machine()
        self.build = build()

    def write(self, key, title, lines, missed, how=""):
        taken = round(time.monotonic() - self.began)
        said = f"{self.when}, {taken // 60} min {taken % 60:02} s; {self.machine}; {self.build}"
        outcome = f"Missed: {', '.join(missed)}." if missed else "Every goal met."
        write_section(key, [f"## {title}", "", f"{said}{'; ' + how if how else ''}.", "",
                            *lines, "", outcome])

    def finish(self, key, title, lines, missed, how=""):
        """The bench's end: its section written, missed goals or not, then
        what missed said; the exit code, 1 when a goal was missed."""
        self.write(key, title, lines, missed, how)
        if missed:
            print("missed: " + ", ".join(missed))
            return 1
        return 0


def write_section(key, lines):
    """Puts section `key` into the file, in its place, keeping the others."""
    kept = {}
    if LATEST.exists():
        text = LATEST.read_text(encoding="utf-8")
        parts = re.split(r"^<!-- bench: (\S+) -->\n", text, flags=re.M)
        kept = {parts[i]: parts[i + 1].strip("\n") for i in range(1, len(parts) - 1, 2)}
    kept[key] = "\n".join(lines)
    order = [name for name in SECTIONS if name in kept] + sorted(set(kept) - set(SECTIONS))
    LATEST.write_text("\n".join([HEADER, *(f"{MARK.format(name)}\n{kept[name]}\n" for name in order)]),
                      encoding="utf-8")
    print(f"figures written to {LATEST}, section {key}")
