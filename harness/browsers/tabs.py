"""One tab of a headless browser, the same few calls whichever it is, so that
one test body runs in Chromium (Selenium, browser.py) and in Firefox (WebDriver
BiDi, firefox.py): open a page, evaluate an expression in it (a promise
awaited), wait on one, size the viewport, ask for a dark or light theme, take
a screenshot, collect script errors, set the page's clock.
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




def clock_script(moment):
    """A function's source that makes the page's `new Date()` and `Date.now()`
    read `moment` (a local datetime) when the document starts and run on from
    it: a test made of logs dated up to a day sees that day as the browser's
    today, even when midnight passes while it runs, and a page can be opened
    "the next day". Dates given their parts or a number are left alone."""
    start = round(moment.timestamp() * 1000)
    return ("() => { const Real = Date, shift = %d - Real.now();"
            " function Shifted(...parts) {"
            " const date = parts.length ? new Real(...parts) : new Real(Real.now() + shift);"
            " return new.target ? date : date.toString(); }"
            " Object.setPrototypeOf(Shifted, Real); Shifted.prototype = Real.prototype;"
            " Shifted.now = () => Real.now() + shift; globalThis.Date = Shifted; }") % start


class InChromium:
    """Headless Chromium through Selenium, as the page's other tests use it."""
    name = "chromium"
    takes_folders = True

    def __init__(self, root):
        self.driver = browser.start_browser(root / "chromium-profile")
        self.pids = [self.driver.service.process.pid]
        self.clock = None

    def set_clock(self, moment):
        """The pages opened from now on see `moment` as their start (None:
        the real clock again)."""
        if self.clock:
            self.driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", {"identifier": self.clock})
            self.clock = None
        if moment:
            source = f"({clock_script(moment)})();"
            self.clock = self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument",
                                                     {"source": source})["identifier"]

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
        self.root, self.dark, self.starts, self.moment = root, dark, 0, None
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
            self.set_clock(self.moment)
        except BaseException:
            self.firefox.close()
            raise

    def set_clock(self, moment):
        """As InChromium.set_clock; kept across a restart for another theme."""
        self.moment = moment
        if self.clock:
            self.firefox.command("script.removePreloadScript", script=self.clock)
            self.clock = None
        if moment:
            self.clock = self.firefox.command("script.addPreloadScript",
                                              functionDeclaration=clock_script(moment))["script"]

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
