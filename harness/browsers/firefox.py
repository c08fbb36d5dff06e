"""Headless Firefox on the offline history page, without geckodriver.

Debian's firefox-esr speaks WebDriver BiDi itself once started with a remote
debugging port: this starts it on a fresh profile and speaks that protocol
over a WebSocket (Debian's python3-websockets, whose 10.x has only an asyncio
client, kept behind a plain synchronous class). Every wait watches the
browser's processes for progress (winrun.patience), never a wall clock.

    firefox = start_firefox(folder)
    context = firefox.first_tab()
    firefox.navigate(context, page.as_uri())
    firefox.evaluate(context, "document.title")
    firefox.close()
"""
import asyncio
import base64
import json
import os
import pathlib
import shutil
import subprocess

try:
    import websockets
except ImportError as missing:
    raise ImportError(f"{missing}: driving Firefox needs Debian's python3-websockets; run with "
                      "the Python that has it, /usr/bin/python3 on Debian") from missing

from winrun import patience

FIREFOX = "firefox-esr"
# Firefox says where it listens here once its remote agent is up; with port 0
# it picks a free port itself, so two browsers never race for one.
SERVER_FILE = "WebDriverBiDiServer.json"
# A browser that has closed its session and stays quiet this long is stuck in
# its shutdown, not busy with it.
SHUTDOWN_QUIET = 20
# What log_entries writes to a page's console, and leaves out of what it gives.
MARK = "startlog: firefox.py's mark "

# Set before the first window opens: the remote agent's own recommended
# settings come only once it runs, after a first-run page may have been asked
# for. Nothing here may reach the network or change what a page sees.
PREFERENCES = {
    "browser.shell.checkDefaultBrowser": False,
    "browser.startup.page": 0,
    "browser.startup.homepage_override.mstone": "ignore",
    "browser.startup.firstrunSkipsHomepage": True,
    "startup.homepage_welcome_url": "about:blank",
    "startup.homepage_welcome_url.additional": "",
    "browser.aboutwelcome.enabled": False,
    "browser.newtabpage.enabled": False,
    "browser.sessionstore.resume_from_crash": False,
    "toolkit.startup.max_resumed_crashes": -1,
    "app.update.disabledForTesting": True,
    "app.update.auto": False,
    "app.normandy.enabled": False,
    "extensions.update.enabled": False,
    "datareporting.policy.dataSubmissionEnabled": False,
    "datareporting.policy.firstRunURL": "",
    "datareporting.healthreport.uploadEnabled": False,
    "toolkit.telemetry.enabled": False,
    "toolkit.telemetry.reportingpolicy.firstRun": False,
    "services.settings.server": "data:,#remote-settings-off",
    "network.captive-portal-service.enabled": False,
    "network.connectivity-service.enabled": False,
    "browser.safebrowsing.malware.enabled": False,
    "browser.safebrowsing.phishing.enabled": False,
    "browser.safebrowsing.downloads.enabled": False,
    "browser.search.update": False,
}


class BidiError(RuntimeError):
    """A command the browser refused, or a script that threw."""


def firefox_path():
    found = shutil.which(FIREFOX)
    if not found:
        raise RuntimeError(f"no {FIREFOX} on PATH: the history page's Firefox tests need Debian's "
                           "firefox-esr")
    return found


def write_profile(profile, language, preferences=None):
    """A fresh profile folder holding only user.js, with PREFERENCES and the
    language the page should find in navigator.languages, then `preferences`
    (a dict) over them."""
    profile.mkdir(parents=True)
    prefs = {**PREFERENCES, "intl.accept_languages": language, **(preferences or {})}
    (profile / "user.js").write_text("".join(f"user_pref({json.dumps(name)}, {json.dumps(value)});\n"
                                             for name, value in prefs.items()), encoding="utf-8")


def server_port(profile):
    """The port Firefox's remote agent listens on, once it says so."""
    try:
        return json.loads((profile / SERVER_FILE).read_text())["ws_port"]
    except (OSError, ValueError, KeyError):
        return None


