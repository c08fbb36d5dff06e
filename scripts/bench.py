#!/usr/bin/env python3
"""Start-up cost of the real program under Wine, with a persistent server,
against (1) a floor program that only ends, (2) the everyday way to keep such a
log, cmd.exe appending %date% %time%, and (3) itself on a 5 GiB (sparse) log.
The x86-64 build under this machine's wine64, or with --win32 the PE32 and a
PE32 floor under 32-bit Wine (in the 32-bit guest on this machine).

The commands take turns, round after round, so that a change in the machine's
load falls on all of them alike; the ratios are of medians."""
import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from winrun import guest, log, wine

ROUNDS = int(os.environ.get("BENCH_RUNS", "60"))
WARMUP = 5
GOALS = [("program/floor", "program", "floor", 1.10), ("program/cmd", "program", "cmd", 0.30),
         ("5GiB/empty", "program on a 5 GiB log", "program", 1.05)]


def main():
    if sys.argv[1:] == ["--win32"]:
        passed_on = {"BENCH_RUNS": os.environ["BENCH_RUNS"]} if "BENCH_RUNS" in os.environ else {}
        return guest.run(["python3", "scripts/bench.py"], ".", sources=["scripts"],
                         environment=passed_on)
    if sys.argv[1:]:
        sys.exit("usage: bench.py [--win32]")
    prefix = wine.target().prefix()
    env = wine.environment(prefix)
    loader = wine.target().loader
    with tempfile.TemporaryDirectory(prefix="startlog-bench-") as work:
        work = pathlib.Path(work)
        for folder in ("empty", "big", "cmd"):
            (work / folder).mkdir()
        for folder in ("empty", "big"):
            shutil.copy(wine.target().programs.startlog, work / folder / "startlog.exe")
        shutil.copy(wine.target().programs.floor, work / "floor.exe")
        empty_log = work / "empty" / log.NAME
        big_log = work / "big" / log.NAME

        def truncate(path, size):
            return lambda: os.truncate(path, size) if path.exists() else path.write_bytes(b"")

        commands = {
            # name: (command line, what to do before each run, outside the timing)
            "program": ([loader, str(work / "empty" / "startlog.exe")], truncate(empty_log, 0)),
            "floor": ([loader, str(work / "floor.exe")], lambda: None),
            "cmd": ([loader, "cmd.exe", "/c", "echo %date% %time%>>log.txt"], lambda: None),
            "program on a 5 GiB log": ([loader, str(work / "big" / "startlog.exe")],
                                       truncate(big_log, 5 << 30)),
        }
        big_log.write_bytes(b"")
        times = {name: [] for name in commands}
        for round_number in range(WARMUP + ROUNDS):
            for name, (command, prepare) in commands.items():
                prepare()
                start = time.perf_counter()
                code = subprocess.run(command, cwd=work / "cmd", env=env, stdin=subprocess.DEVNULL,
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
                elapsed = time.perf_counter() - start
                if code != 0:
                    sys.exit(f"{name} ended with {code}")
                if round_number >= WARMUP:
                    times[name].append(elapsed)
        assert big_log.stat().st_size == (5 << 30) + log.LENGTH, \
            "the 5 GiB log did not get its record"

    median = {name: statistics.median(values) for name, values in times.items()}
    print(f"{ROUNDS} rounds, {wine.target().name} under {loader} (persistent wineserver), "
          "commands taking turns:")
    for name, value in median.items():
        spread = statistics.quantiles(times[name], n=4)
        print(f"  {name:24} median {value * 1000:6.1f} ms  (quartiles {spread[0] * 1000:.1f}"
              f"-{spread[2] * 1000:.1f} ms)")
    missed = False
    for label, a, b, goal in GOALS:
        ratio = median[a] / median[b]
        missed |= ratio > goal
        print(f"  {label:24} {ratio:6.2f}  goal at most {goal:.2f}: "
              f"{'met' if ratio <= goal else 'MISSED'}")
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
