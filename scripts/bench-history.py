#!/usr/bin/env python3
"""How fast the offline history page shows a log, in headless Chromium.

    scripts/bench-history.py [--runs N]

For a 200,000-line log (about 5.4 MB) and a 20,000-line one: the log is given
to the page through its file input, then shown again from the same File, and
each time the page itself times from the file given to everything drawn (the
frame after the last chart is in).

Then the page that historial.exe (the x86-64 build, under this machine's
wine64, a stand-in browser registered for .html) writes for the
200,000-line log, with the log inside it: opened afresh each run, and the page
itself times from its start (the navigation) to everything drawn. Then 100 MB
of random bytes, a file that is no log: the time to read and refuse it, and
the page's heap after.

Prints the median of the runs and the size of the page, and exits 1 when a
goal is missed: under 1 s, under 0.3 s, under 1 s for the carried log, under
10 s for the random bytes, under 1 s for ten machines of 20,000 lines each,
and under the page's size goal (make-history-page.py's SIZE_GOAL). The
figures go to docs/bench-latest.md (bench_report.py), missed goals or not.
"""
import argparse
import glob
import ntpath
import pathlib
import random
import shutil
import statistics
import sys

import bench_report
from browsers import browser, joined_page
from browsers import sample_logs
from winrun import wine
from winrun.historial import PAGE_NAME

GOALS_MS = {200_000: 1000, 20_000: 300}
JUNK_BYTES, JUNK_GOAL_MS = 100 << 20, 10_000
MACHINES, MACHINE_LINES, MACHINES_GOAL_MS = 10, 20_000, 1000
CARRIED_LINES, CARRIED_GOAL_MS = 200_000, 1000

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


def page_from_historial(folder, log):
    """The page historial.exe writes for `log`, found by the name the stand-in
    browser was given and moved into `folder`: each run writes a page of its
    own, which would otherwise stay in the prefix."""
    prefix = wine.target().prefix("bench")
    programs = wine.target().programs
    beside = folder / "program"
    beside.mkdir()
    shutil.copy(programs.historial, beside / "historial.exe")
    shutil.copy(log, beside / browser.LOG_NAME)
    stand_in = folder / "browser_stand_in.exe"
    shutil.copy(programs.browser_stand_in, stand_in)
    note = stand_in.with_suffix(".txt")
    with wine.html_opened_by(prefix, f'"{wine.windows_path(stand_in)}" "%1"'):
        wine.run(prefix, beside / "historial.exe", cwd=folder).expect(0)
        wine.wait_for(note.exists, None, prefix, "the browser stand-in to start")
    asked = note.read_bytes().decode("utf-16-le").rstrip().rstrip('"')
    name = ntpath.basename(asked)
    written = list(prefix.glob(f"drive_c/users/*/Temp/{glob.escape(name)}"))
    if not PAGE_NAME.match(name) or len(written) != 1:
        sys.exit(f"the browser stand-in was asked to open {asked!r}, not one page historial.exe wrote")
    return pathlib.Path(shutil.move(written[0], folder / name))


