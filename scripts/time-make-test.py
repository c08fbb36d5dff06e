#!/usr/bin/env python3
"""How long `make test` takes from a fresh clone, as CI runs it: the commit
checked out afresh in a folder of its own, the 32-bit guest built from
nothing (its cache an empty folder), and with --loaded two processes that
keep two CPUs busy beside it the whole time. Writes the figure, passed or
not, into its line of docs/testing.md, so the time said there is the one
last measured, with its date and commit; exits as make test did.

    scripts/time-make-test.py [--loaded] [--commit REV] [--keep]
"""
import argparse
import datetime
import os
import pathlib
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SOURCE = pathlib.Path(__file__).resolve().parents[1]
TESTING = SOURCE / "docs" / "testing.md"
# The line each kind of run writes, between these marks in docs/testing.md.
MARKS = {kind: (f"<!-- make test, {kind}: -->", f"<!-- end of make test, {kind} -->") for kind in ("quiet", "loaded")}
# What keeps a CPU busy: a loop that never waits, in a process of its own.
SPIN = [sys.executable, "-c", "while True: pass"]
LOAD_CPUS = 2


def git(*arguments, cwd=SOURCE):
    return subprocess.run(["git", *arguments], cwd=cwd, check=True, capture_output=True, text=True).stdout.strip()


def minutes(seconds):
    return f"{int(seconds // 60)} min {int(seconds % 60)} s"


def said(kind, commit, seconds, passed, load):
    """The line docs/testing.md keeps for a run of this kind."""
    when = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")
    beside = f"with {LOAD_CPUS} CPUs kept busy beside it" if kind == "loaded" else "with nothing else running"
    outcome = "passed" if passed else "**failed**"
    return (f"From a fresh clone of {commit}, {beside}, the guest built from nothing: "
            f"{minutes(seconds)}, {outcome} ({when}, {os.cpu_count()} cores, load average {load:.2f} at the start; "
            f"written by `scripts/time-make-test.py{' --loaded' if kind == 'loaded' else ''}`).")


def write(kind, line):
    """Puts `line` between the marks of `kind` in docs/testing.md."""
    begin, end = MARKS[kind]
    text = TESTING.read_text(encoding="utf-8")
    pattern = re.compile(re.escape(begin) + r".*?" + re.escape(end), re.S)
    if not pattern.search(text):
        raise SystemExit(f"time-make-test: docs/testing.md has no marks {begin} … {end}")
    TESTING.write_text(pattern.sub(lambda _: f"{begin}\n{line}\n{end}", text), encoding="utf-8")


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--loaded", action="store_true", help=f"keep {LOAD_CPUS} CPUs busy beside it")
    parser.add_argument("--commit", default="HEAD", help="the commit to clone (HEAD)")
    parser.add_argument("--keep", action="store_true", help="keep the clone and its log")
    arguments = parser.parse_args(argv)
    kind = "loaded" if arguments.loaded else "quiet"
    commit = git("rev-parse", "--short", arguments.commit)
    place = pathlib.Path(tempfile.mkdtemp(prefix="startlog-timed-"))
    clone, cache, log = place / "startlog", place / "guest-cache", place / "make-test.log"
    cache.mkdir()
    git("clone", "--quiet", "--no-local", str(SOURCE), str(clone), cwd=place)
    git("checkout", "--quiet", commit, cwd=clone)
    environment = dict(os.environ, STARTLOG_GUEST_CACHE=str(cache))
    load = os.getloadavg()[0]
    spinners = [subprocess.Popen(SPIN) for _ in range(LOAD_CPUS)] if arguments.loaded else []
    started = time.monotonic()
    try:
        with log.open("wb") as out:
            passed = subprocess.run(["make", "test"], cwd=clone, env=environment, stdout=out,
                                    stderr=subprocess.STDOUT).returncode == 0
    finally:
        seconds = time.monotonic() - started
        for spinner in spinners:
            spinner.send_signal(signal.SIGKILL)
            spinner.wait()
    line = said(kind, commit, seconds, passed, load)
    write(kind, line)
    print(line)
    if arguments.keep or not passed:
        print(f"time-make-test: the clone and its log are in {place}")
    else:
        shutil.rmtree(place, ignore_errors=True)
    return 0 if passed else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
