"""Running the Windows program under this machine's Wine, for the end-to-end tests.

Wine's helper processes inherit the output of the first program they serve, so
every program's output goes to a file, never to a pipe (a pipe would never
reach its end).
"""
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import time

WINE = "/usr/lib/wine/wine64"
WINESERVER = "/usr/lib/wine/wineserver"
SOURCE = pathlib.Path(__file__).resolve().parents[2]
BUILD = pathlib.Path(os.environ.get("STARTLOG_BUILD", SOURCE / "build"))
PROGRAM = BUILD / "win64" / "startlog.exe"
PROGRAM_PE32 = BUILD / "win32" / "startlog.exe"
HOLD_FILE = BUILD / "win64" / "hold_file.exe"
ARTIFACTS = BUILD / "e2e-artifacts"
LOG_NAME = "Registro de Arranques.txt"
# A hang guard only: the program takes milliseconds, a Wine start up to seconds.
TIME_LIMIT = 120


def environment(prefix, **extra):
    env = dict(os.environ)
    env.update(WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=", WINEPREFIX=str(prefix))
    env.update(extra)
    return env


def make_prefix(prefix, windows_version=None):
    """Creates a Wine prefix once; with a version, Wine reports that Windows."""
    prefix = pathlib.Path(prefix)
    if not (prefix / "system.reg").exists():
        prefix.mkdir(parents=True, exist_ok=True)
        with open(str(prefix) + ".log", "wb") as out:
            env = environment(prefix)
            env.pop("DISPLAY", None)
            subprocess.run([WINE, "wineboot", "-i"], env=env, stdout=out, stderr=out,
                           check=True, timeout=TIME_LIMIT)
            if windows_version:
                subprocess.run([WINE, "reg", "add", r"HKCU\Software\Wine", "/v", "Version",
                                "/d", windows_version, "/f"], env=env, stdout=out, stderr=out,
                               check=True, timeout=TIME_LIMIT)
            # The registry reaches its files only when the server ends.
            subprocess.run([WINESERVER, "-w"], env=env, stdout=out, stderr=out,
                           timeout=TIME_LIMIT, check=True)
    return prefix


def keep_server(prefix):
    """Keeps the prefix's server up between runs, so each run costs little; it
    ends by itself a minute after the last of them.

    It answers 2 when the server is up already, which is as good."""
    subprocess.run([WINESERVER, "-p60"], env=environment(prefix), stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=TIME_LIMIT)


def end_server(prefix):
    """Ends the server of a prefix these tests made, and Wine processes in it."""
    subprocess.run([WINESERVER, "-k"], env=environment(prefix), stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=TIME_LIMIT)


def start(prefix, exe, args=(), cwd=None, loader=WINE, **extra_env):
    """Starts a program under Wine; gives the process and its output file."""
    output = tempfile.NamedTemporaryFile(prefix="wine-output-", suffix=".txt", delete=False)
    process = subprocess.Popen([loader, str(exe), *args], cwd=cwd, env=environment(prefix, **extra_env),
                               stdin=subprocess.DEVNULL, stdout=output, stderr=output)
    output.close()
    return process, pathlib.Path(output.name)


def run(prefix, exe, args=(), cwd=None, loader=WINE, **extra_env):
    """Runs a program under Wine to its end; gives its exit code."""
    process, output = start(prefix, exe, args, cwd, loader, **extra_env)
    try:
        return process.wait(timeout=TIME_LIMIT)
    finally:
        if process.poll() is None:
            process.kill()
        output.unlink()


def pe32_loader(prefix):
    """The Wine loader that runs the PE32 on this machine, or None. This
    machine's kernel cannot run 32-bit code at all; another machine's Wine may
    (a 32-bit loader from wine32, or a Wine with WoW64)."""
    for loader in ("/usr/lib/wine/wine", WINE):
        if not os.path.exists(loader):
            continue
        with tempfile.TemporaryDirectory(prefix="startlog-pe32-") as folder:
            exe = pathlib.Path(folder) / "startlog.exe"
            shutil.copy(PROGRAM_PE32, exe)
            if run(prefix, exe, cwd=folder, loader=loader) == 0 and (exe.parent / LOG_NAME).exists():
                return loader
    return None


def wait_for(condition, seconds=60.0, step=0.05):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(step)
    return condition()


def shared_prefix():
    return BUILD / "e2e-prefix"


if __name__ == "__main__":
    # The test fixture: makes the shared prefix once, before the tests that use it.
    if sys.argv[1:] != ["setup"]:
        sys.exit("usage: wine.py setup")
    make_prefix(shared_prefix())
