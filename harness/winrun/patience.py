"""Waiting on child processes by their progress, not by a wall clock.

A busy or slow machine makes a run slower, never a failure: a wait gives up
only when the run has shown no sign of work for QUIET_LIMIT seconds (none of
its processes used CPU time and none of the files it writes changed), or when
it passes BACKSTOP, far beyond any honest run, which only a run that spins
reaches. A run's processes are the child and everything it started, and, for
a Wine run, every process of its prefix (the server and Wine's own services,
which a program waits on).

Every wait that ends, and every sign of work a wait sees, is noted, so that a
job that runs many tests can tell a watcher it is still moving (progress())."""
import collections
import os
import pathlib
import subprocess
import threading
import time

QUIET_LIMIT = float(os.environ.get("STARTLOG_QUIET_LIMIT", "120"))
BACKSTOP = float(os.environ.get("STARTLOG_BACKSTOP", "3600"))
# How often a wait looks at its run at the most (a tenth of its quiet limit
# when that is shorter), and how old a look at /proc may be to serve another
# waiter: many runs waited on at once share one walk through /proc a second.
SAMPLE_EVERY = 5.0
SNAPSHOT_AGE = 1.0


class Stalled(Exception):
    """A run that showed no progress for the quiet limit, or ran past the
    backstop."""


_lock = threading.Lock()
_snapshot = {"taken": -SNAPSHOT_AGE, "processes": {}}
# What every wait of this process has seen: waits ended, and when a run last
# showed progress.
_seen = {"ended": 0, "last_work": time.monotonic()}
# Whether a process (by pid and start time) belongs to a prefix, read once.
_prefix_of = {}


def progress():
    """(waits ended so far, monotonic time of the last sign of work)."""
    with _lock:
        return _seen["ended"], _seen["last_work"]


def _note_work(ended=0):
    with _lock:
        _seen["ended"] += ended
        _seen["last_work"] = time.monotonic()


def _read_stat(pid):
    """(parent pid, CPU ticks of it and its waited-for children, start time,
    state)."""
    try:
        text = pathlib.Path(f"/proc/{pid}/stat").read_text()
    except OSError:
        return None
    # The name in parentheses may hold anything; the fields after it do not.
    fields = text[text.rindex(")") + 2:].split()
    return int(fields[1]), sum(int(f) for f in fields[11:15]), fields[19], fields[0]


def _processes():
    """{pid: (parent, ticks, start, state)} for every process, taken at most once a
    SNAPSHOT_AGE however many wait."""
    with _lock:
        if time.monotonic() - _snapshot["taken"] < SNAPSHOT_AGE:
            return _snapshot["processes"]
    processes = {}
    for entry in os.scandir("/proc"):
        if entry.name.isdigit():
            stat = _read_stat(entry.name)
            if stat:
                processes[int(entry.name)] = stat
    with _lock:
        _snapshot.update(taken=time.monotonic(), processes=processes)
    return processes


def _in_prefix(pid, start, marker):
    key = (pid, start, marker)
    if key not in _prefix_of:
        try:
            names = pathlib.Path(f"/proc/{pid}/environ").read_bytes().split(b"\0")
        except OSError:
            names = ()
        _prefix_of[key] = marker in names
    return _prefix_of[key]


def cpu_ticks(pids, prefix=None):
    """CPU time used so far by the processes `pids`, all they started, and
    every process of a Wine prefix, in clock ticks. It changes while they
    work; a process that ends changes it too."""
    processes = _processes()
    children = collections.defaultdict(list)
    for pid, (parent, *_) in processes.items():
        children[parent].append(pid)
    chosen, stack = set(), [pid for pid in pids if pid in processes]
    while stack:
        pid = stack.pop()
        if pid not in chosen:
            chosen.add(pid)
            stack.extend(children[pid])
    if prefix:
        marker = b"WINEPREFIX=" + os.fsencode(str(prefix))
        chosen.update(pid for pid, (_, _, start, _) in processes.items()
                      if _in_prefix(pid, start, marker))
    return sum(processes[pid][1] for pid in chosen), frozenset(chosen)


