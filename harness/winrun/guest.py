"""The shipped PE32, run by a Wine that runs 32-bit code: this machine's own
when it can, otherwise the one in the 32-bit guest (scripts/guest/), which is
built once and cached. Either way the run is described in one JSON file
(winrun.description) and run by winrun.job."""
import pathlib
import re
import shutil
import subprocess
import tempfile
import time

from winrun import description, job, layout, log, wine

GUEST_SCRIPTS = layout.SOURCE / "scripts" / "guest"
# Where the guest mounts the share.
GUEST_SHARE = pathlib.PurePosixPath("/share")
# In the guest a start costs about half a second of emulated CPU, and a
# hundred at once would not fit in its memory.
GUEST_SIMULTANEOUS_STARTS = 20


def guest_prefix():
    """The prefix the guest's image holds, as the script that makes it says."""
    script = (GUEST_SCRIPTS / "prepare-prefix.sh").read_text()
    return pathlib.PurePosixPath(re.search(r"^prefix=(\S+)$", script, re.M)[1])


def share_folder():
    """The folder here that the guest sees as its /share."""
    return layout.build() / "win32-guest"


def run(command, cwd, sources, environment=None, share=()):
    """Runs `command` (a list, from `cwd` in the source) with the PE32 as the
    target; gives the exit code. `sources` names the folders of the source
    that the command needs (the harness goes along); `share` lists (folder here,
    where under build/ the run sees it) for what only this machine can make;
    the release in dist/ goes along."""
    run_description = {"command": command, "cwd": cwd, "environment": environment or {},
                       "sources": ["harness", "facts", *sources],
                       "shares": [[str(here), under_build] for here, under_build in share]}
    loader = local_win32_loader()
    if loader:
        print(f"This machine's Wine runs the PE32 ({loader}).", flush=True)
        target = wine.Target("win32", loader, layout.programs("win32"))
        path = description.write(layout.build() / "run-win32.json",
                                 {**run_description, "target": target.describe()})
        return job.run(path)
    print("This machine cannot run 32-bit code: the PE32 runs in the 32-bit guest.", flush=True)
    return run_in_guest(run_description)


def run_in_guest(run_description):
    began = time.monotonic()
    image = subprocess.run([GUEST_SCRIPTS / "image.sh"], stdout=subprocess.PIPE, text=True)
    if image.returncode:
        print("The guest could not be built (see above).", flush=True)
        return 1
    guest = image.stdout.strip()
    ready = time.monotonic()
    print(f"Guest: {guest} (ready after {ready - began:.0f} s)", flush=True)

    share = share_folder()
    lay_out_share(share, run_description)
    # The programs lie where a build puts them, under the guest's build/.
    target = wine.Target("win32", wine.WINE32,
                         layout.Programs(pathlib.Path(GUEST_SHARE / "build" / "win32")),
                         pathlib.Path(guest_prefix()), GUEST_SIMULTANEOUS_STARTS)
    # On the guest's disk: /tmp there is a small tmpfs.
    environment = {"TMPDIR": "/var/tmp", **run_description["environment"]}
    description.write(share / "run.json", {
        **run_description, "environment": environment, "target": target.describe(),
        "build": str(GUEST_SHARE / "build"), "dist": str(GUEST_SHARE / "dist")})
    shutil.copy(GUEST_SCRIPTS / "job.sh", share / "job.sh")
    code = subprocess.run([GUEST_SCRIPTS / "boot.sh", guest, share]).returncode
    job_log = share / "job.log"
    if job_log.exists():
        print(job_log.read_text(errors="replace"), end="", flush=True)
    print(f"The guest's boot and job took {time.monotonic() - ready:.0f} s; "
          f"its console is in {share / 'console.log'}.", flush=True)
    return code


def lay_out_share(share, run_description):
    """What the guest sees in /share: the Python files of the source folders
    the run names, where they lie in the source, the PE32 programs, the
    release, and what the caller made here for it."""
    shutil.rmtree(share, ignore_errors=True)
    python_files = shutil.ignore_patterns("__pycache__", "*.cpp", "*.h")
    for folder in run_description["sources"]:
        shutil.copytree(layout.SOURCE / folder, share / "src" / folder, ignore=python_files)
    programs = share / "build" / "win32"
    programs.mkdir(parents=True)
    built = layout.programs("win32").folder
    for program in [*built.glob("*.exe"), *built.glob("*.dll")]:
        shutil.copy(program, programs)
    if layout.dist().is_dir():
        shutil.copytree(layout.dist(), share / "dist")
    for folder, under_build in run_description["shares"]:
        shutil.copytree(folder, share / "build" / under_build)


def local_win32_loader():
    """The Wine loader that runs the PE32 on this machine, or None. This
    machine's kernel cannot run 32-bit code at all; another machine's Wine may
    (a 32-bit loader from wine32, or a Wine with WoW64)."""
    prefix = wine.make_prefix(layout.build() / "e2e-prefix")
    for loader in (wine.WINE32, wine.WINE64):
        if not pathlib.Path(loader).exists():
            continue
        with tempfile.TemporaryDirectory(prefix="startlog-pe32-") as folder:
            exe = pathlib.Path(folder) / "startlog.exe"
            shutil.copy(layout.shipped(), exe)
            if wine.run(prefix, exe, cwd=folder, loader=loader).code == 0 and \
                    (exe.parent / log.NAME).exists():
                return loader
    return None
