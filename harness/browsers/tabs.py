"""One tab of a headless browser, the same few calls whichever it is, so that
one test body runs in Chromium (Selenium, browser.py) and in Firefox (WebDriver
BiDi, firefox.py): open a page, evaluate an expression in it (a promise
awaited), wait on one, size the viewport, ask for a dark or light theme, take
a screenshot, collect script errors, move the clock pages see.
"""
import pathlib
import shutil

from browsers import browser, firefox
from winrun import patience

# Firefox's own way to a theme: what a page's prefers-color-scheme sees,
# 0 dark and 1 light, set before it starts.
FIREFOX_THEME = "layout.css.prefers-color-scheme.content-override"
FIREFOX_THEMES = {False: {FIREFOX_THEME: 1, "ui.systemUsesDarkTheme": 0},
                  True: {FIREFOX_THEME: 0, "ui.systemUsesDarkTheme": 1}}


def moved_clock(days):
    """A function that, run before a page's own scripts, moves the clock the
    page sees `days` days ahead: the page reopened on a later day."""
    return ("() => { const Real = Date, ahead = " + str(int(days) * 86400000) + "; globalThis.Date = class extends Real "
            "{ constructor(...given) { super(...(given.length ? given : [Real.now() + ahead])); } "
            "static now() { return Real.now() + ahead; } }; }")


class InChromium:
    """Headless Chromium through Selenium, as the page's other tests use it."""
    name = "chromium"
    takes_folders = True

    def __init__(self, root):
        self.driver = browser.start_browser(root / "chromium-profile")
        self.pids = [self.driver.service.process.pid]
        self.clock = None

    def open(self, page):
        self.script_errors()  # what came before this page is not its own
        self.driver.get(pathlib.Path(page).as_uri())

    def value(self, expression):
        return self.driver.execute_script(f"return {expression};")

    def choose_file(self, *paths, field="log-file"):
        self.driver.find_element(browser.By.ID, field).send_keys("\n".join(map(str, paths)))

    def set_viewport(self, width, height):
        # The window's outer size is no viewport's: the page is laid out at
        # exactly this size, as a screen of it would show it.
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                    {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})

    def set_dark(self, dark):
        self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": [
            {"name": "prefers-color-scheme", "value": "dark" if dark else "light"}]})

    def save_screenshot(self, path):
        self.driver.save_screenshot(str(path))

    def move_clock(self, days):
        """Pages opened from now on see the clock `days` days ahead; 0, as it is."""
        if self.clock:
            self.driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", {"identifier": self.clock})
            self.clock = None
        if days:
            self.clock = self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument",
                                                     {"source": f"({moved_clock(days)})()"})["identifier"]

    def script_errors(self):
        """Errors thrown and console.error alike since the last call: the
        browser's log gives each entry once."""
        return [entry["message"] for entry in self.driver.get_log("browser") if entry["level"] == "SEVERE"]

    def close(self):
        self.driver.quit()


class InFirefox:
    """Headless Firefox through WebDriver BiDi (harness/browsers/firefox.py).
    Its theme is a preference read at its start: asking for the other one
    starts it afresh, and the page must then be opened again."""
    name = "firefox"
    # This Firefox's input.setFiles refuses a folder ("File error: Is directory").
    takes_folders = False

    def __init__(self, root, dark=False):
        self.root, self.dark, self.starts, self.days_ahead, self.clock = root, dark, 0, 0, None
        self.viewport = (1200, 1000)  # as large as Chromium's window, for screenshots alike
        self.start()

    def start(self):
        self.starts += 1
        self.firefox = firefox.start_firefox(self.root / f"firefox-{self.starts}", preferences=FIREFOX_THEMES[self.dark])
        self.pids = [self.firefox.process.pid]
        self.seen = 0
        try:
            self.firefox.subscribe("log.entryAdded")
            self.context = self.firefox.first_tab()
            self.firefox.set_viewport(self.context, *self.viewport)
            self.clock = None
            self.move_clock(self.days_ahead)
        except BaseException:
            self.firefox.close()
            raise

    def open(self, page):
        self.script_errors()
        self.firefox.navigate(self.context, pathlib.Path(page).as_uri())

    def value(self, expression):
        return self.firefox.evaluate(self.context, expression)

    def choose_file(self, *paths, field="log-file"):
        self.firefox.set_files(self.context, "#" + field, list(paths))

    def set_viewport(self, width, height):
        self.viewport = (width, height)
        self.firefox.set_viewport(self.context, width, height)

    def set_dark(self, dark):
        if dark != self.dark:
            self.dark = dark
            self.firefox.close()
            self.start()

    def save_screenshot(self, path):
        self.firefox.save_screenshot(self.context, path)

    def move_clock(self, days):
        """Pages opened from now on see the clock `days` days ahead; 0, as it
        is. A Firefox started afresh for a theme keeps it."""
        self.days_ahead = days
        if self.clock:
            self.firefox.command("script.removePreloadScript", script=self.clock)
            self.clock = None
        if days:
            self.clock = self.firefox.command("script.addPreloadScript", functionDeclaration=moved_clock(days))["script"]

    def script_errors(self):
        """Errors thrown and console.error alike since the last call."""
        entries = self.firefox.log_entries(self.context)
        errors = [entry.get("text") for entry in entries[self.seen:] if entry.get("level") == "error"]
        self.seen = len(entries)
        return errors

    def close(self):
        self.firefox.close()


def until(tab, condition, what):
    """Waits until `condition()` holds while the tab's browser makes progress."""
    if not patience.until(condition, f"{tab.name}: {what}", tab.pids):
        raise AssertionError(f"{tab.name} ended before {what}")


class OneTabPerClass:
    """For a unittest case: one tab of `tab_class` (InChromium or InFirefox)
    for the whole class, in a temporary folder of its own, `folder_name` and
    the browser's name, gone with the class."""
    tab_class = None
    folder_name = "startlog-tab"

    @classmethod
    def setUpClass(cls):
        cls.root = browser.temporary_folder(f"{cls.folder_name}-{cls.tab_class.name}-")
        try:
            cls.tab = cls.tab_class(cls.root)
        except BaseException:
            shutil.rmtree(cls.root, ignore_errors=True)
            raise

    @classmethod
    def tearDownClass(cls):
        cls.tab.close()
        shutil.rmtree(cls.root, ignore_errors=True)
