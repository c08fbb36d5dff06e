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
    code = subprocess.run(command, cwd=layout.SOURCE / cwd, env=env).returncode
    if target.get("prefix"):
        # So that the guest powers off cleanly: its prefix's server and every
        # Wine process end first.
        wine.end_server(target["prefix"], wait=True)
    return code


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: python3 -m winrun.job DESCRIPTION.json")
    sys.exit(run(sys.argv[1]))
