#!/usr/bin/env python3
"""How fast the history page shows a district's logs, against the least the
same browser takes to read their bytes, in headless Chromium.

    scripts/bench-fleet.py [--runs N]

A district of 1,000 school machines and one of 300, as
harness/browsers/fleet.py makes them (a folder for each school, one for each
machine in it; 1,000 machines of 120 days are about 190,000 starts, 5 MB),
each written to a folder and chosen through the page's folder input, as a
person would. The page is timed from that choice (the input's change event)
to the numbers drawn (the frame after everything is in). Its floor is the
same browser, in the same run, from the same moment, reading every file's
bytes (File.arrayBuffer, all at once) and counting their lines, then drawing
that count: no page does less and shows a number.

Then the page historial.exe writes for the 1,000 machines, the logs inside
it (written by harness/page_blocks.py, block for block as historial.exe
writes them), from its load (the navigation's start) to the numbers drawn.
Its floor is the same page's bytes with the page's script replaced by one that
counts the line ends of every log the page carries, then draws that count.

The page and its floor take turns, each run in a page opened afresh, so that
a change in the machine's load falls on both alike; the goals are ratios of
the medians, at most RATIO_GOAL. Last, with the 1,000 machines shown, the
page's language switched back and forth: from the click to the frame after
it is drawn, under LANGUAGE_GOAL_MS.

The figures go to docs/bench-latest.md (bench_report.py), missed goals or
not; exits 1 when a goal is missed.
"""
import argparse
import datetime
import re
import shutil
import statistics
import sys

import bench_report
import facts
import page_blocks
from browsers import browser, fleet, log_reader, sample_logs
from selenium.webdriver.common.by import By

RATIO_GOAL = 1.5
LANGUAGE_GOAL_MS = 300
DISTRICTS = (1000, 300)
CARRIED = 1000
SEED = 34
SWITCHES = 6

# From the folder chosen: the page's own listener is the input's, so this one,
# on the window as the event comes down, runs first. For the floor it keeps
# the event from the page and reads every file's bytes instead.
CHOSEN = """
window.bench = { floor: arguments[0], at: 0, ms: 0 };
addEventListener("change", (event) => {
  if (event.target.id !== "log-folder") return;
  bench.at = event.timeStamp;
  if (!bench.floor) return;
  event.stopPropagation();
  const lines = (buffer) => {
    const bytes = new Uint8Array(buffer);
    let n = 0;
    for (let i = 0; i < bytes.length; i++) n += bytes[i] === 10;
    return n;
  };
  Promise.all(Array.from(event.target.files, (file) => file.arrayBuffer().then(lines))).then((counts) => {
    document.getElementById("read-status").textContent = counts.reduce((a, b) => a + b, 0);
    requestAnimationFrame(() => setTimeout(() => { bench.ms = performance.now() - bench.at; }, 0));
  });
}, true);
"""
PAGE_SHOWN = "return StartLogProbe.shownCount > 0 ? StartLogProbe.shownAtMs - bench.at : 0"

# The carried page's floor, in place of the page's script: from the
# navigation's start, each log block's line ends counted, the count drawn.
CARRIED_FLOOR = """<script>
const lines = Array.from(document.querySelectorAll("script.{log_class}"),
  (block) => block.textContent.split("{line_end}").length - 1).reduce((a, b) => a + b, 0);
document.body.insertAdjacentText("afterbegin", lines);
requestAnimationFrame(() => setTimeout(() => { window.floorMs = performance.now(); }, 0));
</script>"""
INLINE_SCRIPT = re.compile(r"<script>.*?</script>", re.S)
POLICY = re.compile(r'<meta http-equiv="Content-Security-Policy"[^>]*>\n')

# The language switched, from the click to the frame after it is drawn.
SWITCH = """
const done = arguments[arguments.length - 1], started = performance.now();
document.getElementById("language").click();
requestAnimationFrame(() => setTimeout(() => done(performance.now() - started), 0));
"""


def chosen(driver, page, folder, floor):
    """Milliseconds from `folder` chosen in a fresh page to the numbers drawn:
    the page's, or the floor's."""
    browser.open_page(driver, page)
    driver.execute_script(CHOSEN, floor)
    driver.find_element(By.ID, "log-folder").send_keys(str(folder))
    shown = "return bench.ms" if floor else PAGE_SHOWN
    browser.wait_until(driver, lambda d: d.execute_script(shown) > 0, f"the numbers of {folder} drawn")
    return driver.execute_script(shown)


def loaded(driver, page, floor):
    """Milliseconds from the navigation's start to the numbers drawn."""
    shown = "return window.floorMs || 0" if floor else \
        "return StartLogProbe.shownCount > 0 ? StartLogProbe.shownAtMs : 0"
    driver.get(page.as_uri())
    browser.wait_until(driver, lambda d: d.execute_script(shown) > 0, f"the numbers of {page.name} drawn")
    return driver.execute_script(shown)


def turns(runs, page_run, floor_run):
    """The page's and the floor's milliseconds, taking turns."""
    page, floor = [], []
    for _ in range(runs):
        floor.append(floor_run())
        page.append(page_run())
    return page, floor


