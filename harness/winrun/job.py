"""Runs the run that a description names (python3 -m winrun.job FILE): its
command, from its folder in the source, with the description's target, then
ends the Wine processes of the target's prefix. In the guest this is the
whole job; here it runs the PE32 where this machine's Wine can."""
import os
import platform
import subprocess
import sys

from winrun import description, layout, wine

def run(path):
    """Runs the described run; gives its exit code."""
    described = description.read(path)
    command, cwd = described["command"], described.get("cwd", ".")
    env = {**os.environ, **described.get("environment", {}), description.VARIABLE: str(path),
           "PYTHONPATH": f"{layout.SOURCE / 'harness'}:{layout.SOURCE / 'facts'}", "PYTHONDONTWRITEBYTECODE": "1"}
    target = described["target"]
    wine_version = subprocess.run([target["loader"], "--version"], capture_output=True,
                                  text=True).stdout.strip()
    print(f"{target['name']}: {platform.machine()}, kernel {platform.release()}, {wine_version}",
          flush=True)
    if not target.get("prefix"):
        return subprocess.run(command, cwd=layout.SOURCE / cwd, env=env).returncode
    holder = keep_desktop(target)
    try:
        return subprocess.run(command, cwd=layout.SOURCE / cwd, env=env).returncode
    finally:
        holder.stdin.close()
        # So that the guest powers off cleanly: its prefix's server and every
        # Wine process end first.
        wine.end_server(target["prefix"], wait=True)


def keep_desktop(target):
    """Starts a program that does nothing but stay, a cmd.exe reading the
    pipe it is given, in the target's prefix, for the whole run. Wine ends
    the desktop's process (explorer.exe) a second after the last program
    that uses the desktop, and starts it again for the next; in the emulated
    guest each start costs seconds of CPU, and so would the server's, which
    this keeps up too. Closing the pipe ends it."""
    prefix = target["prefix"]
    return subprocess.Popen([target["loader"], wine.program_path(prefix, "cmd")],
                            env=wine.environment(prefix), stdin=subprocess.PIPE,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: python3 -m winrun.job DESCRIPTION.json")
    sys.exit(run(sys.argv[1]))
