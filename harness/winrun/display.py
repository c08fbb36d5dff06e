"""An X display of the tests' own, for the suites that must see a Windows
program's message box: Xvfb started and stopped, and a window waited for by
its name while watching the program's progress."""
import os
import subprocess

from winrun import patience, wine


def start_display(add_cleanup):
    """Starts an X server of our own, stopped by a cleanup given to
    `add_cleanup`; gives its display name."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "640x480x24",
                               "-nolisten", "tcp"], pass_fds=[write_end],
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    os.close(write_end)

    def stop():
        server.terminate()
        patience.wait(server)

    add_cleanup(stop)
    with os.fdopen(read_end) as announced:
        number = announced.readline().strip()
    if not number.isdigit():
        raise AssertionError("Xvfb did not start")
    return ":" + number


def wait_for_window(display, name, program, prefix):
    """The window of that name, once the program shows it; None when it ends
    or stalls without one."""
    found = []

    def look():
        result = patience.run(["xdotool", "search", "--onlyvisible", "--name", name],
                              env={**os.environ, "DISPLAY": display},
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        found[:] = result.stdout.split()
        return bool(found)

    try:
        shown = wine.wait_for(look, program, prefix, f"a window named {name}", step=0.2)
    except patience.Stalled:
        shown = False
    return found[0] if shown else None
