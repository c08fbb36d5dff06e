#!/usr/bin/env python3
"""Runs the real program twice from a folder outside the source tree and shows
the log it wrote: the x86-64 build under this machine's Wine, or with --win32
the shipped PE32 under 32-bit Wine (in the 32-bit guest on this machine)."""
import pathlib
import shutil
import sys
import tempfile
import time

from winrun import guest, log, wine


def main():
    if sys.argv[1:] == ["--win32"]:
        return guest.run(["python3", "scripts/run-demo.py"], ".", sources=["scripts"])
    if sys.argv[1:]:
        sys.exit("usage: run-demo.py [--win32]")
    if not wine.target().ready_prefix:
        print("Making the Wine prefix if missing (once; takes a few seconds)", flush=True)
    prefix = wine.target().prefix()
    demo = pathlib.Path(tempfile.mkdtemp(prefix="startlog-demo."))
    exe = demo / "startlog.exe"
    shutil.copy(wine.target().programs.startlog, exe)
    print(f"Running {exe} ({wine.target().name}) twice under Wine...")
    for start in (1, 2):
        print(f"  start {start}: exit code {wine.run(prefix, exe, cwd=demo).code}", flush=True)
        if start == 1:
            time.sleep(1)
    log_file = demo / log.NAME
    print(f"\n{log_file}:")
    print(log_file.read_bytes().decode("latin-1"), end="")
    print(f"\n(each line ends with CR LF; bytes: {log_file.stat().st_size})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
