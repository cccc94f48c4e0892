"""The three browser engines that the page's tests run in, each headless and on a profile of its own, behind
one small interface (Browser): Debian's Chromium through chromium-driver and python3-selenium, Firefox ESR
through WebDriver BiDi spoken here over a websocket (python3-websocket; Debian has no geckodriver), and
WebKitGTK's MiniBrowser through webkit2gtk-driver and python3-selenium, under Xvfb.

    with engines.start("firefox") as browser:
        browser.get(url)
        browser.script("return document.title")
        browser.download("#report-download").read_bytes()

Every engine saves a download as a user's browser does, into a folder of the browser's own; download() clicks
the link and gives the file once the browser has written it whole. start_download() and download_outcome() do
the same in two steps, for a download that the test cuts off on the way, and tell a failed download too.
"""

import atexit
import base64
import contextlib
import glob
import itertools
import json
import os
import pathlib
import queue
import re
import shutil
import socket
import subprocess
import tempfile
import threading
import time

ENGINES = ("chromium", "firefox", "webkit")

# WebDriver's codes for the keys that the tests press, from WebDriver's own table of keys.
KEYS = {"Tab": "\ue004", "Enter": "\ue006", "Escape": "\ue00c", "Space": " ", "Shift": "\ue008",
        "PageUp": "\ue00e", "PageDown": "\ue00f", "End": "\ue010", "Home": "\ue011",
        "ArrowUp": "\ue013", "ArrowDown": "\ue015"}


class ScriptError(Exception):
    """A script that threw in the page, with the page's message."""


# --- processes and their memory

def _children():
    children = {}
    for stat in pathlib.Path("/proc").glob("[0-9]*/stat"):
        try:
            fields = stat.read_text().rsplit(")", 1)[1].split()
            children.setdefault(int(fields[1]), []).append(int(stat.parent.name))
        except (OSError, IndexError, ValueError):
            pass
    return children


def process_tree(root):
    """root and every process below it."""
    children, tree, todo = _children(), [], [root]
    while todo:
        pid = todo.pop()
        tree.append(pid)
        todo += children.get(pid, [])
    return tree


def pss_bytes(root, fields=("Pss",)):
    """The proportional set size of root's whole process tree: each page counted once, shared among the
    processes that map it, so the sum is what the browser takes of the machine's memory. fields names
    the lines of smaps_rollup summed: Pss for the whole, or parts of it (Pss_Anon, Pss_Shmem, Pss_File)."""
    total = 0
    for pid in process_tree(root):
        try:
            rollup = pathlib.Path(f"/proc/{pid}/smaps_rollup").read_text()
            total += sum(int(rollup.split(f"\n{field}:")[1].split()[0]) for field in fields) * 1024
        except (OSError, IndexError, ValueError):
            pass  # a process that ended meanwhile
    return total


class PeakMemory:
    """Samples pss_bytes(root) every few milliseconds on a thread of its own while the block runs:
    `before` is where it stood at the start, `peak` the highest sample, `above` the difference."""

    def __init__(self, root, every=0.05):
        self.root, self.every = root, every
        self.before = self.peak = pss_bytes(root)
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._sample, daemon=True)

    def _sample(self):
        while not self._stop.wait(self.every):
            self.peak = max(self.peak, pss_bytes(self.root))

    @property
    def above(self):
        return self.peak - self.before

    def __enter__(self):
        self._thread.start()
        return self

    def __exit__(self, *exc):
        self._stop.set()
        self._thread.join()
        self.peak = max(self.peak, pss_bytes(self.root))


def _free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def _wait(condition, seconds, what):
    deadline = time.monotonic() + seconds
    while not (result := condition()):
        if time.monotonic() > deadline:
            raise TimeoutError(f"waited {seconds} s in vain for {what}")
        time.sleep(0.05)
    return result


# --- the interface

