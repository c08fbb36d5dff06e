"""Running the Windows programs under Wine.

A target is what runs them, named as the preset whose build it runs:
- "win64" (the default): this machine's wine64 runs the x86-64 build.
- "win32": a Wine that runs 32-bit code runs the shipped PE32, here where
  this machine's Wine can, otherwise in the 32-bit guest (winrun.guest); its
  description (winrun.description) says which loader, programs and prefix.

Wine's helper processes inherit the output of the first program they serve, so
every program's output goes to a file, never to a pipe (a pipe would never
reach its end).
"""
import contextlib
import dataclasses
import fcntl
import os
import pathlib
import subprocess
import tempfile

from winrun import description, layout, patience

WINE64 = "/usr/lib/wine/wine64"
WINE32 = "/usr/lib/wine/wine"
WINESERVER = "/usr/lib/wine/wineserver"
# How much of a run's output a failed check shows: its end, where the reason is.
REPORTED_OUTPUT = 4000


@dataclasses.dataclass(frozen=True)
class Target:
    name: str
    loader: str
    programs: layout.Programs
    # A prefix made beforehand that every suite uses, one after another; without
    # one, each suite makes its own under build/ (suites may then run at once).
    ready_prefix: pathlib.Path = None
    simultaneous_starts: int = 100

    def prefix(self, purpose=None):
        """The prefix for a suite, made when missing, its server kept up."""
        # Where both targets run here, each has prefixes of its own.
        tag = None if self.name == "win64" else self.name
        name = "-".join(part for part in ("e2e-prefix", tag, purpose) if part)
        prefix = self.ready_prefix or make_prefix(layout.build() / name, self.loader)
        keep_server(prefix)
        return prefix

    def describe(self):
        """The target as it goes into a run's description."""
        return {"name": self.name, "loader": self.loader, "programs": str(self.programs.folder),
                "prefix": str(self.ready_prefix) if self.ready_prefix else None,
                "simultaneous_starts": self.simultaneous_starts}


def target_of(described):
    """The target a run's description names; the x86-64 build under this
    machine's wine64 when it names none."""
    given = described.get("target")
    if not given:
        return Target("win64", WINE64, layout.programs("win64"))
    if given["name"] not in layout.PRESETS:
        raise ValueError(f"target {given['name']!r}: there are {layout.PRESETS}")
    return Target(given["name"], given["loader"], layout.Programs(pathlib.Path(given["programs"])),
                  pathlib.Path(given["prefix"]) if given.get("prefix") else None,
                  int(given.get("simultaneous_starts", 100)))


def target():
    """The target of this run, worked out from its description on first use."""
    return target_of(description.current())


@dataclasses.dataclass(frozen=True)
class Run:
    """A program's run to its end: its command, exit code and output. A failed
    check on it says what the program printed."""
    command: tuple
    code: int
    output: str

    def expect(self, code=0):
        """The run itself when it ended with `code`; else an AssertionError
        that carries the output."""
        if self.code != code:
            raise AssertionError(self.report(f"exit code {self.code}, expected {code}"))
        return self

    def report(self, what):
        shown = self.output.strip() or "(nothing)"
        if len(shown) > REPORTED_OUTPUT:
            shown = "...\n" + shown[-REPORTED_OUTPUT:]
        return f"{what}\n  command: {' '.join(self.command)}\n  its output:\n{shown}"


def environment(prefix, **extra):
    """The environment of a run in `prefix`. Wine copies every Start-menu
    entry an installer makes into the desktop's own menus (winemenubuilder,
    through XDG_DATA_HOME and XDG_CONFIG_HOME): they go into the prefix's
    folder, so that a test's install leaves nothing in the home folder."""
    env = dict(os.environ)
    desktop = pathlib.Path(prefix).with_name(pathlib.Path(prefix).name + "-desktop")
    env.update(WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=", WINEPREFIX=str(prefix),
               XDG_DATA_HOME=str(desktop / "data"), XDG_CONFIG_HOME=str(desktop / "config"))
    env.update(extra)
    return env


