"""Driving the game's web page in headless Chromium, for the browser tests
and the web measurements: a local server for a site folder, a browser, and
the page's screen read back from its canvas through gf_canvas_check.

Environment: GF_WEB_BUILD (the browser build, default build-web),
GF_CANVAS_CHECK (the gf_canvas_check program), GF_GAME (the native game,
for its plain stream), GF_PROJECT (the project). The accessibility engine
comes from tests/web/node_modules (scripts/install-test-node-modules).
"""
import base64
import ctypes
import os
import re
import select
import signal
import subprocess
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

PROJECT = os.environ.get("GF_PROJECT", os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..")))
WEB_BUILD = os.environ.get("GF_WEB_BUILD", os.path.join(PROJECT, "build-web"))
CANVAS_CHECK = os.environ.get("GF_CANVAS_CHECK", os.path.join(PROJECT, "build", "tests", "gf_canvas_check"))
GAME = os.environ.get("GF_GAME", os.path.join(PROJECT, "build", "game", "greyfallow"))
AXE = os.path.join(PROJECT, "tests", "web", "node_modules", "axe-core", "axe.min.js")

CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"
# Without the networking switches Chromium reaches out at start, and this
# machine's closed network refuses it.
CHROMIUM_SWITCHES = [
    "--headless=new", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--window-size=1000,700",
]

# Bounds of the waits on the helpers: a server or a browser that does not
# answer fails the test instead of holding it to ctest's limit.
SERVER_START_SECONDS = 15
PAGE_LOAD_SECONDS = 60
SCRIPT_SECONDS = 30


def die_with_this_process():
    """For a child's preexec_fn: the kernel kills the child when the test
    process dies, however it dies."""
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


def end_process(process, seconds=10):
    """Terminates `process`, and kills it if it is still there after `seconds`."""
    if process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(seconds)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait(seconds)


# Kills a process group once its standard input reaches its end: when the
# test process that holds the other end closes it, or dies.
GROUP_KEEPER = "import os, signal, sys\nsys.stdin.read()\ntry:\n    os.killpg(int(sys.argv[1]), signal.SIGKILL)\n" \
               "except ProcessLookupError:\n    pass\n"


def keep_group(group):
    """A keeper for process group `group`: it empties the group when the
    returned process's stdin is closed, by close() or by this process's end."""
    return subprocess.Popen([sys.executable, "-c", GROUP_KEEPER, str(group)], stdin=subprocess.PIPE)


def poll(look, seconds, step=0.1):
    """look()'s first true result within `seconds`, else None."""
    until = time.monotonic() + seconds
    while time.monotonic() < until:
        found = look()
        if found:
            return found
        time.sleep(step)
    return None


# The text attributes the game's screens use (foreground | background << 4).
YELLOW_ON_BLUE = 0x1E


class Site:
    """build-web/<folder> (or another build's) served on a free localhost
    port."""

    def __init__(self, folder, isolated=True, build=WEB_BUILD):
        command = [sys.executable, os.path.join(PROJECT, "scripts", "web_server.py"), "--port", "0"]
        if isolated:
            command.append("--isolated")
        command.append(os.path.join(build, folder))
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE, text=True, preexec_fn=die_with_this_process)
        ready, _, _ = select.select([self.process.stdout], [], [], SERVER_START_SECONDS)
        line = self.process.stdout.readline() if ready else "(nothing within %d s)" % SERVER_START_SECONDS
        match = re.match(r"serving (\S+)", line)
        if not match:
            self.close()
            raise RuntimeError("the web server did not start: " + line)
        self.url = match.group(1)

    def close(self):
        end_process(self.process)


class Screen:
    """What gf_canvas_check read from one canvas picture."""

    def __init__(self, output):
        self.rows = [""] * 25
        self.attributes = [[0] * 80 for _ in range(25)]
        self.verdict = ""
        for line in output.splitlines():
            if line.startswith("ROW "):
                self.rows[int(line[4:6]) - 1] = line[7:87]
            elif line.startswith("ATTR "):
                hexes = line[8:168]
                self.attributes[int(line[5:7]) - 1] = [int(hexes[i:i + 2], 16) for i in range(0, 160, 2)]
            elif line.startswith("FRAME "):
                self.verdict = line[6:]

    def row(self, number):
        """Row 1 to 25, trailing blanks removed."""
        return self.rows[number - 1].rstrip()

    def find(self, text):
        """The first row (1 to 25) that reads `text`, or 0."""
        for number in range(1, 26):
            if self.row(number) == text:
                return number
        return 0

    def find_start(self, text):
        for number in range(1, 26):
            if self.row(number).startswith(text):
                return number
        return 0

    def attribute(self, row, col):
        return self.attributes[row - 1][col - 1]

    def text(self):
        return "\n".join(self.row(n) for n in range(1, 26))


