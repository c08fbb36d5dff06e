"""What the release tests share: this work tree as a repository of its own,
the program built in it, make-dist.sh run there, and the release signed with
the test key, made here for tests/e2e/fixtures.py too (it loads this file by
its path).

The tests make releases from a commit, and check-release.sh rebuilds that
commit. The work tree may hold changes that no commit has yet, so they are
taken whole into a fresh repository and committed there: this checkout's own
git state is never touched, and what is tested is what is in the tree.

The release's names, its version and the variables that sign it are
scripts/release/common.sh's: read from there, so that a name changed in the
scripts is a name changed in the tests."""
import functools
import os
import pathlib
import shutil
import subprocess

SOURCE = pathlib.Path(__file__).resolve().parents[2]
TOOLS = {"git": "git", "cmake": "cmake", "i686-w64-mingw32-g++": "g++-mingw-w64-i686-win32",
         "zip": "zip", "wixl": "wixl", "msibuild": "msitools", "msiinfo": "msitools",
         "faketime": "faketime", "openssl": "openssl", "osslsigncode": "osslsigncode",
         "softhsm2-util": "softhsm2"}


def script(repository, name):
    """One of the release scripts of REPOSITORY, such as make-dist.sh."""
    return repository / "scripts" / "release" / name


@functools.cache
def facts(root=SOURCE):
    """What scripts/release/common.sh of the tree at ROOT says of its release,
    by name (release_facts there lists them); lists are space-separated."""
    said = subprocess.run(["bash", "-c", '. "$1/scripts/release/common.sh" && release_facts "$1"', "facts",
                           str(root)], check=True, capture_output=True, text=True).stdout
    return dict(line.split(" ", 1) for line in said.splitlines())


def missing_tools():
    """The Debian packages whose tools these tests need and this machine lacks."""
    return sorted({package for tool, package in TOOLS.items() if not shutil.which(tool)})


def clean_environment(**settings):
    """This process's environment without anything that would sign or move a
    release, or pin its time (what common.sh says a clean build clears), plus
    SETTINGS."""
    cleared = set(facts()["cleared_for_clean_build"].split())
    environment = {name: value for name, value in os.environ.items() if name not in cleared}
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


def build_programs(repository):
    """The release's programs, PE32s built by the win32 preset in
    REPOSITORY: gives the folder that holds them."""
    targets = [name.removesuffix(".exe") for name in facts(repository)["programs"].split()]
    run(["cmake", "--preset", "win32"], cwd=repository)
    run(["cmake", "--build", "--preset", "win32", "--target", *targets, "-j", str(os.cpu_count() or 2)],
        cwd=repository)
    return repository / "build" / "win32"


def make_dist(repository, output, check=True, **settings):
    """make-dist.sh of REPOSITORY, writing into OUTPUT, with SETTINGS added to
    a clean environment."""
    return run([script(repository, "make-dist.sh")], cwd=repository, check=check,
               env=clean_environment(STARTLOG_DIST_DIR=output, **settings))


def key_file_settings(pki):
    """The settings that sign with the throwaway CA's key file in PKI (pki.py
    made it)."""
    return {"STARTLOG_SIGN_PKCS12": pki / "signer.p12", "STARTLOG_SIGN_PASSWORD": (pki / "password").read_text()}


def make_signed_release(repository, output, pki, check=True, **settings):
    """REPOSITORY's release, signed with the key file in PKI, into OUTPUT:
    make-dist.sh in a clean environment with that key and SETTINGS. Both the
    signing tests and the end-to-end ones make theirs here, so that they test
    one kind of signed release."""
    return make_dist(repository, output, check=check, **key_file_settings(pki), **settings)


def version(repository):
    return facts(repository)["version"]
