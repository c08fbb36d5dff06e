"""axe-core, the accessibility checker, as the page's browser tests run it.

Its version is pinned in tests/page/accessibility/package.json, the one place
it is said, and its package-lock.json holds the bytes' hash. `make deps`
installs it from npm once (python3 harness/browsers/axe.py --install), into a
folder of the cache named by the lock's hash; the tests only read it there,
offline, and say how to install it when it is missing.

    python3 harness/browsers/axe.py --install      installs it, if not there
    python3 harness/browsers/axe.py --installed    exits 0 if it is there
"""
import hashlib
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

SOURCE = pathlib.Path(__file__).resolve().parents[2]
PACKAGE = SOURCE / "tests" / "page" / "accessibility"
PACKAGE_FILES = ("package.json", "package-lock.json")
# The impacts that fail a test: axe's "moderate" and "minor" are for a person to weigh.
FAILING = ("serious", "critical")


def folder():
    """Where this lock's packages are installed: the cache, in a folder of its hash."""
    cache = os.environ.get("STARTLOG_NPM_CACHE") or \
        pathlib.Path(os.environ.get("XDG_CACHE_HOME") or pathlib.Path.home() / ".cache") / "startlog"
    lock = hashlib.sha256((PACKAGE / "package-lock.json").read_bytes()).hexdigest()[:16]
    return pathlib.Path(cache) / f"npm-{lock}"


def script_path():
    return folder() / "node_modules" / "axe-core" / "axe.min.js"


def install():
    """Installs the locked packages once; a run cut short leaves nothing half made."""
    if script_path().is_file():
        return
    target = folder()
    target.parent.mkdir(parents=True, exist_ok=True)
    building = pathlib.Path(tempfile.mkdtemp(prefix=target.name + "-", dir=target.parent))
    try:
        for name in PACKAGE_FILES:
            shutil.copy(PACKAGE / name, building / name)
        subprocess.run(["npm", "ci", "--ignore-scripts", "--no-audit", "--no-fund", "--loglevel=error"],
                       cwd=building, check=True)
        shutil.rmtree(target, ignore_errors=True)
        building.rename(target)
    finally:
        shutil.rmtree(building, ignore_errors=True)


def script():
    """axe-core's script, as installed."""
    try:
        return script_path().read_text(encoding="utf-8")
    except FileNotFoundError:
        raise AssertionError(f"axe-core is not installed at {script_path()}: run make deps "
                             "(or python3 harness/browsers/axe.py --install)") from None


RUN = """
const done = arguments[arguments.length - 1];
axe.run(document, { resultTypes: ["violations"] }).then(
  (found) => done(found.violations.map((v) => ({ id: v.id, impact: v.impact, help: v.help,
    nodes: v.nodes.slice(0, 5).map((node) => node.target.join(" ")) }))),
  (error) => done({ error: String(error) }));
"""


def failing_violations(driver):
    """The violations of serious or critical impact on the page the Selenium
    `driver` shows, as axe finds them now: [{id, impact, help, nodes}]."""
    driver.execute_script(script())
    found = driver.execute_async_script(RUN)
    if isinstance(found, dict):
        raise AssertionError(f"axe-core failed: {found['error']}")
    return [violation for violation in found if violation["impact"] in FAILING]


if __name__ == "__main__":
    if sys.argv[1:] == ["--installed"]:
        sys.exit(0 if script_path().is_file() else 1)
    if sys.argv[1:] != ["--install"]:
        raise SystemExit(__doc__)
    install()
    print(f"axe-core installed at {script_path()}")