def carried_floor(text):
    """The carried page's bytes with its script replaced by the floor's."""
    script = CARRIED_FLOOR.replace("{log_class}", facts.BLOCK_CLASSES["log"]) \
        .replace("{line_end}", page_blocks.escaped(b"\n").replace("\\", "\\\\"))
    scripts = INLINE_SCRIPT.findall(text)
    if len(scripts) != 1:
        sys.exit(f"the joined page has {len(scripts)} inline scripts, not one")
    return POLICY.sub("", text).replace(scripts[0], script)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runs", type=int, default=5)
    runs = parser.parse_args().runs
    run = bench_report.Run()
    root = browser.temporary_folder("startlog-fleet-bench-")
    rows, missed, how = [], [], "Chromium"
    today = datetime.date.today()

    def against(what, page_ms, floor_ms, aside=""):
        page, floor = statistics.median(page_ms), statistics.median(floor_ms)
        ratio = page / floor
        met = ratio <= RATIO_GOAL
        print(f"{what}: page {page:.0f} ms, floor {floor:.0f} ms, ratio {ratio:.2f} (goal at most {RATIO_GOAL}: "
              f"{'met' if met else 'MISSED'}; page {', '.join(f'{ms:.0f}' for ms in page_ms)}; "
              f"floor {', '.join(f'{ms:.0f}' for ms in floor_ms)}){' ' + aside if aside else ''}", flush=True)
        rows.append([what, f"{page:.0f} ms", f"{floor:.0f} ms", f"{ratio:.2f}",
                     *bench_report.verdict(f"at most {RATIO_GOAL}", met),
                     "; ".join(", ".join(f"{ms:.0f}" for ms in values) for values in (page_ms, floor_ms))])
        if not met:
            missed.append(what)

    try:
        page = browser.build_page(root)
        joined = page.read_text(encoding="utf-8")
        districts = {count: fleet.district(today, count, SEED) for count in DISTRICTS}
        for count, machines in districts.items():
            sample_logs.write_tree(root / f"{count}", {fleet.within_share(machine): machine.data for machine in machines})
        read_at = datetime.datetime.now().strftime(page_blocks.READ_AT_FORMAT)
        carried = root / "carried" / browser.PAGE_NAME
        carried.parent.mkdir()
        # Each log's blocks as historial.exe writes them, however many.
        carried.write_text(page_blocks.page_with_blocks(joined, "".join(
            page_blocks.log_blocks(state, data, path, read_at) for state, data, path in
            fleet.carried(districts[CARRIED]))), encoding="utf-8")
        floor_page = root / "carried" / "floor.html"
        floor_page.write_text(carried_floor(carried.read_text(encoding="utf-8")), encoding="utf-8")
        driver = browser.start_browser(root / "profile")
        how = f"Chromium {driver.capabilities.get('browserVersion', '')}, headless".replace("  ", " ")
        try:
            for count, machines in districts.items():
                folder = root / f"{count}"
                size = sum(len(machine.data) for machine in machines)
                starts = sum(len(log_reader.reading_of(machine.data).starts) for machine in machines)
                shown, floor = turns(runs, lambda: chosen(driver, page, folder, False),
                                     lambda: chosen(driver, page, folder, True))
                against(f"{count:,} machines' folder chosen ({starts:,} starts, {size:,} bytes)", shown, floor)
            shown, floor = turns(runs, lambda: loaded(driver, carried, False), lambda: loaded(driver, floor_page, True))
            against(f"historial.exe's page of {CARRIED:,} machines ({carried.stat().st_size:,} bytes), loaded",
                    shown, floor)
            chosen(driver, page, root / f"{CARRIED}", False)
            switched = [driver.execute_async_script(SWITCH) for _ in range(SWITCHES)]
            median = statistics.median(switched)
            met = median < LANGUAGE_GOAL_MS
            print(f"language switched with {CARRIED:,} machines shown: median {median:.0f} ms (goal under "
                  f"{LANGUAGE_GOAL_MS} ms: {'met' if met else 'MISSED'}; "
                  f"{', '.join(f'{ms:.0f}' for ms in switched)})")
            language_row = [f"language switched, {CARRIED:,} machines shown", f"{median:.0f} ms",
                            *bench_report.verdict(f"under {LANGUAGE_GOAL_MS} ms", met),
                            ", ".join(f"{ms:.0f}" for ms in switched)]
            if not met:
                missed.append("the language switch")
        finally:
            driver.quit()
    finally:
        shutil.rmtree(root, ignore_errors=True)
    return run.finish("fleet", "A district on the history page, in headless Chromium", [
        f"The medians of {runs} runs each, the page and its floor taking turns, each in a page opened afresh: "
        "from the folder chosen, or the page's load, to the numbers drawn:", "",
        *bench_report.table(["", "Page", "Floor", "Ratio", "Goal", "", "Runs, page; floor (ms)"], rows), "",
        *bench_report.table(["", "Median", "Goal", "", "Runs (ms)"], [language_row])], missed, how)


if __name__ == "__main__":
    sys.exit(main())
