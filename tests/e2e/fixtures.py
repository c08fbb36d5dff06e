"""What the suites need that only this machine can make. The guest has no
wixl, no openssl and no osslsigncode, so the later version of the installer,
for the upgrade test, and a release signed with a throwaway CA's key are made
here before the guest boots (win32.py hands the folder over)."""
import contextlib
import fcntl
import hashlib
import os
import re
import shutil
import subprocess
import sys
import zipfile

from winrun import layout

FIXTURES = layout.BUILD / "e2e-fixtures"
MAKE_MSI = layout.SOURCE / "scripts" / "make-msi.sh"
MAKE_DIST = layout.SOURCE / "scripts" / "make-dist.sh"
TEST_PKI = layout.SOURCE / "tests" / "release" / "pki.py"
SIGNED_RELEASE = FIXTURES / "signed-release"
# Windows loads a program's sections, never bytes past its end: a program with
# this mark behind it runs as before, and shows which build was installed.
LATER_BUILD_MARK = b"\0startlog: a later build, made by the tests\0"


def released_file(release, ending):
    """The file of a release (by default the one make dist wrote) that its
    SHA256SUMS lists with that ending: other versions may lie beside it."""
    release = release or layout.DIST
    [name] = [line.split()[1] for line in (release / "SHA256SUMS").read_text().splitlines()
              if line.strip().endswith(ending)]
    return release / name


def released_package(release=None):
    """The installer of a release, and its version."""
    package = released_file(release, ".msi")
    return package, re.fullmatch(r"startlog-([\d.]+)\.msi", package.name)[1]


def released_program(release=None):
    """The program in a release's archive, as bytes."""
    with zipfile.ZipFile(released_file(release, "-win32.zip")) as opened:
        [name] = (name for name in opened.namelist() if name.endswith("/startlog.exe"))
        return opened.read(name)


def releases():
    """The releases the suites check: make dist's, unsigned, and one signed
    with a throwaway key (made here, else looked for where it was handed over)."""
    return {"unsigned": layout.DIST, "signed": signed_release()}


@contextlib.contextmanager
def locked():
    """One maker of fixtures at a time: suites that run at once may both ask."""
    FIXTURES.mkdir(parents=True, exist_ok=True)
    with open(FIXTURES / ".lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        yield


def signed_release():
    """make dist's release signed with the key of a throwaway CA: made here
    where the tools are, once for each unsigned release. Gives its folder."""
    if MAKE_DIST.exists() and shutil.which("osslsigncode") and shutil.which("openssl"):
        with locked():
            # What it is made from: the unsigned release and the script.
            made_from = hashlib.sha256((layout.DIST / "SHA256SUMS").read_bytes() +
                                       MAKE_DIST.read_bytes()).hexdigest()
            stamp = FIXTURES / "signed-release.from"
            if not stamp.exists() or stamp.read_text() != made_from:
                make_signed_release()
                stamp.write_text(made_from)
    if not (SIGNED_RELEASE / "SHA256SUMS").exists():
        raise FileNotFoundError(f"{SIGNED_RELEASE}: made by tests/e2e/fixtures.py where "
                                "osslsigncode is")
    return SIGNED_RELEASE


def make_signed_release():
    pki = FIXTURES / "pki"
    shutil.rmtree(pki, ignore_errors=True)
    subprocess.run([sys.executable, TEST_PKI, pki], check=True,
                   env={**os.environ, "PYTHONDONTWRITEBYTECODE": "1"})
    shutil.rmtree(SIGNED_RELEASE, ignore_errors=True)
    # Only the test key: none of the signing settings a maintainer may have.
    environment = {name: value for name, value in os.environ.items()
                   if not name.startswith(("STARTLOG_SIGN_", "STARTLOG_DIST_", "STARTLOG_TIMESTAMP_"))}
    made = subprocess.run([MAKE_DIST], env={
        **environment, "STARTLOG_DIST_DIR": str(SIGNED_RELEASE),
        "STARTLOG_SIGN_PKCS12": str(pki / "signer.p12"),
        "STARTLOG_SIGN_PASSWORD": (pki / "password").read_text()}, capture_output=True, text=True)
    if made.returncode:
        raise RuntimeError(f"make-dist.sh with the test key failed:\n{made.stderr}")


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