def unwrapped(remote):
    """A serialized remote value as plain Python: objects and maps as dicts,
    arrays and sets as lists; a DOM node stays as it came, so that it can be
    handed back to the browser (input.setFiles takes its sharedId)."""
    kind, value = remote["type"], remote.get("value")
    if kind in ("undefined", "null"):
        return None
    if kind == "number" and isinstance(value, str):
        return {"NaN": float("nan"), "-0": -0.0, "Infinity": float("inf"), "-Infinity": float("-inf")}[value]
    if kind == "bigint":
        return int(value)
    if kind in ("array", "set"):
        return [unwrapped(item) for item in value]
    if kind in ("object", "map"):
        return {key if isinstance(key, str) else unwrapped(key): unwrapped(item) for key, item in value}
    if kind in ("string", "number", "boolean", "date"):
        return value
    return remote


class Firefox:
    """One headless Firefox, its profile and its BiDi session."""

    def __init__(self, root, process, output):
        self.root, self.process, self.output = root, process, output
        self.profile = root / "profile"
        self.loop = asyncio.new_event_loop()
        self.socket = None
        self.last_id = 0
        self.last_mark = 0
        # Every event the session was sent, in order: (method, params).
        self.events = []

    def describe(self):
        return f"Firefox (pid {self.process.pid})"

    def output_tail(self):
        try:
            return self.output.read_text(errors="replace")[-3000:]
        except OSError:
            return ""

    def wait_on(self, awaitable, what):
        """Runs `awaitable` to its end as long as the browser makes progress."""
        task = self.loop.create_task(awaitable)
        watch = patience.Watch(f"{self.describe()}: {what}", [self.process.pid])
        while True:
            done, _ = self.loop.run_until_complete(asyncio.wait({task}, timeout=watch.every))
            if done:
                return task.result()
            if self.process.poll() is not None:
                self.cancel(task)
                raise RuntimeError(f"{self.describe()} ended ({self.process.returncode}) while {what}; "
                                   f"its output:\n{self.output_tail()}")
            try:
                watch.check()
            except patience.Stalled:
                self.cancel(task)
                raise

    def cancel(self, task):
        task.cancel()
        self.loop.run_until_complete(asyncio.gather(task, return_exceptions=True))

    def connect(self, port):
        async def opened():
            # No keep-alive pings and no limit on opening: on a busy machine
            # an unanswered ping would close a session that is only slow.
            return await websockets.connect(f"ws://127.0.0.1:{port}/session", max_size=None,
                                            ping_interval=None, open_timeout=None)

        self.socket = self.wait_on(opened(), "opening its WebDriver BiDi session")

    async def exchange(self, message):
        await self.socket.send(json.dumps(message))
        while True:
            reply = json.loads(await self.socket.recv())
            if reply.get("type") == "event":
                self.events.append((reply["method"], reply["params"]))
            elif reply.get("id") == message["id"]:
                return reply

    def command(self, method, **params):
        """Sends one command and gives its result; an error reply raises
        BidiError with the browser's own words."""
        self.last_id += 1
        reply = self.wait_on(self.exchange({"id": self.last_id, "method": method, "params": params}),
                             f"answering {method}")
        if reply.get("type") == "error":
            raise BidiError(f"{method}: {reply.get('error')}: {reply.get('message')}")
        return reply["result"]

    def first_tab(self):
        """The first top-level browsing context, or a new tab when there is none."""
        contexts = self.command("browsingContext.getTree", maxDepth=0)["contexts"]
        if contexts:
            return contexts[0]["context"]
        return self.command("browsingContext.create", type="tab")["context"]

    def navigate(self, context, url):
        """Opens `url` and returns once it has loaded (the load event fired)."""
        self.command("browsingContext.navigate", context=context, url=url, wait="complete")

    def evaluate(self, context, expression):
        """The value of a JavaScript expression in the page, a promise awaited;
        a throw raises BidiError with what was thrown."""
        result = self.command("script.evaluate", expression=expression, target={"context": context},
                              awaitPromise=True)
        if result["type"] == "exception":
            raise BidiError(f"the page threw: {result['exceptionDetails'].get('text')}")
        return unwrapped(result["result"])

    def wait_until(self, context, expression, what):
        """Waits until a JavaScript expression in the page is truthy, as long
        as the browser makes progress."""
        if not patience.until(lambda: self.evaluate(context, expression), what, [self.process.pid]):
            raise AssertionError(f"{self.describe()} ended before {what}")

    def set_viewport(self, context, width, height):
        self.command("browsingContext.setViewport", context=context,
                     viewport={"width": width, "height": height})

    def save_screenshot(self, context, path):
        """What the page's viewport shows, as a PNG at `path`."""
        data = self.command("browsingContext.captureScreenshot", context=context)["data"]
        pathlib.Path(path).write_bytes(base64.b64decode(data))

    def set_files(self, context, selector, paths):
        """Chooses files for the <input type=file> that `selector` finds, as a
        person choosing them would: the page gets its input and change
        events."""
        element = self.evaluate(context, f"document.querySelector({json.dumps(selector)})")
        if not isinstance(element, dict) or "sharedId" not in element:
            raise BidiError(f"no element for {selector!r} to set files on")
        self.command("input.setFiles", context=context, element={"sharedId": element["sharedId"]},
                     files=[str(pathlib.Path(path).resolve()) for path in paths])

    def subscribe(self, *events):
        """Asks for events of these kinds; they gather in self.events."""
        self.command("session.subscribe", events=list(events))

    def wait_for_event(self, method, matches, what):
        """Reads the session's events until one of `method` whose params
        `matches`; gives its params."""
        async def arrival():
            looked = 0
            while True:
                for kind, params in self.events[looked:]:
                    if kind == method and matches(params):
                        return params
                looked = len(self.events)
                message = json.loads(await self.socket.recv())
                if message.get("type") == "event":
                    self.events.append((message["method"], message["params"]))

        return self.wait_on(arrival(), what)

    def log_entries(self, context):
        """Every log.entryAdded seen so far (subscribe first), up to and
        including whatever the page had logged or thrown by now: a page's
        entries come in order, so once a mark written to its console now has
        come, so has everything before it."""
        self.last_mark += 1
        mark = f"{MARK}{self.last_mark}"
        self.evaluate(context, f"console.debug({json.dumps(mark)})")
        self.wait_for_event("log.entryAdded", lambda entry: entry.get("text") == mark, "the console mark")
        return [params for method, params in self.events
                if method == "log.entryAdded" and not params.get("text", "").startswith(MARK)]

    def close(self):
        """Ends the session and the browser, and removes its profile. A
        browser that stays quiet without ending is ended by its pid."""
        try:
            if self.socket and self.process.poll() is None:
                try:
                    self.command("browser.close")
                except (BidiError, RuntimeError, websockets.ConnectionClosed):
                    pass  # it ends below all the same
            if self.socket:
                self.loop.run_until_complete(self.socket.close())
        finally:
            try:
                patience.wait(self.process, f"{self.describe()} to end", quiet=SHUTDOWN_QUIET)
            except patience.Stalled:
                pass  # patience.wait has ended it by its pid
            self.loop.close()
            shutil.rmtree(self.root, ignore_errors=True)


def start_firefox(root, language="es-ES", preferences=None):
    """A fresh headless Firefox with its profile in `root` (a new folder,
    removed by close()), its session open, `preferences` set in its profile
    before it starts. Its output goes to a file there."""
    root = pathlib.Path(root)
    binary = firefox_path()
    write_profile(root / "profile", language, preferences)
    output = root / "firefox-output.txt"
    with open(output, "wb") as out:
        env = {**os.environ, "MOZ_CRASHREPORTER_DISABLE": "1"}
        process = subprocess.Popen([binary, "--headless", "--no-remote", "--remote-debugging-port", "0",
                                    "--profile", str(root / "profile"), "about:blank"],
                                   stdin=subprocess.DEVNULL, stdout=out, stderr=out, env=env)
    firefox = Firefox(root, process, output)
    try:
        if not patience.until(lambda: server_port(firefox.profile), "Firefox's remote agent to listen",
                              [process.pid]):
            raise RuntimeError(f"{binary} ended ({process.poll()}) before listening; its output:\n"
                               f"{firefox.output_tail()}")
        firefox.connect(server_port(firefox.profile))
        firefox.command("session.new", capabilities={})
    except BaseException:
        firefox.close()
        raise
    return firefox
