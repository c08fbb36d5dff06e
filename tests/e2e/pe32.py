#!/usr/bin/env python3
"""Runs commands against the shipped PE32, with a Wine that runs 32-bit code:
this machine's own when it can, otherwise the one in the 32-bit guest
(scripts/guest/), which is built once and cached.

Run as a program, it runs the end-to-end suites so: the same files as for the
x86-64 build, with the PE32 as the target (see wine.py)."""
import os
import pathlib
import shutil
import subprocess
import sys
import time

import fixtures
import wine

SUITES = ["test_program", "test_faults", "test_versions", "test_release", "test_installer"]
GUEST_SCRIPTS = wine.SOURCE / "scripts" / "guest"
SHARE = wine.BUILD / "pe32-guest"
GUEST_PREFIX = "/opt/startlog-prefix"
GUEST_ENVIRONMENT = {
    "STARTLOG_E2E_TARGET": "pe32",
    "STARTLOG_WINE_LOADER": wine.WINE32,
    "STARTLOG_PROGRAMS": "/share/bin",
    "STARTLOG_WINE_PREFIX": GUEST_PREFIX,
    "STARTLOG_BUILD": "/share/build",
    "STARTLOG_DIST": "/share/dist",
    # In the guest a start costs about half a second of emulated CPU, and a
    # hundred at once would not fit in its memory.
    "STARTLOG_SIMULTANEOUS_STARTS": "20",
    # On the guest's disk: /tmp there is a small tmpfs.
    "TMPDIR": "/var/tmp",
    "PYTHONDONTWRITEBYTECODE": "1",
}
PASSED_ON = ["BENCH_RUNS"]


def run(command):
    """Runs a shell command from the source folder with the PE32 as the target;
    gives its exit code."""
    loader = wine.pe32_loader()
    if loader:
        print(f"This machine's Wine runs the PE32 ({loader}).", flush=True)
        env = {**os.environ, "STARTLOG_E2E_TARGET": "pe32", "STARTLOG_WINE_LOADER": loader}
        return subprocess.run(command, shell=True, cwd=wine.SOURCE, env=env).returncode
    print("This machine cannot run 32-bit code: the PE32 runs in the 32-bit guest.", flush=True)
    return run_in_guest(command)


def run_in_guest(command):
    began = time.monotonic()
    image = subprocess.run([GUEST_SCRIPTS / "image.sh"], stdout=subprocess.PIPE, text=True)
    if image.returncode:
        print("The guest could not be built (see above).", flush=True)
        return 1
    guest = image.stdout.strip()
    ready = time.monotonic()
    print(f"Guest: {guest} (ready after {ready - began:.0f} s)", flush=True)

    lay_out_share()
    environment = {**GUEST_ENVIRONMENT,
                   **{name: os.environ[name] for name in PASSED_ON if name in os.environ}}
    exports = " ".join(f"{name}={value}" for name, value in environment.items())
    (SHARE / "job.sh").write_text(f"""\
set -u
echo "guest: $(uname -m), kernel $(uname -r), $(wine --version)"
export {exports}
cd /share/src
({command})
code=$?
# Ends the prefix's server and every Wine process, so that the guest powers off cleanly.
WINEPREFIX={GUEST_PREFIX} wineserver -k
WINEPREFIX={GUEST_PREFIX} wineserver -w
exit $code
""")
    code = subprocess.run([GUEST_SCRIPTS / "boot.sh", guest, SHARE]).returncode
    job_log = SHARE / "job.log"
    if job_log.exists():
        print(job_log.read_text(errors="replace"), end="", flush=True)
    print(f"The guest's boot and job took {time.monotonic() - ready:.0f} s; "
          f"its console is in {SHARE / 'console.log'}.", flush=True)
    return code


def lay_out_share():
    """What the guest sees in /share: the Python files of the tests and scripts
    where they lie in the source, the PE32 programs, the release archive, and
    the fixtures that only this machine can make."""
    shutil.rmtree(SHARE, ignore_errors=True)
    python_files = shutil.ignore_patterns("__pycache__", "*.cpp", "*.h")
    shutil.copytree(wine.SOURCE / "tests" / "e2e", SHARE / "src" / "tests" / "e2e",
                    ignore=python_files)
    scripts = SHARE / "src" / "scripts"
    scripts.mkdir()
    for script in (wine.SOURCE / "scripts").glob("*.py"):
        shutil.copy(script, scripts)
    (SHARE / "bin").mkdir()
    for program in wine.PROGRAM_PE32.parent.glob("*.exe"):
        shutil.copy(program, SHARE / "bin")
    if wine.DIST.is_dir():
        shutil.copytree(wine.DIST, SHARE / "dist")
        fixtures.later_package()
        shutil.copytree(fixtures.FIXTURES, SHARE / "build" / fixtures.FIXTURES.name)


def main():
    return run("cd tests/e2e && python3 -m unittest -v " + " ".join(SUITES))


if __name__ == "__main__":
    sys.exit(main())
