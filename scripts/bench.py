#!/usr/bin/env python3
"""Start-up cost of the real programs under Wine, with a persistent server.

startlog.exe against (1) a floor program that only ends, (2) the everyday way
to keep such a log, cmd.exe appending %date% %time%, and (3) itself on a 5 GiB
(sparse) log.

Then historial.exe, on an empty log and on a 200,000-line one (about
5.4 MB), from its start to its end, against the shell floor: a program that
writes a small page into the temporary folder and opens it just as
historial.exe does (COM set up for the shell, ShellExecuteExW waiting for the
shell, COM let go) and does nothing else, so the least any program that shows
a page can cost. historial.exe ends right after ShellExecuteExW has returned,
and by then Windows has created the process of the browser registered for
.html: that is the browser started, as far as historial.exe can make it so.
The browser is a stand-in that notes it started and what it was asked to
open; the bench waits for that note, and for the stand-in to end, outside the
timing, so that no stand-in runs into the next command. It then finds the
page by the name the stand-in was given, checks it and deletes it: each run
writes a page of its own, the shell floor's too. The bare floor runs among
them too, for its ratio.
Their rounds are fewer: in the guest one of them takes seconds.

The x86-64 builds under this machine's wine64, or with --win32 the PE32 builds
under 32-bit Wine (in the 32-bit guest on this machine). The prefix is the
bench's own; its program for .html is set back at the end.

The commands take turns, round after round, so that a change in the machine's
load falls on all of them alike; the ratios are of medians.

The figures go to docs/bench-latest.md (bench_report.py), missed goals or not:
the x86-64 run's section, or the PE32's; the guest hands its figures back in
a file under its build/, and this machine writes them down."""
import glob
import json
import ntpath
import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import bench_report
import page_blocks
from browsers import sample_logs
from winrun import description, guest, layout, log, wine
from winrun.historial import PAGE_NAME

ROUNDS = int(os.environ.get("BENCH_RUNS", "60"))
HISTORIAL_ROUNDS = int(os.environ.get("BENCH_HISTORIAL_RUNS", "20"))
WARMUP = 5
HISTORY_LINES = 200_000
# The page the shell floor writes and opens when given none (tests/bench/shell_floor.cpp).
SHELL_FLOOR_PAGE = "startlog bench shell floor.html"
GOALS = [("program/floor", "program", "floor", 1.10), ("program/cmd", "program", "cmd", 0.30),
         ("5GiB/empty", "program on a 5 GiB log", "program", 1.05)]
HISTORIAL_GOALS = [("historial/shell floor", "historial, empty log", "shell floor", 1.10),
                   ("historial 200k/shell", "historial, 200,000 lines", "shell floor", 1.20)]
# Shown with no goal: what opening a page costs against a program that only ends.
HISTORIAL_SHOWN = [("shell floor/floor", "shell floor", "floor"),
                   ("historial/floor", "historial, empty log", "floor"),
                   ("historial 200k/floor", "historial, 200,000 lines", "floor")]
# The guest ends a job that has said nothing for five minutes.
SAY_PROGRESS_EVERY = 60
# The figures of a run under a description (in the guest, or by this
# machine's own 32-bit Wine), under that run's build/, for the caller to write.
HANDED_BACK = "bench-figures.json"


def nothing():
    pass


def running(pid, command_line_part):
    """Whether process `pid` runs and its command line holds those bytes
    (Wine shows a program's Windows command line there)."""
    try:
        return command_line_part in pathlib.Path(f"/proc/{pid}/cmdline").read_bytes()
    except OSError:
        return False


def processes_of(command_line_part):
    return [int(entry.name) for entry in os.scandir("/proc")
            if entry.name.isdigit() and running(entry.name, command_line_part)]


def page_in_prefix(prefix, asked):
    """The file in the prefix's Temp folder that the stand-in was asked to
    open (its command line, as it wrote it down), and the page's name."""
    name = ntpath.basename(asked.rstrip().rstrip('"'))
    pages = list(prefix.glob(f"drive_c/users/*/Temp/{glob.escape(name)}"))
    if len(pages) != 1:
        sys.exit(f"the browser stand-in was asked to open {asked!r}, not one page in the Temp "
                 f"folder: {pages}")
    return pages[0], name