def make_prefix(prefix, loader=WINE64):
    """Creates a Wine prefix once, whoever else asks for it at the same time."""
    prefix = pathlib.Path(prefix)
    prefix.parent.mkdir(parents=True, exist_ok=True)
    with open(str(prefix) + ".lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if not (prefix / "system.reg").exists():
            boot_prefix(prefix, loader)
    return prefix


def boot_prefix(prefix, loader):
    prefix.mkdir(parents=True, exist_ok=True)
    with open(str(prefix) + ".log", "wb") as out:
        env = environment(prefix)
        env.pop("DISPLAY", None)
        patience.run([loader, "wineboot", "-i"], env=env, stdout=out, stderr=out, check=True,
                     prefix=prefix)
        # The registry reaches its files only when the server ends.
        patience.run([WINESERVER, "-w"], env=env, stdout=out, stderr=out, check=True,
                     prefix=prefix)


def keep_server(prefix):
    """Keeps the prefix's server up between runs, so each run costs little; it
    ends by itself a minute after the last of them.

    It answers 2 when the server is up already, which is as good."""
    patience.run([WINESERVER, "-p60"], env=environment(prefix), stdin=subprocess.DEVNULL,
                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, prefix=prefix)


def end_server(prefix, wait=False):
    """Ends the server of a prefix these tests made, and Wine processes in it;
    with `wait`, returns once they have gone."""
    for option in ("-k", "-w") if wait else ("-k",):
        patience.run([WINESERVER, option], env=environment(prefix), stdin=subprocess.DEVNULL,
                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, prefix=prefix)


# Where Windows looks for a program named without its folder, in this order.
SYSTEM_FOLDERS = ("windows/system32", "windows")


def program_path(prefix, exe):
    """The program to hand the loader: one of Wine's own named without its
    folder ("reg", "msiexec") by its file in the prefix, which the loader
    runs itself. Given a bare name, the loader first starts start.exe to
    look for it, a second program, which in the emulated guest costs as
    much as the one asked for."""
    name = str(exe)
    if "/" in name or "\\" in name or ":" in name:
        return name
    file_name = name if name.lower().endswith(".exe") else name + ".exe"
    for folder in SYSTEM_FOLDERS:
        path = pathlib.Path(prefix) / "drive_c" / folder / file_name.lower()
        if path.is_file():
            return str(path)
    return name


def start(prefix, exe, args=(), cwd=None, loader=None, **extra_env):
    """Starts a program under Wine; gives the process, its command and its
    output file."""
    output = tempfile.NamedTemporaryFile(prefix="wine-output-", suffix=".txt", delete=False)
    command = (loader or target().loader, program_path(prefix, exe), *(str(arg) for arg in args))
    process = subprocess.Popen(command, cwd=cwd, env=environment(prefix, **extra_env),
                               stdin=subprocess.DEVNULL, stdout=output, stderr=output)
    output.close()
    return process, command, pathlib.Path(output.name)


def run(prefix, exe, args=(), cwd=None, loader=None, **extra_env):
    """Runs a program under Wine to its end, however slowly, as long as it or
    its prefix shows progress; gives the Run. A run that stalls fails with
    its output."""
    process, command, output = start(prefix, exe, args, cwd, loader, **extra_env)
    try:
        code = wait(process, prefix, output)
        return Run(command, code, output.read_bytes().decode("latin-1").replace("\r", ""))
    except patience.Stalled as stalled:
        raise AssertionError(Run(command, -9, output.read_bytes().decode("latin-1"))
                             .report(str(stalled))) from None
    finally:
        if process.poll() is None:
            process.kill()
        output.unlink()


def wait(process, prefix, output=None):
    """Waits for a program started under Wine to end; gives its exit code.
    Raises patience.Stalled when neither it nor its prefix shows progress."""
    return patience.wait(process, prefix=prefix, files=[output] if output else ())


def app_defaults(exe_name):
    """The key whose values Wine applies to programs of that file name."""
    return rf"HKCU\Software\Wine\AppDefaults\{exe_name}"


def report_windows_version(prefix, exe_names, version, **extra_env):
    """Makes Wine report another Windows version to programs of those file
    names (None: the prefix's own version again), in one registry import."""
    import_registry(prefix, {app_defaults(name): {"Version": version} for name in exe_names},
                    **extra_env)


def registry_values(prefix, key, *options):
    """The values of a registry key (with /s, of its subkeys too) as text, by
    name; {} when the key does not exist."""
    result = run(prefix, "reg", ["query", key, *options])
    rows = (line.split(None, 2) for line in result.output.splitlines() if line.startswith("    "))
    if result.code:
        return {}
    return {row[0]: row[2] if len(row) > 2 else "" for row in rows if len(row) > 1}


# The roots as a registry file names them.
ROOTS = {"HKCU": "HKEY_CURRENT_USER", "HKLM": "HKEY_LOCAL_MACHINE"}


def registry_file(keys):
    """A registry file that sets each key's string values ({key: {name:
    text}}), a value of None being deleted."""
    def quoted(text):
        return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'

    lines = ["REGEDIT4", ""]
    for key, values in keys.items():
        root, _, rest = key.partition("\\")
        lines.append(f"[{ROOTS.get(root, root)}\\{rest}]")
        lines.extend(f"{quoted(name)}={'-' if value is None else quoted(value)}"
                     for name, value in values.items())
        lines.append("")
    return "\r\n".join(lines) + "\r\n"


def import_registry(prefix, keys, **extra_env):
    """Sets string values of several keys ({key: {name: text or None}}) with
    one run of regedit, where reg would take a run a value."""
    with tempfile.TemporaryDirectory(prefix="startlog-reg-") as folder:
        path = pathlib.Path(folder) / "values.reg"
        path.write_text(registry_file(keys), encoding="latin-1")
        run(prefix, "regedit", ["/S", windows_path(path)], **extra_env).expect(0)


# Wine 8's ShellExecuteW takes a file type's program from HKLM's classes; it
# passes over HKCU's.
CLASSES = r"HKLM\Software\Classes"


def open_html_with(prefix, command, file_class="startlog.page.opener"):
    """From now on Windows opens .html files in the prefix with `command` (a
    command line, %1 standing for the file), as file type `file_class`."""
    import_registry(prefix, {rf"{CLASSES}\.html": {"": file_class},
                             rf"{CLASSES}\{file_class}\shell\open\command": {"": command}})


@contextlib.contextmanager
def html_opened_by(prefix, command, file_class="startlog.page.opener"):
    """Within the block, Windows opens .html files in the prefix with
    `command`, as open_html_with() says; afterwards the prefix's own program
    for them is set back."""
    before = registry_values(prefix, rf"{CLASSES}\.html").get("(Default)")
    open_html_with(prefix, command, file_class)
    try:
        yield
    finally:
        run(prefix, "reg", ["delete", rf"{CLASSES}\{file_class}", "/f"]).expect(0)
        import_registry(prefix, {rf"{CLASSES}\.html": {"": before}})


def windows_path(path):
    """A path of this machine as Wine's programs name it, on drive Z:."""
    return "Z:" + str(path).replace("/", "\\")


def wait_for(condition, process, prefix, what, step=0.05):
    """Whether `condition()` comes to hold while a program started under Wine
    (None: whatever runs in the prefix) runs and it or its prefix shows
    progress."""
    return patience.until(condition, what, [process.pid] if process else [], prefix, step=step)


if __name__ == "__main__":
    # The tests' fixture: makes the target's shared prefix once, before the suites.
    import sys
    if sys.argv[1:] != ["prefix"]:
        sys.exit("usage: python3 -m winrun.wine prefix")
    target().prefix()
