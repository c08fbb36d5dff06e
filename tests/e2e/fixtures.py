"""What the suites need that only this machine can make. The guest has no
wixl, so the later version of the installer, for the upgrade test, is built
here before the guest boots (win32.py hands the folder over)."""
import os
import re
import shutil
import subprocess

from winrun import layout

FIXTURES = layout.BUILD / "e2e-fixtures"
MAKE_MSI = layout.SOURCE / "scripts" / "make-msi.sh"
# Windows loads a program's sections, never bytes past its end: a program with
# this mark behind it runs as before, and shows which build was installed.
LATER_BUILD_MARK = b"\0startlog: a later build, made by the tests\0"


def released_package():
    """The installer that make dist wrote, and its version."""
    [package] = layout.DIST.glob("startlog-*.msi")
    return package, re.fullmatch(r"startlog-([\d.]+)\.msi", package.name)[1]


def later_version(version):
    major, minor, build = (int(part) for part in version.split("."))
    return f"{major}.{minor}.{build + 1}"


def later_package():
    """The installer of the next version, with a later build of the program;
    made here where the tools are, else looked for where it was handed over.
    Gives the package and its program."""
    _, version = released_package()
    version = later_version(version)
    package = FIXTURES / f"startlog-{version}.msi"
    program = FIXTURES / "later" / "startlog.exe"
    if MAKE_MSI.exists() and shutil.which("wixl"):
        # Suites that run at once may both make it: each file is replaced whole.
        program.parent.mkdir(parents=True, exist_ok=True)
        partial = program.with_suffix(f".{os.getpid()}")
        partial.write_bytes(layout.SHIPPED.read_bytes() + LATER_BUILD_MARK)
        os.replace(partial, program)
        subprocess.run([MAKE_MSI, program, version, package], check=True)
    if not package.exists():
        raise FileNotFoundError(f"{package}: made by tests/e2e/fixtures.py where wixl is")
    return package, program


if __name__ == "__main__":
    print(later_package()[0])