def carried_timings(driver, page, runs):
    """Milliseconds for each run, from the page's start to everything drawn,
    and from the log handed to the reader to everything drawn."""
    since_start, since_handed = [], []
    for _ in range(runs):
        browser.open_page(driver, page)
        browser.wait_until(driver, lambda d: d.execute_script("return StartLogProbe.shownCount") > 0,
                           "the page to show the log it carries")
        at, handed = driver.execute_script("return [StartLogProbe.shownAtMs, StartLogProbe.lastShowMs]")
        since_start.append(at)
        since_handed.append(handed)
    return since_start, since_handed


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runs", type=int, default=7)
    runs = parser.parse_args().runs
    run = bench_report.Run()
    root = browser.temporary_folder("startlog-history-bench-")
    missed, rows, how = [], [], "Chromium"

    def against(what, figure, goal, met, runs_seen=(), aside=""):
        rows.append([what, figure, aside, *bench_report.verdict(f"under {goal}", met),
                     ", ".join(f"{ms:.0f}" for ms in runs_seen)])
        if not met:
            missed.append(what)

    try:
        page = joined_page.build(root)
        size = page.stat().st_size
        budget = joined_page.joiner().SIZE_GOAL
        print(f"page: {size:,} bytes (goal under {budget:,})")
        against("the page's size", f"{size:,} bytes", f"{budget:,} bytes", size < budget)
        driver = browser.start_browser(root / "profile")
        how = f"Chromium {driver.capabilities.get('browserVersion', '')}, headless".replace("  ", " ")
        try:
            browser.open_page(driver, page)
            for lines, goal in GOALS_MS.items():
                log = root / f"{lines}" / browser.LOG_NAME
                log.parent.mkdir()
                log.write_bytes(sample_logs.steady_log(lines))
                shown, read = timings(driver, log, runs)
                median = statistics.median(shown)
                print(f"{lines:,} lines ({log.stat().st_size:,} bytes): median {median:.1f} ms to everything drawn "
                      f"(goal under {goal} ms; runs {', '.join(f'{ms:.0f}' for ms in shown)}); "
                      f"reading alone {statistics.median(read):.1f} ms")
                against(f"{lines:,} lines ({log.stat().st_size:,} bytes), given", f"{median:.0f} ms",
                        f"{goal} ms", median < goal, shown,
                        f"reading alone {statistics.median(read):.0f} ms")
            folder = root / "carried"
            folder.mkdir()
            log = folder / browser.LOG_NAME
            log.write_bytes(sample_logs.steady_log(CARRIED_LINES))
            carried = page_from_historial(folder, log)
            since_start, since_handed = carried_timings(driver, carried, runs)
            median = statistics.median(since_start)
            print(f"{CARRIED_LINES:,} lines carried in the page historial.exe wrote ({carried.stat().st_size:,} "
                  f"bytes): median {median:.1f} ms from the page's start to everything drawn (goal under "
                  f"{CARRIED_GOAL_MS} ms; runs {', '.join(f'{ms:.0f}' for ms in since_start)}); "
                  f"from the log handed to the reader {statistics.median(since_handed):.1f} ms")
            against(f"{CARRIED_LINES:,} lines carried in historial.exe's page ({carried.stat().st_size:,} bytes)",
                    f"{median:.0f} ms", f"{CARRIED_GOAL_MS} ms", median < CARRIED_GOAL_MS, since_start,
                    f"from the log handed to the reader {statistics.median(since_handed):.0f} ms")
            many = [root / "machines" / f"PC{n:02}" / browser.LOG_NAME for n in range(1, MACHINES + 1)]
            sample_logs.write_tree(root, {path.relative_to(root): sample_logs.steady_log(MACHINE_LINES, seed=n) for n, path in enumerate(many)})
            shown = []
            for _ in range(runs):
                browser.give_log(driver, root / "machines", field="log-folder")
                shown.append(driver.execute_script("return StartLogProbe.lastShowMs"))
            median = statistics.median(shown)
            print(f"{MACHINES} machines of {MACHINE_LINES:,} lines, a folder chosen: median {median:.1f} ms to everything "
                  f"drawn (goal under {MACHINES_GOAL_MS} ms; runs {', '.join(f'{ms:.0f}' for ms in shown)})")
            against(f"{MACHINES} machines of {MACHINE_LINES:,} lines, a folder chosen", f"{median:.0f} ms",
                    f"{MACHINES_GOAL_MS} ms", median < MACHINES_GOAL_MS, shown)
            junk = root / "ruido.bin"
            junk.write_bytes(random.Random(1).randbytes(JUNK_BYTES))
            browser.give_log(driver, junk)
            refused = driver.execute_script("return StartLogProbe.lastShowMs")
            driver.execute_cdp_cmd("HeapProfiler.collectGarbage", {})
            heap = driver.execute_cdp_cmd("Runtime.getHeapUsage", {})["usedSize"]
            print(f"{JUNK_BYTES:,} random bytes, no log: refused in {refused:.0f} ms (goal under {JUNK_GOAL_MS} ms); "
                  f"the page's heap then {heap / 2**20:.1f} MiB")
            against(f"{JUNK_BYTES:,} random bytes, refused", f"{refused:.0f} ms", f"{JUNK_GOAL_MS:,} ms",
                    refused < JUNK_GOAL_MS, aside=f"the page's heap then {heap / 2**20:.1f} MiB")
        finally:
            driver.quit()
    finally:
        shutil.rmtree(root, ignore_errors=True)
    return run.finish("page", "The history page, in headless Chromium", [
        f"The median of {runs} runs, from the log given (or the page's start, for the carried log) to "
        "everything drawn:", "",
        *bench_report.table(["", "Median or size", "Aside", "Goal", "", "Runs (ms)"], rows)],
        missed, how)


if __name__ == "__main__":
    sys.exit(main())