def take_turns(commands, rounds, env, cwd, what):
    """Runs the commands in turn, WARMUP + `rounds` times; gives each one's
    times after the warm-up, in seconds."""
    times = {name: [] for name in commands}
    said = time.monotonic()
    for round_number in range(WARMUP + rounds):
        for name, (command, prepare, finish) in commands.items():
            prepare()
            start = time.perf_counter()
            code = subprocess.run(command, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
            elapsed = time.perf_counter() - start
            if code != 0:
                sys.exit(f"{name} ended with {code}")
            finish()
            if round_number >= WARMUP:
                times[name].append(elapsed)
        if time.monotonic() - said >= SAY_PROGRESS_EVERY:
            print(f"  ({what}: {round_number + 1} of {WARMUP + rounds} rounds, the first {WARMUP} "
                  "not counted)", flush=True)
            said = time.monotonic()
    return times


def report(times, goals, shown=()):
    """Prints each median and ratio; gives their table's rows and the goals
    missed."""
    median = {name: statistics.median(values) for name, values in times.items()}
    rows, missed = [], []
    for name, value in median.items():
        spread = statistics.quantiles(times[name], n=4)
        print(f"  {name:24} median {value * 1000:6.1f} ms  (quartiles {spread[0] * 1000:.1f}"
              f"-{spread[2] * 1000:.1f} ms)")
        rows.append([name, f"{value * 1000:.1f} ms", f"{spread[0] * 1000:.1f} to {spread[2] * 1000:.1f} ms",
                     "", ""])
    for label, a, b, goal in goals:
        ratio = median[a] / median[b]
        if ratio > goal:
            missed.append(label)
        print(f"  {label:24} {ratio:6.2f}  goal at most {goal:.2f}: "
              f"{'met' if ratio <= goal else 'MISSED'}")
        rows.append([label, f"{ratio:.2f}", "", *bench_report.verdict(f"at most {goal:.2f}", ratio <= goal)])
    for label, a, b in shown:
        print(f"  {label:24} {median[a] / median[b]:6.2f}  (no goal)")
        rows.append([label, f"{median[a] / median[b]:.2f}", "", "no goal", ""])
    return rows, missed


def figures(startlog_times, historial_times, programs, loader):
    """Prints the figures; gives how they were taken, their lines for
    docs/bench-latest.md and the goals missed."""
    version = subprocess.run([loader, "--version"], capture_output=True, text=True).stdout.strip()
    how = (f"{ROUNDS} rounds, {HISTORIAL_ROUNDS} of historial.exe; {wine.target().name} under "
           f"{loader} ({version or 'Wine'}), persistent wineserver")
    print(f"{ROUNDS} rounds, {wine.target().name} under {loader} (persistent wineserver), "
          "commands taking turns:")
    startlog_rows, missed = report(startlog_times, GOALS)
    print(f"{HISTORIAL_ROUNDS} rounds of historial.exe, taking turns with the shell floor and the "
          "floor; from its start to its end, the browser's process created:")
    historial_rows, historial_missed = report(historial_times, HISTORIAL_GOALS, HISTORIAL_SHOWN)
    header = ["", "Median or ratio", "Quartiles", "Goal", ""]
    sizes = [[f"`{name}`", f"{getattr(programs, name.removesuffix('.exe')).stat().st_size:,} bytes"]
             for name in ("startlog.exe", "historial.exe")]
    lines = ["startlog.exe against the floor, `cmd.exe` and a 5 GiB log:", "",
             *bench_report.table(header, startlog_rows), "",
             "historial.exe, from its start to the browser's process created, against the shell floor:",
             "", *bench_report.table(header, historial_rows), "",
             "The programs benched:", "", *bench_report.table(["Program", "Size"], sizes)]
    return how, lines, missed + historial_missed


def in_guest(run):
    """The PE32's bench, where this machine can run it: in the guest, or under
    its own 32-bit Wine. Writes the figures the run hands back."""
    handed = [guest.share_folder() / "build" / HANDED_BACK, layout.build() / HANDED_BACK]
    for path in handed:
        path.unlink(missing_ok=True)
    passed_on = {name: os.environ[name] for name in ("BENCH_RUNS", "BENCH_HISTORIAL_RUNS")
                 if name in os.environ}
    code = guest.run(["python3", "scripts/bench.py"], ".", sources=["scripts"], environment=passed_on)
    for path in handed:
        if path.exists():
            got = json.loads(path.read_text(encoding="utf-8"))
            where = "in the 32-bit guest, under emulation" if path == handed[0] else "under this machine's Wine"
            return max(code, run.finish("win32", f"startlog.exe and historial.exe, the PE32 {where}",
                                        got["lines"], got["missed"], got["how"]))
    print("the PE32's run handed back no figures")
    return code


def main():
    if sys.argv[1:] == ["--win32"]:
        return in_guest(bench_report.Run())
    if sys.argv[1:]:
        sys.exit("usage: bench.py [--win32]")
    # Under a description the caller writes the figures down; otherwise this run.
    run = None if description.current() else bench_report.Run()
    prefix = wine.target().prefix("bench")
    env = wine.environment(prefix)
    loader = wine.target().loader
    programs = wine.target().programs
    with tempfile.TemporaryDirectory(prefix="startlog-bench-") as work:
        work = pathlib.Path(work)
        for folder in ("empty", "big", "cmd", "historial-empty", "historial-big"):
            (work / folder).mkdir()
        for folder in ("empty", "big"):
            shutil.copy(programs.startlog, work / folder / "startlog.exe")
        for folder in ("historial-empty", "historial-big"):
            shutil.copy(programs.historial, work / folder / "historial.exe")
        for program in ("floor", "shell_floor", "browser_stand_in"):
            shutil.copy(getattr(programs, program), work / f"{program}.exe")
        empty_log = work / "empty" / log.NAME
        big_log = work / "big" / log.NAME
        (work / "historial-empty" / log.NAME).write_bytes(b"")
        history = sample_logs.steady_log(HISTORY_LINES)
        (work / "historial-big" / log.NAME).write_bytes(history)
        stand_in = work / "browser_stand_in.exe"
        stand_in_name = os.fsencode(wine.windows_path(stand_in))
        note = stand_in.with_suffix(".txt")
        [temp] = prefix.glob("drive_c/users/*/Temp")
        shell_floor_page = temp / SHELL_FLOOR_PAGE

        def truncate(path, size):
            return lambda: os.truncate(path, size) if path.exists() else path.write_bytes(b"")

        def stand_in_ended():
            """The stand-in's note and the stand-in gone; gives the page it
            was asked to open and the page's name."""
            wine.wait_for(note.exists, None, prefix, "the browser stand-in to note its start", step=0.005)
            page = page_in_prefix(prefix, note.read_bytes().decode("utf-16-le"))
            note.unlink()
            left = processes_of(stand_in_name)
            wine.wait_for(lambda: not any(running(pid, stand_in_name) for pid in left), None, prefix,
                          "the browser stand-in to end", step=0.005)
            return page

        def historial_page_shown(whole_log=None):
            """After a run of historial.exe: its own page was opened, carries
            `whole_log` whole when given, and is deleted."""
            def finish():
                page, name = stand_in_ended()
                if not PAGE_NAME.match(name):
                    sys.exit(f"historial.exe had the browser open {name!r}")
                if whole_log is not None:
                    assert [(state, log) for state, log, _ in page_blocks.carried(page.read_bytes())] == \
                        [("whole", whole_log)], f"{name} does not carry the whole {len(whole_log):,}-byte log"
                page.unlink()
            return finish

        def shell_floor_page_shown():
            """After a run of the shell floor: the page it wrote was opened."""
            page, name = stand_in_ended()
            if name != SHELL_FLOOR_PAGE or not page.stat().st_size:
                sys.exit(f"the shell floor did not write {SHELL_FLOOR_PAGE} and have the browser open it")
            page.unlink()

        def historial(folder):
            return [loader, str(work / folder / "historial.exe")]

        floor = ([loader, str(work / "floor.exe")], nothing, nothing)
        startlog_commands = {
            # name: (command line, what to do before each run and after it, outside the timing)
            "program": ([loader, str(work / "empty" / "startlog.exe")], truncate(empty_log, 0), nothing),
            "floor": floor,
            "cmd": ([loader, "cmd.exe", "/c", "echo %date% %time%>>log.txt"], nothing, nothing),
            "program on a 5 GiB log": ([loader, str(work / "big" / "startlog.exe")],
                                       truncate(big_log, 5 << 30), nothing),
        }
        historial_commands = {
            "floor": floor,
            "historial, empty log": (historial("historial-empty"), nothing, historial_page_shown()),
            "historial, 200,000 lines": (historial("historial-big"), nothing,
                                         historial_page_shown(history)),
            "shell floor": ([loader, str(work / "shell_floor.exe")], nothing, shell_floor_page_shown),
        }
        big_log.write_bytes(b"")
        startlog_times = take_turns(startlog_commands, ROUNDS, env, work / "cmd", "startlog.exe")
        assert big_log.stat().st_size == (5 << 30) + log.LENGTH, \
            "the 5 GiB log did not get its record"
        try:
            with wine.html_opened_by(prefix, f'"{wine.windows_path(stand_in)}" "%1"'):
                historial_times = take_turns(historial_commands, HISTORIAL_ROUNDS, env, work / "cmd",
                                             "historial.exe")
        finally:
            shell_floor_page.unlink(missing_ok=True)

    how, lines, missed = figures(startlog_times, historial_times, programs, loader)
    if run:
        return run.finish(wine.target().name, "startlog.exe and historial.exe, x86-64 under wine64", lines, missed,
                          how)
    # In the guest: the caller writes the figures down and says what missed.
    (layout.build() / HANDED_BACK).write_text(json.dumps({"how": how, "lines": lines, "missed": missed}),
                                              encoding="utf-8")
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
