#!/usr/bin/env python3
"""How long historial.exe keeps a log from startlog.exe, under Wine.

    scripts/log-hold.py [--runs N] [--pause MICROSECONDS]

startlog.exe opens its log for itself alone and never waits, so while any
other program has the log open, a start loses its line. For a 300 KB log and
a 64 MiB one (whole records, as startlog.exe writes them; the larger is the
most historial.exe reads of a log), this runs the x86-64 historial.exe under
this machine's wine64 with a helper watching the log (tests/wine/hold_watch.cpp):
it opens the log as a start does, over and over, and notes each stretch in
which it could not. Each run's longest stretch is the longest a start would
have lost its line; it is given between two bounds, from the first try that
failed to the last, and from the last try that opened before to the first
that opened after. The sizes take turns, round after round; the script
prints the median and the largest of the runs.

Under Wine no oplock is granted, so what is measured here is the hold of the
read without one: historial.exe opens the log, reads it in one go and closes
it. On Windows, where the lock is granted, a start breaks it and waits for at
most one piece of the read instead of failing.

The helper sleeps --pause microseconds between its tries (200 by default).
Tries back to back keep Wine's server and a core busy and slow historial.exe
down: on the 2-core development machine they made the 64 MiB hold three
times as long. A longer pause disturbs less and bounds the hold more coarsely.
Each try also holds the log for a moment itself; when historial.exe meets
one, it waits and opens the log again, which makes that run longer but not
the hold. A page that does not carry its log whole fails the script.

The prefix is the script's own; its program for .html is set back at the end,
and the pages historial.exe writes are deleted as they are found."""
import argparse
import glob
import ntpath
import pathlib
import shutil
import statistics
import sys
import tempfile

import page_blocks
from browsers import sample_logs
from winrun import log, wine
from winrun.historial import PAGE_NAME

SIZES = [("300 KB", 300_000), ("64 MiB", 64 << 20)]
# The watcher's own backstop; it stops as soon as the run is over.
WATCH_LIMIT_MS = 600_000


def page_opened(prefix, note):
    """The page the stand-in browser was asked to open, found in the prefix's
    Temp folder by its name; the note is deleted."""
    if not wine.wait_for(note.exists, None, prefix, "the browser stand-in to note its start"):
        sys.exit("the browser stand-in was never started")
    asked = note.read_bytes().decode("utf-16-le").rstrip().rstrip('"')
    note.unlink()
    name = ntpath.basename(asked)
    pages = list(prefix.glob(f"drive_c/users/*/Temp/{glob.escape(name)}"))
    if not PAGE_NAME.match(name) or len(pages) != 1:
        sys.exit(f"the browser stand-in was asked to open {asked!r}, not one page historial.exe wrote")
    return pages[0]


def watched(output):
    """The watcher's summary: its numbers by name, each a list."""
    found = {}
    for line in output.splitlines():
        name, _, values = line.partition(" ")
        if name in ("stretches", "longest_ms", "total_ms", "widest_step_ms", "tries", "other_failures"):
            found[name] = [float(value) for value in values.split()]
    return found


def one_run(prefix, programs, folder, log_path, pause, note):
    """historial.exe run once on the log with the watcher on it; gives the
    watcher's summary."""
    marker = folder / "stop"
    marker.unlink(missing_ok=True)
    watcher, command, output = wine.start(prefix, programs.hold_watch,
                                          [wine.windows_path(log_path), WATCH_LIMIT_MS,
                                           wine.windows_path(marker), pause])
    try:
        if not wine.wait_for(lambda: b"watching" in output.read_bytes(), watcher, prefix,
                             "the watcher to open the log"):
            sys.exit(f"the watcher never opened the log: {output.read_text(errors='replace')}")
        wine.run(prefix, folder / "historial.exe", cwd=folder).expect(0)
        page = page_opened(prefix, note)
        try:
            if page_blocks.carried(page.read_bytes())[0][0] != "whole":
                sys.exit(f"the page of the {log_path.stat().st_size:,}-byte log does not carry it whole")
        finally:
            page.unlink()
        marker.write_bytes(b"")
        code = wine.wait(watcher, prefix, output)
        text = output.read_text(errors="replace")
        if code != 0:
            sys.exit(f"the watcher ended with {code}:\n{text}")
        summary = watched(text)
        if summary["other_failures"][0]:
            sys.exit(f"the watcher's opens failed for other reasons than the log being held:\n{text}")
        return summary
    finally:
        if watcher.poll() is None:
            watcher.kill()
            watcher.wait()
        output.unlink()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--pause", type=int, default=200, help="microseconds between the watcher's tries")
    arguments = parser.parse_args()
    target = wine.target()
    if target.name != "win64":
        sys.exit("this measures the x86-64 build under this machine's wine64")
    prefix = target.prefix("log-hold")
    programs = target.programs
    results = {label: [] for label, _ in SIZES}
    with tempfile.TemporaryDirectory(prefix="startlog-log-hold-") as work:
        work = pathlib.Path(work)
        folders = {}
        for label, size in SIZES:
            folder = work / label.replace(" ", "-")
            folder.mkdir()
            shutil.copy(programs.historial, folder / "historial.exe")
            (folder / log.NAME).write_bytes(sample_logs.steady_log(size // log.LENGTH))
            folders[label] = folder
        stand_in = work / "browser_stand_in.exe"
        shutil.copy(programs.browser_stand_in, stand_in)
        note = stand_in.with_suffix(".txt")
        with wine.html_opened_by(prefix, f'"{wine.windows_path(stand_in)}" "%1"'):
            for _ in range(arguments.runs):
                for label, _ in SIZES:
                    note.unlink(missing_ok=True)
                    folder = folders[label]
                    results[label].append(one_run(prefix, programs, folder, folder / log.NAME,
                                                  arguments.pause, note))
        sizes = {label: (folders[label] / log.NAME).stat().st_size for label, _ in SIZES}

    print(f"{arguments.runs} runs of historial.exe ({target.name}, {target.loader}), the watcher "
          f"pausing {arguments.pause} µs between tries; the longest time a start would have failed, "
          "in ms, between its bounds:")
    for label, _ in SIZES:
        runs = results[label]
        least = [run["longest_ms"][0] for run in runs]
        most = [run["longest_ms"][1] for run in runs]
        print(f"  {label} log ({sizes[label]:,} bytes): median {statistics.median(least):.2f} to "
              f"{statistics.median(most):.2f}, largest {max(least):.2f} to {max(most):.2f}")
        print(f"    each run: {', '.join(f'{a:.2f}-{b:.2f}' for a, b in zip(least, most))}")
        print(f"    stretches a run: {', '.join(str(int(run['stretches'][0])) for run in runs)}; widest "
              f"step between tries {max(run['widest_step_ms'][0] for run in runs):.2f} ms; tries a run "
              f"median {statistics.median(run['tries'][0] for run in runs):.0f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
