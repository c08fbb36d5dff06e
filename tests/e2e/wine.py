"""Running the Windows programs under Wine, for the end-to-end tests.

The same suites run in two places, chosen by STARTLOG_E2E_TARGET:
- "wine64" (the default): this machine's wine64 runs the x86-64 build.
- "pe32": a Wine that runs 32-bit code runs the shipped PE32. This machine's
  kernel cannot run 32-bit code, so tests/e2e/pe32.py boots the 32-bit guest
  and starts the suites inside it; on a machine whose own Wine runs a PE32 it
  starts them here. It passes the loader, the programs and the prefix in
  STARTLOG_WINE_LOADER, STARTLOG_PROGRAMS and STARTLOG_WINE_PREFIX.

Wine's helper processes inherit the output of the first program they serve, so
every program's output goes to a file, never to a pipe (a pipe would never
reach its end).
"""
import dataclasses
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import time

WINE = "/usr/lib/wine/wine64"
WINE32 = "/usr/lib/wine/wine"
WINESERVER = "/usr/lib/wine/wineserver"
SOURCE = pathlib.Path(__file__).resolve().parents[2]
BUILD = pathlib.Path(os.environ.get("STARTLOG_BUILD", SOURCE / "build"))
PROGRAM = BUILD / "win64" / "startlog.exe"
PROGRAM_PE32 = BUILD / "win32" / "startlog.exe"
ARTIFACTS = BUILD / "e2e-artifacts"
DIST = pathlib.Path(os.environ.get("STARTLOG_DIST", SOURCE / "dist"))
LOG_NAME = "Registro de Arranques.txt"
# A hang guard only: the program takes milliseconds, a Wine start up to seconds.
TIME_LIMIT = 120


@dataclasses.dataclass(frozen=True)
class Target:
    """What runs the program in the end-to-end suites."""
    name: str
    loader: str
    programs: pathlib.Path  # holds startlog.exe, hold_file.exe and floor.exe
    # A prefix made beforehand that every suite uses, one after another; without
    # one, each suite makes its own under build/ (suites may then run at once).
    ready_prefix: pathlib.Path = None
    simultaneous_starts: int = 100

    @property
    def prefix_tag(self):
        # Where both run here, each has its own prefixes, so they may run at once.
        return None if self.name == "wine64" else self.name

    @property
    def program(self):
        return self.programs / "startlog.exe"

    @property
    def shipped_program(self):
        """The PE32, whether this target runs it or not."""
        return self.program if self.name == "pe32" else PROGRAM_PE32

    @property
    def hold_file(self):
        return self.programs / "hold_file.exe"

    def prefix(self, purpose=None):
        """The prefix for a suite, made when missing, its server kept up."""
        name = "-".join(part for part in ("e2e-prefix", self.prefix_tag, purpose) if part)
        prefix = self.ready_prefix or make_prefix(BUILD / name, self.loader)
        keep_server(prefix)
        return prefix


def target_from_environment():
    name = os.environ.get("STARTLOG_E2E_TARGET", "wine64")
    if name == "wine64":
        return Target(name, WINE, BUILD / "win64")
    if name == "pe32":
        ready = os.environ.get("STARTLOG_WINE_PREFIX")
        return Target(name, os.environ.get("STARTLOG_WINE_LOADER", WINE32),
                      pathlib.Path(os.environ.get("STARTLOG_PROGRAMS", BUILD / "win32")),
                      ready_prefix=pathlib.Path(ready) if ready else None,
                      simultaneous_starts=int(os.environ.get("STARTLOG_SIMULTANEOUS_STARTS", 100)))
    sys.exit(f"STARTLOG_E2E_TARGET is {name!r}; it must be wine64 or pe32")


TARGET = target_from_environment()


def environment(prefix, **extra):
    env = dict(os.environ)
    env.update(WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=", WINEPREFIX=str(prefix))
    env.update(extra)
    return env


def make_prefix(prefix, loader=WINE):
    """Creates a Wine prefix once."""
    prefix = pathlib.Path(prefix)
    if not (prefix / "system.reg").exists():
        prefix.mkdir(parents=True, exist_ok=True)
        with open(str(prefix) + ".log", "wb") as out:
            env = environment(prefix)
            env.pop("DISPLAY", None)
            subprocess.run([loader, "wineboot", "-i"], env=env, stdout=out, stderr=out,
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


def report_windows_version(prefix, exe_name, version, **extra_env):
    """Makes Wine report another Windows version to programs of that file name
    (None: the prefix's own version again)."""
    key = rf"HKCU\Software\Wine\AppDefaults\{exe_name}"
    if version:
        set_registry_values(prefix, key, {"Version": version}, **extra_env)
    else:
        run(prefix, "reg", ["delete", key, "/f"], **extra_env)


def registry_values(prefix, key, *options):
    """The values of a registry key (with /s, of its subkeys too) as text, by
    name; {} when the key does not exist."""
    code, text = output_of(prefix, "reg", ["query", key, *options])
    rows = (line.split(None, 2) for line in text.splitlines() if line.startswith("    "))
    return {row[0]: row[2] if len(row) > 2 else "" for row in rows if len(row) > 1} if code == 0 else {}


def set_registry_values(prefix, key, values, **extra_env):
    for name, value in values.items():
        code = run(prefix, "reg", ["add", key, "/v", name, "/d", value, "/f"], **extra_env)
        if code != 0:
            raise RuntimeError(f"wine reg add {key} /v {name} gave {code}")


def start(prefix, exe, args=(), cwd=None, loader=None, **extra_env):
    """Starts a program under Wine; gives the process and its output file."""
    output = tempfile.NamedTemporaryFile(prefix="wine-output-", suffix=".txt", delete=False)
    process = subprocess.Popen([loader or TARGET.loader, str(exe), *args], cwd=cwd,
                               env=environment(prefix, **extra_env), stdin=subprocess.DEVNULL,
                               stdout=output, stderr=output)
    output.close()
    return process, pathlib.Path(output.name)


def run(prefix, exe, args=(), cwd=None, loader=None, **extra_env):
    """Runs a program under Wine to its end; gives its exit code."""
    return output_of(prefix, exe, args, cwd, loader, **extra_env)[0]


def output_of(prefix, exe, args=(), cwd=None, loader=None, **extra_env):
    """Runs a program under Wine to its end; gives its exit code and output."""
    process, output = start(prefix, exe, args, cwd, loader, **extra_env)
    try:
        code = process.wait(timeout=TIME_LIMIT)
        return code, output.read_bytes().decode("latin-1").replace("\r", "")
    finally:
        if process.poll() is None:
            process.kill()
        output.unlink()


def pe32_loader():
    """The Wine loader that runs the PE32 on this machine, or None. This
    machine's kernel cannot run 32-bit code at all; another machine's Wine may
    (a 32-bit loader from wine32, or a Wine with WoW64)."""
    prefix = make_prefix(BUILD / "e2e-prefix")
    for loader in (WINE32, WINE):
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


if __name__ == "__main__":
    # The test fixture: makes the target's shared prefix once, before the suites.
    if sys.argv[1:] != ["setup"]:
        sys.exit("usage: wine.py setup")
    TARGET.prefix()