class Browser:
    """One headless browser with one tab. Scripts are function bodies that see their arguments as
    `arguments`, as in WebDriver; they return what JSON can carry. Elements are named by CSS selectors."""

    name = ""
    # What the tests may ask of an engine beyond the interface: "gc", a gc() in the page that collects
    # garbage at once.
    abilities = frozenset()

    def __init__(self, folder):
        self.folder = pathlib.Path(folder)
        self.downloads = self.folder / "downloads"
        self.downloads.mkdir()
        self.script_timeout = 180
        self.pid = None  # the browser's own process, the root of its process tree
        self.version = ""

    def get(self, url):
        """Opens url in the tab and waits for its load event."""
        raise NotImplementedError

    def script(self, body, *args):
        raise NotImplementedError

    def async_script(self, body, *args):
        """Like script, with one more argument, a function that the script calls with its result."""
        raise NotImplementedError

    def click(self, selector):
        """A click of the mouse at the middle of the element, scrolled into view first."""
        raise NotImplementedError

    def click_at(self, selector, x, y):
        """A click of the mouse x and y CSS pixels right of and below the middle of the element (negative:
        left and above), scrolled into view first: at that point of the viewport, where the element stands
        once scrolled, since a driver that scrolled it again for a move relative to it (WebKitWebDriver
        does) would shift the click."""
        raise NotImplementedError

    def _middle(self, selector):
        """The middle of the element in the viewport, in CSS pixels, once scrolled into view."""
        return self.script("const e = document.querySelector(arguments[0]);"
                           "e.scrollIntoView({ block: 'center', inline: 'center' });"
                           "const box = e.getBoundingClientRect(); return [box.left + box.width / 2, box.top + box.height / 2]",
                           selector)

    def keys(self, *names):
        """Presses and releases each key in turn (names of KEYS, or characters), as typed into the page."""
        raise NotImplementedError

    def send_file(self, selector, path):
        """Picks path in an <input type=file>, as the file chooser does: the input gets a change event."""
        raise NotImplementedError

    def set_viewport(self, width, height):
        """The size of the page's viewport in CSS pixels (window.innerWidth and innerHeight)."""
        raise NotImplementedError

    def screenshot(self, path):
        """The viewport as a PNG file."""
        raise NotImplementedError

    def new_tab(self):
        """Opens a new tab of the same browser, with the same profile, and works in it from now on: its
        handle, for switch_to."""
        raise NotImplementedError

    def switch_to(self, tab):
        """Works in the tab that new_tab or tab gave from now on."""
        raise NotImplementedError

    @property
    def tab(self):
        """The handle of the tab worked in now."""
        raise NotImplementedError

    def quit(self):
        raise NotImplementedError

    def download(self, selector, seconds=180):
        """Clicks a download link as a user does and waits for the browser to save the whole file: its path
        in the browser's download folder, emptied before the click."""
        self.start_download(selector)
        outcome, detail = self.download_outcome(seconds)
        if outcome != "saved":
            raise RuntimeError(f"{self.name} did not save the download of {selector}: {detail}")
        return detail

    def start_download(self, selector):
        """Clicks a download link as a user does, with the browser's download folder emptied first."""
        for leftover in self.downloads.iterdir():
            leftover.unlink()
        self._began = False  # whether the download has had a file in the folder
        self._before_download()
        self.click(selector)

    def wait_download_begun(self, seconds=60):
        """Until the download that start_download began has a file in the browser's download folder."""
        _wait(lambda: any(self.downloads.iterdir()), seconds, f"{self.name} to begin a download")
        self._began = True

    def download_outcome(self, seconds=180):
        """How the download that start_download began ends: ("saved", its path) once the browser has written
        the file and let it go, or ("failed", what the browser did) where the browser shows that it failed."""
        return _wait(self._outcome, seconds, f"{self.name} to end a download")

    def _before_download(self):
        pass

    def _outcome(self):
        """("saved", path) or ("failed", what) once the download has ended; None until then."""
        raise NotImplementedError

    def memory(self):
        """The proportional set size of the browser's whole process tree, in bytes."""
        return pss_bytes(self.pid)

    def held_memory(self):
        """What of memory() the browser holds of its own: its anonymous and shared memory, without the
        pages of files it maps (its code above all), whose share moves whenever another process on the
        machine maps the same libraries or lets them go."""
        return pss_bytes(self.pid, ("Pss_Anon", "Pss_Shmem"))

    def peak_memory(self):
        """`with browser.peak_memory() as peak:` samples memory() while the block runs (PeakMemory)."""
        return PeakMemory(self.pid)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.quit()


