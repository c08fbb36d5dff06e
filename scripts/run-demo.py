#!/usr/bin/env python3
"""Runs the real program (the x86-64 build, which this machine's Wine can run)
twice from a folder outside the source tree and shows the log it wrote."""
import pathlib
import shutil
import sys
import tempfile
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "tests" / "e2e"))
import wine  # noqa: E402


def main():
    prefix = wine.BUILD / "wine-prefix"
    if not (prefix / "system.reg").exists():
        print(f"Creating a Wine prefix in {prefix} (once; takes a few seconds)", flush=True)
    wine.make_prefix(prefix)
    demo = pathlib.Path(tempfile.mkdtemp(prefix="startlog-demo."))
    exe = demo / "startlog.exe"
    shutil.copy(wine.PROGRAM, exe)
    print(f"Running {exe} twice under Wine...")
    for start in (1, 2):
        print(f"  start {start}: exit code {wine.run(prefix, exe, cwd=demo)}", flush=True)
        if start == 1:
            time.sleep(1)
    log = demo / wine.LOG_NAME
    print(f"\n{log}:")
    print(log.read_bytes().decode("latin-1"), end="")
    print(f"\n(each line ends with CR LF; bytes: {log.stat().st_size})")


if __name__ == "__main__":
    main()
