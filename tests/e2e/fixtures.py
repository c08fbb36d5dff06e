"""What the suites share: the base class of the suites that start the
program, and what only this machine can make. The guest has no wixl, no
openssl and no osslsigncode, so the later version of the installer, for the
upgrade test, and a release signed with a throwaway CA's key are made here
before the guest boots (win32.py hands the folder over)."""
import contextlib
import fcntl
import functools
import hashlib
import importlib.util
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import zipfile

from winrun import layout, log, wine

RELEASE_SCRIPTS = layout.SOURCE / "scripts" / "release"
MAKE_MSI = RELEASE_SCRIPTS / "make-msi.sh"
MAKE_DIST = RELEASE_SCRIPTS / "make-dist.sh"
RELEASE_TESTS = layout.SOURCE / "tests" / "release"
TEST_PKI = RELEASE_TESTS / "pki.py"
# Windows loads a program's sections, never bytes past its end: a program with
# this mark behind it runs as before, and shows which build was installed.
LATER_BUILD_MARK = b"\0startlog: a later build, made by the tests\0"


class ProgramTest(unittest.TestCase):
    """A copy of the program in a folder of its own, started from another."""

    @classmethod
    def setUpClass(cls):
        cls.prefix = wine.target().prefix()

    def setUp(self):
        self.root = pathlib.Path(tempfile.mkdtemp(prefix="startlog-e2e-"))
        self.addCleanup(shutil.rmtree, self.root, ignore_errors=True)
        self.folder = self.root / "program"
        self.elsewhere = self.root / "elsewhere"
        self.folder.mkdir()
        self.elsewhere.mkdir()
        self.exe = self.folder / "startlog.exe"
        shutil.copy(wine.target().programs.startlog, self.exe)
        self.log = self.folder / log.NAME

    def start_program(self, *args):
        """Starts the program from another folder; it must end with 0."""
        return wine.run(self.prefix, self.exe, args, cwd=self.elsewhere).expect(0)

    def assert_records(self, data, count):
        records = log.records(data)
        self.assertIsNotNone(records, f"not whole records alone: {data!r}")
        self.assertEqual(len(records), count, data)
        return records


def folder():
    """Where the fixtures lie (handed to the guest whole)."""
    return layout.build() / "e2e-fixtures"


def signed_release_folder():
    return folder() / "signed-release"


def released_file(release, ending):
    """The file of a release (by default the one make dist wrote) that its
    SHA256SUMS lists with that ending: other versions may lie beside it."""
    release = release or layout.dist()
    [name] = [line.split()[1] for line in (release / "SHA256SUMS").read_text().splitlines()
              if line.strip().endswith(ending)]
    return release / name


# What ends each installer's name after its version, by the kind make-msi.sh
# builds (as common.sh's release_names has them).
PACKAGE_ENDINGS = {"per-user": ".msi", "per-machine": "-per-machine.msi"}


def package_name(kind, version):
    return f"startlog-{version}{PACKAGE_ENDINGS[kind]}"


def released_package(release=None, kind="per-user"):
    """An installer of a release (the per-user one, or the per-machine one),
    and its version."""
    release = release or layout.dist()
    names = [line.split()[1] for line in (release / "SHA256SUMS").read_text().splitlines() if line.strip()]
    [(name, version)] = [(name, found[1]) for name in names
                         if (found := re.fullmatch(r"startlog-([\d.]+)" + re.escape(PACKAGE_ENDINGS[kind]), name))]
    return release / name, version


def product_code(release, package):
    """The product code a release publishes for one of its installers."""
    codes = released_file(release, "-product-codes.txt").read_text()
    return dict(line.split("\t") for line in codes.splitlines())[package.name]


def released_program(release=None, program="startlog.exe"):
    """A program in a release's archive, as bytes."""
    with zipfile.ZipFile(released_file(release, "-win32.zip")) as opened:
        [name] = (name for name in opened.namelist() if name.endswith(f"/{program}"))
        return opened.read(name)


