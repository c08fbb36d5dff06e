#!/usr/bin/env python3
"""Runs the end-to-end suites against the shipped PE32, with a Wine that runs
32-bit code: this machine's own when it can, otherwise the one in the 32-bit
guest (scripts/guest/), which is built once and cached.

The suites are the same files as for the x86-64 build; only the target differs
(see wine.py). Exits with the suites' exit code."""
import os
import pathlib
import shutil
import subprocess
import sys
import time

import wine

SUITES = ["test_program", "test_faults", "test_refusal"]
E2E = pathlib.Path(__file__).resolve().parent
GUEST_SCRIPTS = wine.SOURCE / "scripts" / "guest"
SHARE = wine.BUILD / "pe32-guest"
# In the guest a start costs about half a second of emulated CPU, and a hundred
# at once would not fit in its memory.
GUEST_SIMULTANEOUS_STARTS = 20

GUEST_JOB = """\
set -u
echo "guest: $(uname -m), kernel $(uname -r), $(wine --version)"
cd /share/e2e
export STARTLOG_E2E_TARGET=pe32 STARTLOG_WINE_LOADER=/usr/lib/wine/wine \\
  STARTLOG_PROGRAMS=/share/bin STARTLOG_WINE_PREFIX=/opt/startlog-prefix \\
  STARTLOG_SIMULTANEOUS_STARTS={starts} STARTLOG_BUILD=/share/build \\
  TMPDIR=/var/tmp PYTHONDONTWRITEBYTECODE=1
python3 -m unittest -v {suites}
code=$?
# Ends the prefix's server and every Wine process, so that the guest powers off cleanly.
WINEPREFIX=$STARTLOG_WINE_PREFIX wineserver -k
WINEPREFIX=$STARTLOG_WINE_PREFIX wineserver -w
exit $code
"""


def run_here(loader):
    print(f"This machine's Wine runs the PE32 ({loader}): the suites run here.", flush=True)
    env = {**os.environ, "STARTLOG_E2E_TARGET": "pe32", "STARTLOG_WINE_LOADER": loader}
    return subprocess.run([sys.executable, "-m", "unittest", "-v", *SUITES], cwd=E2E,
                          env=env).returncode


def run_in_guest():
    print("This machine cannot run 32-bit code: the suites run in the 32-bit guest.", flush=True)
    began = time.monotonic()
    image = subprocess.run([GUEST_SCRIPTS / "image.sh"], stdout=subprocess.PIPE, text=True)
    if image.returncode:
        print("The guest could not be built (see above).", flush=True)
        return 1
    guest = image.stdout.strip()
    ready = time.monotonic()
    print(f"Guest: {guest} (ready after {ready - began:.0f} s)", flush=True)

    shutil.rmtree(SHARE, ignore_errors=True)
    (SHARE / "bin").mkdir(parents=True)
    shutil.copytree(E2E, SHARE / "e2e", ignore=shutil.ignore_patterns("__pycache__"))
    shutil.copy(wine.PROGRAM_PE32, SHARE / "bin")
    shutil.copy(wine.PROGRAM_PE32.parent / "hold_file.exe", SHARE / "bin")
    (SHARE / "job.sh").write_text(
        GUEST_JOB.format(starts=GUEST_SIMULTANEOUS_STARTS, suites=" ".join(SUITES)))

    code = subprocess.run([GUEST_SCRIPTS / "boot.sh", guest, SHARE]).returncode
    job_log = SHARE / "job.log"
    if job_log.exists():
        print(job_log.read_text(errors="replace"), end="", flush=True)
    print(f"Guest boot and suites took {time.monotonic() - ready:.0f} s; "
          f"its console is in {SHARE / 'console.log'}.", flush=True)
    return code


def main():
    loader = wine.pe32_loader()
    return run_here(loader) if loader else run_in_guest()


if __name__ == "__main__":
    sys.exit(main())
