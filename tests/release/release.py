"""What the release tests share: this work tree as a repository of its own,
the program built in it, and make-dist.sh run there.

The tests make releases from a commit, and check-release.sh rebuilds that
commit. The work tree may hold changes that no commit has yet, so they are
taken whole into a fresh repository and committed there: this checkout's own
git state is never touched, and what is tested is what is in the tree."""
import os
import pathlib
import shutil
import subprocess

SOURCE = pathlib.Path(__file__).resolve().parents[2]
VARIABLES_FOR_SIGNING = ("STARTLOG_SIGN_PKCS12", "STARTLOG_SIGN_PKCS11_KEY", "STARTLOG_SIGN_CERT",
                         "STARTLOG_SIGN_PASSWORD", "STARTLOG_SIGN_PKCS11_MODULE",
                         "STARTLOG_SIGN_PKCS11_ENGINE", "STARTLOG_TIMESTAMP_URL")
TOOLS = {"git": "git", "cmake": "cmake", "i686-w64-mingw32-g++": "g++-mingw-w64-i686-win32",
         "zip": "zip", "wixl": "wixl", "msibuild": "msitools", "msiinfo": "msitools",
         "faketime": "faketime", "openssl": "openssl", "osslsigncode": "osslsigncode",
         "softhsm2-util": "softhsm2"}


def missing_tools():
    """The Debian packages whose tools these tests need and this machine lacks."""
    return sorted({package for tool, package in TOOLS.items() if not shutil.which(tool)})


def clean_environment(**settings):
    """This process's environment without anything that would sign or move a
    release, or pin its time, plus SETTINGS."""
    environment = {name: value for name, value in os.environ.items()
                   if name not in VARIABLES_FOR_SIGNING
                   and name not in ("SOURCE_DATE_EPOCH", "STARTLOG_DIST_DIR", "STARTLOG_DIST_PROGRAM")}
    environment.update({name: str(value) for name, value in settings.items()})
    return environment


def run(command, cwd=None, env=None, check=True):
    """Runs COMMAND, its output kept; fails showing it."""
    result = subprocess.run([str(part) for part in command], cwd=cwd, env=env or clean_environment(),
                            capture_output=True, text=True)
    if check and result.returncode != 0:
        raise AssertionError(f"{' '.join(map(str, command))} ended with {result.returncode}:\n"
                             f"{result.stdout}{result.stderr}")
    return result


def snapshot(folder):
    """The work tree, as it is, committed alone in a new repository at FOLDER."""
    listing = subprocess.run(["git", "-C", str(SOURCE), "ls-files", "-z", "--cached", "--others",
                              "--exclude-standard"], check=True, capture_output=True).stdout
    folder.mkdir(parents=True)
    for name in filter(None, listing.decode().split("\0")):
        origin = SOURCE / name
        if not origin.exists() and not origin.is_symlink():
            continue  # deleted in the tree, not yet in the index
        target = folder / name
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copy2(origin, target, follow_symlinks=False)
    identity = clean_environment(GIT_AUTHOR_NAME="startlog tests", GIT_AUTHOR_EMAIL="tests@startlog.invalid",
                                 GIT_COMMITTER_NAME="startlog tests",
                                 GIT_COMMITTER_EMAIL="tests@startlog.invalid")
    run(["git", "init", "-q", folder], env=identity)
    run(["git", "-C", folder, "add", "-A"], env=identity)
    run(["git", "-C", folder, "-c", "commit.gpgsign=false", "commit", "-q", "-m",
         "The work tree under test"], env=identity)
    return folder


def commit_of(repository):
    return run(["git", "-C", repository, "rev-parse", "HEAD"]).stdout.strip()


def commit_time(repository):
    return int(run(["git", "-C", repository, "log", "-1", "--format=%ct"]).stdout)


def build_program(repository):
    """The PE32, built by the win32 preset in REPOSITORY."""
    run(["cmake", "--preset", "win32"], cwd=repository)
    run(["cmake", "--build", "--preset", "win32", "--target", "startlog", "-j", str(os.cpu_count() or 2)],
        cwd=repository)
    return repository / "build" / "win32" / "startlog.exe"


def make_dist(repository, output, check=True, **settings):
    """make-dist.sh of REPOSITORY, writing into OUTPUT, with SETTINGS added to
    a clean environment."""
    return run([repository / "scripts" / "make-dist.sh"], cwd=repository, check=check,
               env=clean_environment(STARTLOG_DIST_DIR=output, **settings))


def version(repository):
    for line in (repository / "CMakeLists.txt").read_text().splitlines():
        if line.startswith("project(startlog VERSION "):
            return line.split()[2]
    raise AssertionError("no version in CMakeLists.txt")
