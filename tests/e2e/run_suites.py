#!/usr/bin/env python3
"""Runs end-to-end suites one after another (python3 run_suites.py SUITE...)
and says as it goes what it does: each test's start and end with its time,
and, while a test runs, a line whenever its programs have shown progress
since the last one. A watcher that hears nothing for a while (the guest's
boot.sh) takes the job for hung and names the test from these lines. Ends
with each suite's time and outcome."""
import sys
import threading
import time
import unittest

from winrun import patience

# How often a running test says that its programs still make progress.
HEARTBEAT = 30.0
BEGAN = time.monotonic()


def say(text):
    print(f"{time.monotonic() - BEGAN:7.1f} s {text}", flush=True)


# The test running now, for the heartbeat.
RUNNING = {"test": None}


class SayingResult(unittest.TextTestResult):
    """Each test's start and end on a line of its own, as they happen."""

    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.began = {}

    def startTest(self, test):
        super().startTest(test)
        self.began[test.id()] = time.monotonic()
        RUNNING["test"] = test.id()
        say(f"start {test.id()}")

    def stopTest(self, test):
        super().stopTest(test)
        RUNNING["test"] = None

    def ended(self, test, outcome):
        # A class's or a module's failed set-up comes as an error of no test
        # that ever started: it has no time of its own.
        began = self.began.pop(test.id(), None)
        took = f" ({time.monotonic() - began:.1f} s)" if began is not None else ""
        say(f"end {test.id()}: {outcome}{took}")

    def addSuccess(self, test):
        super().addSuccess(test)
        self.ended(test, "ok")

    def addFailure(self, test, err):
        super().addFailure(test, err)
        self.ended(test, "FAIL")

    def addError(self, test, err):
        super().addError(test, err)
        self.ended(test, "ERROR")

    def addSkip(self, test, reason):
        super().addSkip(test, reason)
        self.ended(test, f"skipped: {reason}")

    def addSubTest(self, test, subtest, err):
        super().addSubTest(test, subtest, err)
        if err is not None:
            failed = "FAIL" if issubclass(err[0], test.failureException) else "ERROR"
            say(f"  {subtest.id()}: {failed}")


def heartbeat(stop):
    """Says, now and then, that the running test's programs still move."""
    heard = patience.progress()
    while not stop.wait(HEARTBEAT):
        now = patience.progress()
        if RUNNING["test"] and now != heard:
            say(f"  {RUNNING['test']}: still working ({now[0]} programs have ended so far)")
        heard = now


def run_suite(name):
    say(f"suite {name}")
    began = time.monotonic()
    suite = unittest.defaultTestLoader.loadTestsFromName(name)
    result = unittest.TextTestRunner(stream=sys.stdout, verbosity=0,
                                     resultclass=SayingResult).run(suite)
    return result, time.monotonic() - began


def main(names):
    stop = threading.Event()
    threading.Thread(target=heartbeat, args=(stop,), daemon=True).start()
    try:
        outcomes = [(name, *run_suite(name)) for name in names]
    finally:
        stop.set()
    print("\nEach suite's time:", flush=True)
    for name, result, seconds in outcomes:
        verdict = "ok" if result.wasSuccessful() else "FAILED"
        print(f"  {name:<20} {seconds:7.1f} s  {result.testsRun:3d} tests, "
              f"{len(result.skipped)} skipped  {verdict}", flush=True)
    total = sum(seconds for _, _, seconds in outcomes)
    print(f"  {'all':<20} {total:7.1f} s", flush=True)
    return 0 if all(result.wasSuccessful() for _, result, _ in outcomes) else 1


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: run_suites.py SUITE...")
    sys.exit(main(sys.argv[1:]))