class Page:
    """One headless Chromium with one page of a site open; `font_size`, the
    browser's default font size in CSS pixels, when not its own 16."""

    def __init__(self, url, font_size=None):
        options = webdriver.ChromeOptions()
        for switch in CHROMIUM_SWITCHES:
            options.add_argument(switch)
        if font_size:
            options.add_experimental_option("prefs", {"webkit": {"webprefs": {"default_font_size": font_size}}})
        self.profile = tempfile.TemporaryDirectory()
        options.add_argument("--user-data-dir=" + self.profile.name)
        options.binary_location = CHROMIUM
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        # The driver and the browser it starts share a process group of
        # their own, which close() empties whatever state they are in.
        service = Service(CHROMEDRIVER, popen_kw={"start_new_session": True, "preexec_fn": die_with_this_process})
        self.driver = webdriver.Chrome(service=service, options=options)
        # Chromium is not the driver's child to the kernel's death signal;
        # the keeper takes the whole group down even if this process is killed.
        self.keeper = keep_group(os.getpgid(service.process.pid))
        self.driver.set_page_load_timeout(PAGE_LOAD_SECONDS)
        self.driver.set_script_timeout(SCRIPT_SECONDS)
        self.console = []
        try:
            self.driver.get(url)
        except Exception:
            self.close()
            raise

    def close(self):
        try:
            self.driver.quit()
        finally:
            self.keeper.stdin.close()
            self.keeper.wait(10)
            self.profile.cleanup()

    # --- the screen ---------------------------------------------------------

    def canvas_rgba(self):
        width, height, data = self.driver.execute_script("""
            const c = document.getElementById('screen');
            const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
            let s = '';
            for (let i = 0; i < d.length; i += 0x8000) s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
            return [c.width, c.height, btoa(s)];""")
        return width, height, base64.b64decode(data)

    def screen(self):
        width, height, rgba = self.canvas_rgba()
        with tempfile.NamedTemporaryFile(suffix=".rgba") as picture:
            picture.write(rgba)
            picture.flush()
            result = subprocess.run([CANVAS_CHECK, picture.name, str(width), str(height)],
                                    capture_output=True, text=True, timeout=30)
        return Screen(result.stdout)

    def wait_for(self, condition, seconds=10):
        """The first screen for which condition(screen) is true, or None."""
        until = time.monotonic() + seconds
        while True:
            screen = self.screen()
            if condition(screen):
                return screen
            if time.monotonic() > until:
                return None
            time.sleep(0.1)

    def wait_row(self, text, seconds=10):
        """The row number that reads `text` within `seconds`, or 0."""
        screen = self.wait_for(lambda s: s.find(text) != 0, seconds)
        return screen.find(text) if screen else 0

    # --- keys -----------------------------------------------------------------

    def keys(self, *keys):
        ActionChains(self.driver).send_keys(*keys).perform()

    def type(self, text):
        for ch in text:
            self.keys(ch)
            time.sleep(0.04)

    def ctrl(self, key):
        ActionChains(self.driver).key_down(Keys.CONTROL).send_keys(key).key_up(Keys.CONTROL).perform()

    # --- the page ---------------------------------------------------------------

    def script(self, code, *args):
        return self.driver.execute_script(code, *args)

    def cdp(self, command, params=None):
        return self.driver.execute_cdp_cmd(command, params or {})

    def after_two_frames(self):
        """Returns once the page has drawn twice: events queued before (a
        resize) have been handled."""
        self.driver.execute_async_script(
            "const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done()));")

    def emulate(self, width, height, ratio=1, mobile=True):
        """A screen of width x height CSS pixels at `ratio` device pixels
        each: a phone's (the page's own viewport) or, not `mobile`, a
        desktop window's (a browser zoom of 200 % is ratio 2 and half the
        window's width and height)."""
        self.cdp("Emulation.setDeviceMetricsOverride",
                 dict(width=width, height=height, deviceScaleFactor=ratio, mobile=mobile))
        self.after_two_frames()

    def tap(self, element_id):
        """A finger's tap in the middle of the element."""
        x, y = self.script("const b = document.getElementById(arguments[0]).getBoundingClientRect();"
                           "return [b.left + b.width / 2, b.top + b.height / 2];", element_id)
        self.cdp("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [{"x": x, "y": y}]})
        self.cdp("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})

    def view(self):
        """'text' or 'screen': the view the page shows."""
        return self.script("return document.documentElement.classList.contains('text-view') ? 'text' : 'screen';")

    def shown(self, element_id):
        """Whether the element takes up room on the page."""
        return self.script("const e = document.getElementById(arguments[0]);"
                           "return e.getClientRects().length > 0 && getComputedStyle(e).visibility !== 'hidden';",
                           element_id)

    def focused(self):
        return self.script("return document.activeElement ? document.activeElement.id : null;")

    def watch_waits(self):
        """From now on records each wait the program tells the page of
        (window.waits: 'key' or 'command'), before the page handles it."""
        if not poll(lambda: self.script("return !!(window.Module && Module.pagePlayerWaits);"), 10):
            raise RuntimeError("the page did not start the program")
        self.script("""
            const handle = Module.pagePlayerWaits;
            window.waits = [];
            Module.pagePlayerWaits = (command) => { window.waits.push(command ? 'command' : 'key'); handle(command); };""")

    def waits(self):
        return self.script("return window.waits;")

    def log_text(self):
        """The log as the text view shows it: its lines as rendered, the
        player's commands after their prompts included."""
        return self.script("return [...document.querySelectorAll('#log p')].map(p => p.textContent.trimEnd());")

    def axe_violations(self, tags):
        """What axe-core finds against the rules of `tags` in the page as it
        is now: one line per rule and element."""
        if not os.path.exists(AXE):
            raise RuntimeError("axe-core is missing: run scripts/install-test-node-modules")
        with open(AXE, encoding="utf-8") as f:
            self.script(f.read())
        results = self.driver.execute_async_script("""
            const done = arguments[1];
            axe.run(document, {runOnly: {type: 'tag', values: arguments[0]}, resultTypes: ['violations']})
              .then((r) => done(r.violations.map((v) => [v.id, v.help, v.nodes.map((n) => n.target.join(' ') +
                  ': ' + n.failureSummary)])), (e) => done([['axe-error', String(e), []]]));""", tags)
        return ["%s (%s): %s" % (rule, text, "; ".join(nodes)) for rule, text, nodes in results]

    def log_lines(self):
        """The text of the page's log as a screen reader gets it: the
        accessibility tree's text nodes below the node whose role is log, in
        order."""
        return [name for _, name in self.log_nodes()]

    def log_nodes(self):
        """(accessibility node id, text) of each text node of the log."""
        nodes = self.cdp("Accessibility.getFullAXTree")["nodes"]
        by_id = {node["nodeId"]: node for node in nodes}
        logs = [node for node in nodes if node.get("role", {}).get("value") == "log"]
        if len(logs) != 1:
            raise RuntimeError("expected one log in the accessibility tree, found %d" % len(logs))
        lines = []

        def walk(node):
            if node.get("role", {}).get("value") == "StaticText":
                lines.append((node["nodeId"], node.get("name", {}).get("value", "")))
                return
            for child in node.get("childIds", []):
                if child in by_id:
                    walk(by_id[child])
        walk(logs[0])
        return lines

    def ended_notice(self):
        """The end notice's text while it shows, else None."""
        return self.script("const e = document.getElementById('ended');"
                           "return e.hidden ? null : e.querySelector('p').textContent;")

    def wait_ended(self, seconds=10):
        return poll(self.ended_notice, seconds)

    def console_lines(self):
        """Every console message so far, as (level, text)."""
        for entry in self.driver.get_log("browser"):
            self.console.append((entry["level"], entry["message"]))
        return self.console

    def console_errors(self):
        return [text for level, text in self.console_lines() if level == "SEVERE"]

    def printed(self, text):
        """Whether the program printed a line containing `text`."""
        return any(text in message for _, message in self.console_lines())

    def wait_printed(self, text, seconds=10):
        return poll(lambda: self.printed(text), seconds) or False