def start(name, folder=None):
    """A new browser of the engine name in folder (a new temporary folder, removed at quit, by default)."""
    engine = {"chromium": Chromium, "firefox": Firefox, "webkit": WebKit}[name]
    if folder is not None:
        return engine(folder)
    owned = tempfile.mkdtemp(prefix=f"loopgraph-{name}-")
    try:
        browser = engine(owned)
    except BaseException:
        shutil.rmtree(owned, ignore_errors=True)
        raise
    quit = browser.quit
    browser.quit = lambda: (quit(), shutil.rmtree(owned, ignore_errors=True))
    return browser


# --- through Selenium: Chromium and WebKitGTK

class _Selenium(Browser):
    """What Chromium and WebKitGTK share: a classic WebDriver session through python3-selenium."""

    def _started(self, driver, driver_pid):
        self.driver = driver
        self.driver.set_script_timeout(self.script_timeout)
        self.version = driver.capabilities.get("browserVersion", "")
        # The driver starts the browser as its child.
        self.pid = _wait(lambda: next(iter(_children().get(driver_pid, [])), None), 30, "the browser's process")

    def get(self, url):
        self.driver.get(url)

    def script(self, body, *args):
        from selenium.common.exceptions import JavascriptException
        try:
            return self.driver.execute_script(body, *args)
        except JavascriptException as error:
            raise ScriptError(error.msg) from None

    def async_script(self, body, *args):
        from selenium.common.exceptions import JavascriptException
        self.driver.set_script_timeout(self.script_timeout)
        try:
            return self.driver.execute_async_script(body, *args)
        except JavascriptException as error:
            raise ScriptError(error.msg) from None

    def _element(self, selector):
        from selenium.webdriver.common.by import By
        return self.driver.find_element(By.CSS_SELECTOR, selector)

    def click(self, selector):
        # Scrolled to the middle of the view first, as the Firefox side does: WebKitWebDriver scrolls an
        # element that lies just past the bottom of the view to that edge, and then finds it not in view.
        element = self._element(selector)
        self.driver.execute_script("arguments[0].scrollIntoView({ block: 'center', inline: 'center' })", element)
        element.click()

    def click_at(self, selector, x, y):
        from selenium.webdriver.common.actions.action_builder import ActionBuilder
        middle = self._middle(selector)
        actions = ActionBuilder(self.driver)
        actions.pointer_action.move_to_location(round(middle[0] + x), round(middle[1] + y)).click()
        actions.perform()

    def keys(self, *names):
        from selenium.webdriver.common.action_chains import ActionChains
        chain = ActionChains(self.driver)
        for name in names:
            chain.send_keys(KEYS.get(name, name))
        chain.perform()

    def send_file(self, selector, path):
        self._element(selector).send_keys(str(path))

    def set_viewport(self, width, height):
        # The window holds the viewport and the browser's own bars, whose size only the page can tell.
        for _ in range(3):
            inner = self.script("return [window.innerWidth, window.innerHeight]")
            if inner == [width, height]:
                return
            size = self.driver.get_window_size()
            self.driver.set_window_size(size["width"] + width - inner[0], size["height"] + height - inner[1])

    def screenshot(self, path):
        self.driver.save_screenshot(str(path))

    def new_tab(self):
        self.driver.switch_to.new_window("tab")
        return self.tab

    def switch_to(self, tab):
        self.driver.switch_to.window(tab)

    @property
    def tab(self):
        return self.driver.current_window_handle


