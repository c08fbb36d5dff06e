#!/usr/bin/env python3
"""How fast the offline history page shows a log, in headless Chromium.

    scripts/bench-history.py [--runs N]

For a 200,000-line log (about 5.4 MB) and a 20,000-line one: the log is given
to the page through its file input, then shown again from the same File, and
each time the page itself times from the file given to everything drawn (the
frame after the last chart is in). Then 100 MB of random bytes, a file that is
no log: the time to read and refuse it, and the page's heap after. Prints the
median of the runs and the size of the page, and exits 1 when a goal is
missed: under 1 s, under 0.3 s, under 10 s for the random bytes, and under
the page's size budget (make-history-page.py's SIZE_BUDGET).
"""
import argparse
import random
import shutil
import statistics
import sys

from history_browser import browser
from history_browser import logs

GOALS_MS = {200_000: 1000, 20_000: 300}
JUNK_BYTES, JUNK_GOAL_MS = 100 << 20, 10_000

SHOW_AGAIN = """
const done = arguments[arguments.length - 1];
StartLogProbe.showFile(StartLogProbe.lastFile).then(() => done(StartLogProbe.lastShowMs));
"""

READ_ONLY = """
const done = arguments[arguments.length - 1];
StartLogProbe.lastFile.arrayBuffer().then((buffer) => {
  const started = performance.now();
  StartLog.readLog(new Uint8Array(buffer));
  done(performance.now() - started);
});
"""


def timings(driver, log, runs):
    """Milliseconds for each run, from the file given to everything drawn, and
    for reading alone."""
    browser.give_log(driver, log)
    shown = [driver.execute_script("return StartLogProbe.lastShowMs")]
    shown += [driver.execute_async_script(SHOW_AGAIN) for _ in range(runs - 1)]
    read = [driver.execute_async_script(READ_ONLY) for _ in range(runs)]
    return shown, read


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runs", type=int, default=7)
    runs = parser.parse_args().runs
    root = browser.temporary_folder("startlog-history-bench-")
    missed = []
    try:
        page = browser.build_page(root)
        size = page.stat().st_size
        budget = browser.joiner().SIZE_BUDGET
        print(f"page: {size:,} bytes (goal under {budget:,})")
        if size >= budget:
            missed.append("page size")
        driver = browser.start_browser(root / "profile")
        try:
            browser.open_page(driver, page)
            for lines, goal in GOALS_MS.items():
                log = root / f"{lines}" / browser.LOG_NAME
                log.parent.mkdir()
                log.write_bytes(logs.steady_log(lines))
                shown, read = timings(driver, log, runs)
                median = statistics.median(shown)
                print(f"{lines:,} lines ({log.stat().st_size:,} bytes): median {median:.1f} ms to everything drawn "
                      f"(goal under {goal} ms; runs {', '.join(f'{ms:.0f}' for ms in shown)}); "
                      f"reading alone {statistics.median(read):.1f} ms")
                if median >= goal:
                    missed.append(f"{lines} lines")
            junk = root / "ruido.bin"
            junk.write_bytes(random.Random(1).randbytes(JUNK_BYTES))
            browser.give_log(driver, junk)
            refused = driver.execute_script("return StartLogProbe.lastShowMs")
            driver.execute_cdp_cmd("HeapProfiler.collectGarbage", {})
            heap = driver.execute_cdp_cmd("Runtime.getHeapUsage", {})["usedSize"]
            print(f"{JUNK_BYTES:,} random bytes, no log: refused in {refused:.0f} ms (goal under {JUNK_GOAL_MS} ms); "
                  f"the page's heap then {heap / 2**20:.1f} MiB")
            if refused >= JUNK_GOAL_MS:
                missed.append("random bytes")
        finally:
            driver.quit()
    finally:
        shutil.rmtree(root, ignore_errors=True)
    if missed:
        print("missed: " + ", ".join(missed))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
