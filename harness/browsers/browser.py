"""Headless Chromium on the offline history page, for its tests and its bench.

It needs Debian's python3-selenium, which lives in the system Python; the
Makefile and CTest start the tests and the bench with a Python that has it.
"""
import atexit
import os
import pathlib
import shutil
import tempfile

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
except ImportError as missing:
    raise ImportError(f"{missing}: the history page's tests and bench need Debian's "
                      "python3-selenium (with chromium and chromium-driver); run them with "
                      "the Python that has it, /usr/bin/python3 on Debian") from missing

from browsers import joined_page
from winrun import layout, log, patience

SOURCE = layout.SOURCE
ARTIFACTS = layout.artifacts()
LOG_NAME = log.NAME
CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"


# What a test process shares among its suites and classes, made on first use
# and gone at its end: the page joined once (joining runs esbuild) and the
# browsers started, one for each set of options.
_shared = {"page": None, "browsers": {}}


def page_for_test(folder):
    """The page named by STARTLOG_HISTORY_PAGE, or a copy in `folder` of the
    one this process joined from page/."""
    given = os.environ.get("STARTLOG_HISTORY_PAGE")
    if given:
        return pathlib.Path(given).resolve()
    if _shared["page"] is None:
        joined_in = temporary_folder("startlog-joined-")
        atexit.register(shutil.rmtree, joined_in, ignore_errors=True)
        _shared["page"] = joined_page.build(joined_in)
    return pathlib.Path(shutil.copy(_shared["page"], pathlib.Path(folder) / joined_page.NAME))


def shared_browser(language="es-ES", **options):
    """A headless Chromium as start_browser() starts it, one for each set of
    options for the whole process, ended with it: a class that takes one
    opens its own page first (open_page(), which also forgets the language
    a class before it chose) and puts back what else it changes."""
    key = (language, tuple(sorted(options.items())))
    driver = _shared["browsers"].get(key)
    if driver is None or driver.service.process.poll() is not None:
        profile = temporary_folder("startlog-browser-")
        driver = start_browser(profile / "profile", language=language, **options)
        _shared["browsers"][key] = driver
        atexit.register(shutil.rmtree, profile, ignore_errors=True)
        # Registered last, so run first: the browser ends before its profile goes.
        atexit.register(driver.quit)
    return driver


def start_browser(profile_folder, language="es-ES", performance_log=False, javascript=True, downloads=None):
    """A fresh headless Chromium with its own profile in `profile_folder`."""
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for argument in ["--headless=new", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                     "--disable-component-update", "--disable-sync", "--disable-quic", "--no-sandbox",
                     "--disable-dev-shm-usage", "--window-size=1200,1000", f"--lang={language}",
                     f"--user-data-dir={profile_folder}"]:
        options.add_argument(argument)
    prefs = {"intl.accept_languages": language}
    if not javascript:
        prefs["profile.managed_default_content_settings.javascript"] = 2
    if downloads:
        prefs.update({"download.default_directory": str(downloads), "download.prompt_for_download": False})
    options.add_experimental_option("prefs", prefs)
    if performance_log:
        options.set_capability("goog:loggingPrefs", {"performance": "ALL"})
    driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
    # The browser's own limits are only a backstop; waits watch its progress.
    driver.set_script_timeout(patience.BACKSTOP)
    driver.set_page_load_timeout(patience.BACKSTOP)
    return driver


def wait_until(driver, condition, what):
    """Waits until `condition(driver)` holds while the browser's processes
    show progress; fails when they stall or end first."""
    if not patience.until(lambda: condition(driver), what, [driver.service.process.pid]):
        raise AssertionError(f"the browser ended before {what}")


FORGET_LANGUAGE = """
try {
  const had = localStorage.length > 0;
  localStorage.clear();
  return had;
} catch (refused) {
  return false;
}
"""


def open_page(driver, page, keep_language=False):
    """Opens `page` and waits until it has started. The page remembers the
    language last chosen; unless `keep_language`, it is forgotten and the
    page opened again, so it starts in the browser's language."""
    for _ in range(2):
        driver.get(pathlib.Path(page).as_uri())
        ready = "return !!window.StartLogProbe"
        wait_until(driver, lambda d: d.execute_script(ready), "the page to start")
        if keep_language or not driver.execute_script(FORGET_LANGUAGE):
            return


def shown_count(driver):
    return driver.execute_script("return StartLogProbe.shownCount")


def give_log(driver, *paths, field="log-file"):
    """Gives the logs at `paths` to the page through a file input (the logs'
    one, or "log-folder" with a folder), as a person choosing them would, and
    waits until the page has drawn them. Gives the summary the page then
    shows."""
    before = shown_count(driver)
    driver.find_element(By.ID, field).send_keys("\n".join(str(pathlib.Path(path).resolve()) for path in paths))
    wait_until(driver, lambda d: shown_count(d) > before, f"the page to show {', '.join(map(str, paths))}")
    return shown_summary(driver)


def shown_summary(driver):
    """The summary as shown: {key: text}, keys starts, days, first, last, gap, unreadCount."""
    cells = driver.find_elements(By.CSS_SELECTOR, "#summary dd")
    return {cell.get_attribute("data-k"): cell.text for cell in cells}


def shown_number(text):
    """A count as shown in either language (1.234 or 1,234)."""
    return int("".join(ch for ch in text if ch.isdigit()))


def temporary_folder(prefix):
    return pathlib.Path(tempfile.mkdtemp(prefix=prefix))