class Chromium(_Selenium):
    name = "chromium"
    abilities = frozenset({"gc"})
    flags = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--window-size=1200,1600", "--js-flags=--expose-gc"]  # gc(): a measure leaves garbage out

    def __init__(self, folder):
        super().__init__(folder)
        from selenium import webdriver
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for flag in self.flags + [f"--user-data-dir={self.folder / 'profile'}"]:
            options.add_argument(flag)
        driver = webdriver.Chrome(service=LocalService(), options=options)
        self._started(driver, driver.service.process.pid)

    def _before_download(self):
        # Headless Chromium saves a download only where it is told to.
        self.driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                                    {"behavior": "allow", "downloadPath": str(self.downloads)})

    def _outcome(self):
        # Chromium writes into NAME.crdownload and renames it once it holds every byte; a download that
        # fails part way goes, its file removed.
        files = list(self.downloads.iterdir())
        done = [f for f in files if not f.name.endswith(".crdownload")]
        if len(files) == 1 and done:
            return "saved", done[0]
        self._began = self._began or bool(files)
        return ("failed", "Chromium removed the file of the download") if self._began and not files else None

    def quit(self):
        self.driver.quit()


def LocalService():
    """chromedriver, reached at 127.0.0.1 rather than by the name localhost, which a bare system (a
    debootstrap root) may have no /etc/hosts to resolve."""
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common import utils as selenium_utils

    class Local(Service):
        @property
        def service_url(self):
            return f"http://127.0.0.1:{self.port}"

        def is_connectable(self):
            return selenium_utils.is_connectable(self.port, host="127.0.0.1")

    return Local("/usr/bin/chromedriver")


class Xvfb:
    """One X server for every WebKitGTK browser of this process, on a display number it picks itself."""
    display = None
    process = None

    @classmethod
    def get(cls):
        if cls.display is None:
            read, write = os.pipe()
            cls.process = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1920x1200x24",
                                            "-nolisten", "tcp"], pass_fds=[write], stderr=subprocess.DEVNULL)
            os.close(write)
            with os.fdopen(read) as answer:
                cls.display = ":" + answer.readline().strip()
            atexit.register(lambda: (cls.process.terminate(), cls.process.wait()))
        return cls.display

    @classmethod
    def pids(cls):
        """The X server's process, where there is one: it outlives every browser that used it."""
        return [cls.process.pid] if cls.process else []