def _file_state(path):
    try:
        stat = os.stat(path)
        return stat.st_size, stat.st_mtime_ns
    except OSError:
        return None


class Watch:
    """Watches a run for progress: its processes' CPU time and its files."""

    def __init__(self, what, pids=(), prefix=None, files=(), quiet=None, backstop=None):
        self.what, self.pids, self.prefix, self.files = what, tuple(pids), prefix, tuple(files)
        self.quiet = QUIET_LIMIT if quiet is None else quiet
        self.backstop = BACKSTOP if backstop is None else backstop
        self.every = min(SAMPLE_EVERY, self.quiet / 10)
        self.started = self.last_work = self.looked = time.monotonic()
        # The first look waits for the first check: most runs end before it,
        # and looking costs a walk through /proc.
        self.last = None

    def sample(self):
        return cpu_ticks(self.pids, self.prefix), tuple(_file_state(f) for f in self.files)

    def check(self):
        """Raises Stalled when the run has been quiet for the limit or has
        reached the backstop."""
        now = time.monotonic()
        if now - self.looked < self.every:
            return
        self.looked = now
        sample = self.sample()
        if sample != self.last:
            if self.last is not None:
                _note_work()
            self.last, self.last_work = sample, now
        quiet_for, ran_for = now - self.last_work, now - self.started
        if quiet_for >= self.quiet:
            raise Stalled(f"{self.what}: no progress for {quiet_for:.0f} s (no CPU time used by "
                          f"its processes, no change to its files) after {ran_for:.0f} s")
        if ran_for >= self.backstop:
            raise Stalled(f"{self.what}: still running after {ran_for:.0f} s, the backstop")


def wait(process, what=None, prefix=None, files=(), quiet=None, backstop=None):
    """Waits for a child to end as long as it makes progress; gives its exit
    code. A stalled child is killed and Stalled raised."""
    watch = Watch(what or " ".join(str(a) for a in process.args), [process.pid], prefix, files,
                  quiet, backstop)
    while True:
        try:
            code = process.wait(timeout=watch.every)
            _note_work(ended=1)
            return code
        except subprocess.TimeoutExpired:
            try:
                watch.check()
            except Stalled:
                process.kill()
                process.wait()
                raise


def run(command, check=False, prefix=None, files=(), quiet=None, **popen):
    """subprocess.run with the wait above instead of a time limit; gives a
    CompletedProcess (output captured as subprocess.run does)."""
    with subprocess.Popen(command, **popen) as process:
        # Pipes are drained in threads, so that the child never blocks on them.
        streams = {"stdout": process.stdout, "stderr": process.stderr}
        out = {name: None for name in streams}

        def drain(name):
            out[name] = streams[name].read()

        readers = [threading.Thread(target=drain, args=(name,))
                   for name, stream in streams.items() if stream]
        for reader in readers:
            reader.start()
        code = wait(process, prefix=prefix, files=files, quiet=quiet)
        for reader in readers:
            reader.join()
    stdout, stderr = out["stdout"], out["stderr"]
    if check and code:
        raise subprocess.CalledProcessError(code, command, stdout, stderr)
    return subprocess.CompletedProcess(command, code, stdout, stderr)


def until(condition, what, pids=(), prefix=None, files=(), step=0.05):
    """Waits until `condition()` holds while the processes `pids` (and the
    prefix's) make progress; gives whether it came to hold. Gives up at once
    when every one of `pids` has ended, and raises Stalled as wait() does."""
    watch = Watch(what, pids, prefix, files)
    while True:
        if condition():
            return True
        if pids and not any(_alive(pid) for pid in pids):
            return condition()
        watch.check()
        time.sleep(step)


def _alive(pid):
    stat = _read_stat(pid)
    return stat is not None and stat[3] != "Z"