def releases():
    """The releases the suites check: make dist's, unsigned, and one signed
    with a throwaway key (made here, else looked for where it was handed over)."""
    return {"unsigned": layout.dist(), "signed": signed_release()}


@contextlib.contextmanager
def locked():
    """One maker of fixtures at a time: suites that run at once may both ask."""
    folder().mkdir(parents=True, exist_ok=True)
    with open(folder() / ".lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        yield


def signed_release():
    """make dist's release signed with the key of a throwaway CA: made here
    where the tools are, once for each unsigned release. Gives its folder."""
    if MAKE_DIST.exists() and shutil.which("osslsigncode") and shutil.which("openssl"):
        with locked():
            # What it is made from: the unsigned release and the scripts.
            made_from = hashlib.sha256(b"".join(
                [(layout.dist() / "SHA256SUMS").read_bytes()] +
                [script.read_bytes() for script in sorted(RELEASE_SCRIPTS.glob("*.sh"))])).hexdigest()
            stamp = folder() / "signed-release.from"
            if not stamp.exists() or stamp.read_text() != made_from:
                make_signed_release()
                stamp.write_text(made_from)
    if not (signed_release_folder() / "SHA256SUMS").exists():
        raise FileNotFoundError(f"{signed_release_folder()}: made by tests/e2e/fixtures.py "
                                "where osslsigncode is")
    return signed_release_folder()


@functools.cache
def release_tests():
    """tests/release/release.py, which makes the signed release for the
    release tests and for these alike. Loaded by its path, and only when a
    release is signed: tests/ is no package to import it from, and the guest,
    which is handed tests/e2e alone, never signs."""
    found = importlib.util.spec_from_file_location("startlog_release_tests", RELEASE_TESTS / "release.py")
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


def make_signed_release():
    pki = folder() / "pki"
    shutil.rmtree(pki, ignore_errors=True)
    subprocess.run([sys.executable, TEST_PKI, pki], check=True,
                   env={**os.environ, "PYTHONDONTWRITEBYTECODE": "1"})
    shutil.rmtree(signed_release_folder(), ignore_errors=True)
    # Only the test key: none of the signing settings a maintainer may have.
    # The time is kept, though: this is make dist's release, signed, and make
    # dist may have been given one.
    kept = {"SOURCE_DATE_EPOCH": os.environ["SOURCE_DATE_EPOCH"]} if os.environ.get("SOURCE_DATE_EPOCH") else {}
    made = release_tests().make_signed_release(layout.SOURCE, signed_release_folder(), pki, check=False, **kept)
    if made.returncode:
        raise RuntimeError(f"make-dist.sh with the test key failed:\n{made.stderr}")


def later_version(version):
    major, minor, build = (int(part) for part in version.split("."))
    return f"{major}.{minor}.{build + 1}"


def later_package(kind="per-user"):
    """The installer (per-user or per-machine) of the next version, with a
    later build of the programs; made here where the tools are, else looked
    for where it was handed over. Gives the package and its startlog.exe."""
    _, version = released_package(kind=kind)
    version = later_version(version)
    package = folder() / package_name(kind, version)
    later = folder() / "later"
    if MAKE_MSI.exists() and shutil.which("wixl"):
        # Suites that run at once may both make it: each file is replaced whole.
        later.mkdir(parents=True, exist_ok=True)
        for name in release_tests().facts()["programs"].split():
            partial = later / f"{name}.{os.getpid()}"
            partial.write_bytes((layout.programs("win32").folder / name).read_bytes() + LATER_BUILD_MARK)
            os.replace(partial, later / name)
        subprocess.run([MAKE_MSI, later, version, package, kind], check=True)
    program = later / "startlog.exe"
    if not package.exists():
        raise FileNotFoundError(f"{package}: made by tests/e2e/fixtures.py where wixl is")
    return package, program


if __name__ == "__main__":
    print(later_package()[0])