class WebKit(_Selenium):
    """WebKitGTK's MiniBrowser in its automation mode, started by WebKitWebDriver. It saves a download in
    the user's folder for downloads, XDG_DOWNLOAD_DIR, which its environment points at this browser's own."""
    name = "webkit"

    def __init__(self, folder):
        super().__init__(folder)
        from selenium import webdriver
        home = self.folder / "home"
        (home / ".config").mkdir(parents=True)
        (home / ".config" / "user-dirs.dirs").write_text(f'XDG_DOWNLOAD_DIR="{self.downloads}"\n')
        env = {**os.environ, "DISPLAY": Xvfb.get(), "HOME": str(home), "XDG_CONFIG_HOME": str(home / ".config"),
               "XDG_CACHE_HOME": str(home / ".cache"), "XDG_DATA_HOME": str(home / ".local/share"),
               "NO_AT_BRIDGE": "1"}
        port = _free_port()
        self.service = subprocess.Popen(["/usr/bin/WebKitWebDriver", f"--port={port}", "--host=127.0.0.1"],
                                        env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            _wait(lambda: _connectable(port), 30, "WebKitWebDriver")
            options = MiniBrowserOptions()
            options.binary_location = minibrowser()
            options.add_argument("--automation")
            driver = webdriver.Remote(command_executor=f"http://127.0.0.1:{port}", options=options)
        except BaseException:
            self.service.kill()
            raise
        # A file to pick is a path on this machine, which WebKitWebDriver reads itself.
        from selenium.webdriver.remote.file_detector import UselessFileDetector
        driver.file_detector = UselessFileDetector()
        self._started(driver, self.service.pid)
        self.set_viewport(1200, 1600)

    def _outcome(self):
        # WebKit writes the file under its own name as the bytes come: it is whole once no process of the
        # browser holds it open. A download that fails part way stays too, as far as it got, with nothing
        # to tell it from a whole one.
        # Asked twice, a moment apart, lest the file be caught between its creation and its opening.
        files = list(self.downloads.iterdir())
        if len(files) != 1 or self._held(files[0]):
            return None
        time.sleep(0.2)
        return None if self._held(files[0]) else ("saved", files[0])

    def _held(self, path):
        for pid in process_tree(self.pid):
            with contextlib.suppress(OSError):
                for fd in os.listdir(f"/proc/{pid}/fd"):
                    with contextlib.suppress(OSError):
                        if os.readlink(f"/proc/{pid}/fd/{fd}") == str(path):
                            return True
        return False

    def quit(self):
        try:
            self.driver.quit()
        finally:
            self.service.terminate()
            self.service.wait(30)


def MiniBrowserOptions():
    from selenium.webdriver.webkitgtk.options import Options

    class MiniBrowser(Options):
        # Selenium 4.8's defaults for WebKitGTK carry "platform", which is no W3C capability.
        @property
        def default_capabilities(self):
            return {"browserName": "MiniBrowser"}

    return MiniBrowser()


def minibrowser():
    found = glob.glob("/usr/lib/*/webkit2gtk-4.1/MiniBrowser") + glob.glob("/usr/lib/*/webkitgtk-6.0/MiniBrowser")
    if not found:
        raise FileNotFoundError("no MiniBrowser: webkit2gtk-driver's libwebkit2gtk-4.1-0 ships it")
    return found[0]


def _connectable(port):
    with socket.socket() as probe:
        return probe.connect_ex(("127.0.0.1", port)) == 0


# --- Firefox through WebDriver BiDi

class Firefox(Browser):
    """Firefox ESR with its remote agent on, spoken to in WebDriver BiDi over one websocket: commands in,
    answers and events out, read on a thread of their own."""
    name = "firefox"
    prefs = {
        # No first-run pages, no background traffic: the machine may have no network at all.
        "browser.shell.checkDefaultBrowser": False, "browser.startup.homepage_override.mstone": "ignore",
        "browser.aboutwelcome.enabled": False, "datareporting.policy.dataSubmissionEnabled": False,
        "toolkit.telemetry.reportingpolicy.firstRun": False, "app.update.disabledForTesting": True,
        "network.captive-portal-service.enabled": False, "network.connectivity-service.enabled": False,
        "browser.safebrowsing.update.enabled": False, "extensions.update.enabled": False,
        "app.normandy.enabled": False, "browser.newtabpage.enabled": False,
        "browser.download.folderList": 2, "browser.download.useDownloadDir": True,
        "browser.download.always_ask_before_handling_new_types": False,
        "browser.download.alwaysOpenPanel": False,
        # A headless window never has the focus, and without it a key activates no button.
        "focusmanager.testmode": True,
    }

    def __init__(self, folder):
        super().__init__(folder)
        profile = self.folder / "profile"
        profile.mkdir()
        prefs = {**self.prefs, "browser.download.dir": str(self.downloads)}
        (profile / "user.js").write_text(
            "".join(f"user_pref({json.dumps(k)}, {json.dumps(v)});\n" for k, v in prefs.items()))
        self.process = subprocess.Popen(
            ["/usr/bin/firefox-esr", "--headless", "--no-remote", "--foreground", "--profile", str(profile),
             "--remote-debugging-port", "0", "--width", "1200", "--height", "1600", "about:blank"],
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env={**os.environ, "MOZ_CRASHREPORTER_DISABLE": "1"})
        self.pid = self.process.pid
        self._ids = itertools.count(1)
        self._answers = {}
        self._events = queue.Queue()
        self._lock = threading.Lock()
        try:
            address = self._address()
            import websocket
            self._socket = websocket.create_connection(address + "/session", suppress_origin=True,
                                                       enable_multithread=True)
            threading.Thread(target=self._read, daemon=True).start()
            session = self.command("session.new", {"capabilities": {"alwaysMatch": {"acceptInsecureCerts": False}}})
            self.version = session["capabilities"]["browserVersion"]
            self.context = self.command("browsingContext.getTree", {})["contexts"][0]["context"]
            self.command("session.subscribe", {"events": ["browsingContext.downloadEnd"]})
        except BaseException:
            self.process.kill()
            raise
        self.set_viewport(1200, 1600)

    def _address(self):
        # Firefox picks a free port and says which on its standard error.
        lines = []
        for line in self.process.stderr:
            line = line.decode(errors="replace")
            lines.append(line)
            found = re.search(r"WebDriver BiDi listening on (ws://\S+)", line)
            if found:
                threading.Thread(target=self.process.stderr.read, daemon=True).start()  # keep the pipe drained
                return found.group(1)
        raise RuntimeError("firefox-esr ended before its remote agent listened:\n" + "".join(lines[-20:]))

    def _read(self):
        import websocket
        while True:
            try:
                message = json.loads(self._socket.recv())
            except (websocket.WebSocketException, OSError, ValueError):
                for answer in list(self._answers.values()):
                    answer.put({"type": "error", "error": "closed", "message": "the browser went away"})
                return
            if "id" in message and message.get("type") in ("success", "error"):
                with self._lock:
                    answer = self._answers.get(message["id"])
                if answer:
                    answer.put(message)
            else:
                self._events.put(message)

    def command(self, method, params, seconds=None):
        """One BiDi command: its result, or a RuntimeError with the browser's message."""
        number = next(self._ids)
        answer = queue.Queue()
        with self._lock:
            self._answers[number] = answer
        try:
            self._socket.send(json.dumps({"id": number, "method": method, "params": params}))
            try:
                message = answer.get(timeout=seconds or self.script_timeout + 30)
            except queue.Empty:
                raise TimeoutError(f"firefox gave no answer to {method}") from None
        finally:
            with self._lock:
                del self._answers[number]
        if message["type"] == "error":
            raise RuntimeError(f"{method}: {message['error']}: {message.get('message', '')}")
        return message["result"]

    def get(self, url):
        self.command("browsingContext.navigate", {"context": self.context, "url": url, "wait": "complete"})

    def new_tab(self):
        self.context = self.command("browsingContext.create", {"type": "tab"})["context"]
        self.command("browsingContext.activate", {"context": self.context})
        return self.context

    def switch_to(self, tab):
        self.context = tab
        self.command("browsingContext.activate", {"context": self.context})

    @property
    def tab(self):
        return self.context

    def _call(self, declaration, args, await_promise):
        result = self.command("script.callFunction", {
            "functionDeclaration": declaration, "arguments": [_local_value(a) for a in args],
            "target": {"context": self.context}, "awaitPromise": await_promise, "resultOwnership": "none",
            "serializationOptions": {"maxObjectDepth": 20}})
        if result["type"] == "exception":
            raise ScriptError(result["exceptionDetails"]["text"])
        return result["result"]

    def script(self, body, *args):
        return _remote_value(self._call(f"function() {{ {body}\n}}", args, False))

    def async_script(self, body, *args):
        declaration = ("function() { const args = [...arguments]; return new Promise((done, fail) => {"
                       "const timer = setTimeout(() => fail(new Error('the script timed out')), %d);"
                       "args.push((value) => { clearTimeout(timer); done(value); });"
                       "try { (function() { %s\n}).apply(this, args); } catch (error) { fail(error); } }); }"
                       % (self.script_timeout * 1000, body))
        return _remote_value(self._call(declaration, args, True))

    def _shared_id(self, selector):
        node = self._call("function(selector) { const element = document.querySelector(selector);"
                          "if (!element) throw new Error('no element ' + selector);"
                          "element.scrollIntoView({ block: 'center', inline: 'center' }); return element; }",
                          [selector], False)
        return node["sharedId"]

    def _actions(self, source):
        self.command("input.performActions", {"context": self.context, "actions": [source]})

    def click(self, selector):
        element = self._shared_id(selector)
        self._actions({"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"}, "actions": [
            {"type": "pointerMove", "x": 0, "y": 0, "origin": {"type": "element", "element": {"sharedId": element}}},
            {"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}]})

    def click_at(self, selector, x, y):
        middle = self._middle(selector)
        self._actions({"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"}, "actions": [
            {"type": "pointerMove", "x": round(middle[0] + x), "y": round(middle[1] + y), "origin": "viewport"},
            {"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}]})

    def keys(self, *names):
        actions = []
        for name in names:
            key = KEYS.get(name, name)
            actions += [{"type": "keyDown", "value": key}, {"type": "keyUp", "value": key}]
        self._actions({"type": "key", "id": "keyboard", "actions": actions})

    def send_file(self, selector, path):
        self.command("input.setFiles", {"context": self.context, "element": {"sharedId": self._shared_id(selector)},
                                        "files": [str(path)]})

    def set_viewport(self, width, height):
        self.command("browsingContext.setViewport", {"context": self.context,
                                                     "viewport": {"width": width, "height": height}})

    def screenshot(self, path):
        shot = self.command("browsingContext.captureScreenshot", {"context": self.context})
        pathlib.Path(path).write_bytes(base64.b64decode(shot["data"]))

    def _before_download(self):
        while not self._events.empty():
            self._events.get_nowait()

    def _outcome(self):
        try:
            event = self._events.get(timeout=0.2)
        except queue.Empty:
            return None
        if event.get("method") != "browsingContext.downloadEnd":
            return None
        params = event["params"]
        if params["status"] != "complete":
            return "failed", f"Firefox ended the download: {params['status']}"
        return "saved", pathlib.Path(params["filepath"])

    def quit(self):
        with contextlib.suppress(Exception):
            self.command("browser.close", {}, seconds=30)
        try:
            self.process.wait(30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self._socket.close()
        self.process.stderr.close()


def _local_value(value):
    """A Python value as a BiDi LocalValue."""
    if value is None:
        return {"type": "null"}
    if isinstance(value, bool):
        return {"type": "boolean", "value": value}
    if isinstance(value, (int, float)):
        return {"type": "number", "value": value}
    if isinstance(value, str):
        return {"type": "string", "value": value}
    if isinstance(value, (list, tuple)):
        return {"type": "array", "value": [_local_value(v) for v in value]}
    if isinstance(value, dict):
        return {"type": "object", "value": [[k, _local_value(v)] for k, v in value.items()]}
    raise TypeError(f"no BiDi value for {value!r}")


def _remote_value(remote):
    """A BiDi RemoteValue as the Python value that WebDriver classic would return."""
    kind = remote["type"]
    if kind in ("undefined", "null"):
        return None
    if kind in ("string", "boolean"):
        return remote["value"]
    if kind == "number":
        value = remote["value"]
        if isinstance(value, str):  # NaN, -0, Infinity
            return float(value.replace("Infinity", "inf")) if value != "-0" else 0
        return value
    if kind == "bigint":
        return int(remote["value"])
    if kind in ("array", "set", "nodelist", "htmlcollection"):
        return [_remote_value(v) for v in remote.get("value", [])]
    if kind in ("object", "map"):
        return {(k if isinstance(k, str) else str(_remote_value(k))): _remote_value(v)
                for k, v in remote.get("value", [])}
    if kind == "date":
        return remote["value"]
    return {"type": kind}
