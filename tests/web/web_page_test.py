#!/usr/bin/python3
"""The game's web page in headless Chromium: real key events into the page,
the screen read back from the canvas through the font and compared with
what frame production draws for the same cells, the message-box dialog,
the ways the program ends, the screen's fit on every size of screen, an
on-screen keyboard's input, the log a screen reader reads, a hidden page,
the text view (its waits, clock line, reflow and choice), and what an
accessibility engine finds in both views.

Needs the browser build (make web) and gf_canvas_check; see web_browser.py.
"""
import os
import random
import re
import string
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402

import web_browser  # noqa: E402
from web_browser import Page, Site, poll  # noqa: E402

# The game shows the seconds from -0.5 to 59.5: "30:-0.301" in the first
# half second.
CLOCK = re.compile(r"^\s*(-?\d+):\s*(-?\d+\.\d\d\d)$")


def clock_seconds(screen):
    """The countdown at the top of the game's screens, in seconds."""
    match = CLOCK.match(screen.row(2))
    if not match:
        return None
    return int(match.group(1)) * 60 + float(match.group(2))


class PageTest(unittest.TestCase):
    folder = "site"
    query = ""

    @classmethod
    def setUpClass(cls):
        cls.site = Site(cls.folder)

    @classmethod
    def tearDownClass(cls):
        cls.site.close()

    def setUp(self):
        self.page = Page(self.site.url + self.query)
        self.addCleanup(self.page.close)

    def assert_no_console_errors(self):
        self.assertEqual(self.page.console_errors(), [])

    def assert_row(self, text, row, seconds=10):
        self.assertEqual(self.page.wait_row(text, seconds), row, self.page.screen().text())

    def start_game(self):
        """Through the introduction's two keys to the first command input."""
        self.assert_row("Press any key to Continue...", 15, 20)
        self.page.keys(" ")
        self.assertEqual(self.page.wait_row("If you are stuck just type HELP.", 1.5), 0,
                         "the second screen needs its own key")
        self.page.keys(" ")
        self.assert_row("If you are stuck just type HELP.", 15)
        self.wait_input()

    def wait_input(self, seconds=10):
        """The row of an empty command input (it moves with the text above it)."""
        row = self.page.wait_row(">", seconds)
        self.assertNotEqual(row, 0, self.page.screen().text())
        return row

    def command(self, text):
        """Types `text`, sees it echoed, and enters it."""
        self.page.type(text)
        self.assertNotEqual(self.page.wait_row("> " + text.upper()), 0, self.page.screen().text())
        self.page.keys(Keys.ENTER)

    def move(self, letter):
        """A move, then the next location's empty input."""
        self.command(letter)
        echo = "> " + letter.upper()
        moved = self.page.wait_for(lambda s: s.find(">") and not s.find(echo))
        self.assertIsNotNone(moved, self.page.screen().text())
        return moved


class GameOnThePage(PageTest):
    def alt_enter(self):
        ActionChains(self.page.driver).key_down(Keys.ALT).send_keys(Keys.ENTER).key_up(Keys.ALT).perform()
        time.sleep(0.5)
        return self.page.script("return document.fullscreenElement !== null;")

    def test_introduction_then_the_header_with_its_clock_running(self):
        # Alt+Enter switches the browser's full screen and is no key for
        # the introduction's wait.
        self.assert_row("Press any key to Continue...", 15, 20)
        self.assertTrue(self.alt_enter())
        self.assertFalse(self.alt_enter())
        self.start_game()
        # The clock runs as time does between two reads of the canvas, which
        # take their own time on a busy machine: so each read is timed.
        start = time.monotonic()
        screen = self.page.screen()
        read = time.monotonic()
        self.assertEqual(screen.verdict, "same", "canvas and frame production differ")
        self.assertIn("/Sleuthmoor", screen.text())
        first = clock_seconds(screen)
        self.assertIsNotNone(first, screen.row(2))
        self.assertGreater(first, 29 * 60)
        time.sleep(1.5)
        again = time.monotonic()
        later = clock_seconds(self.page.screen())
        end = time.monotonic()
        # A frame shows the clock of a pass (1/30 s) or so before.
        shortest, longest = again - read - 0.25, end - start + 0.25
        self.assertTrue(shortest < first - later < longest, (first, later, shortest, longest))
        self.assert_no_console_errors()

    def test_look_a_move_help_and_typing_with_backspace(self):
        self.start_game()
        self.command("look")
        self.assert_row("PRESS ANY KEY...", 3)
        self.assertEqual(self.page.screen().row(1), "SOUTH")
        time.sleep(0.8)
        self.assertEqual(self.page.screen().row(3), "PRESS ANY KEY...", "LOOK's reply waits for a key")
        self.page.keys(" ")
        self.wait_input()

        here = self.move("s")
        self.assertNotIn("You stand at the entranceway", here.text())

        self.command("help")
        self.assert_row("PRESS ANY KEY...", 15)
        screen = self.page.screen()
        self.assertEqual(screen.row(1), "HERE ARE SOME BASIC COMMANDS THAT CAN BE USED IN THE GAME...")
        self.assertEqual(screen.verdict, "same")
        time.sleep(0.8)
        self.assertEqual(self.page.screen().row(15), "PRESS ANY KEY...", "HELP waits for a key")
        self.page.keys("x")
        row = self.wait_input()

        # Keys the browser would act on are the game's while it has focus:
        # Backspace does not go back, F5 does not reload, Tab stays.
        self.page.script("window.stillTheSamePage = true;")
        self.page.type("lox")
        self.assert_row("> LOX", row)
        self.page.keys(Keys.BACKSPACE)
        self.assert_row("> LO", row)
        for key in (Keys.F5, Keys.F1, Keys.TAB, Keys.F3, Keys.F6, Keys.F7, Keys.F11):
            self.page.keys(key)
        self.page.type("ok")
        self.assert_row("> LOOK", row)
        self.assertTrue(self.page.script("return window.stillTheSamePage === true;"))
        self.assertEqual(self.page.script("return document.activeElement.id;"), "screen")
        self.assert_no_console_errors()

    def test_walk_to_the_hatch_then_the_ending_and_ends_prompt_with_the_log_as_the_plain_stream(self):
        self.start_game()
        self.command("look")
        self.assert_row("PRESS ANY KEY...", 3)
        self.page.keys(" ")
        self.wait_input()
        for letter in "sesswwsws":
            self.move(letter)
        self.command("open hatch")
        self.assert_row("Sleuthmoor Episode 17: Greyfallow", 9)
        screen = self.page.screen()
        self.assertEqual(screen.verdict, "same")
        # Yellow on blue from corner to corner (a blank shows only its background).
        self.assertEqual(screen.attribute(9, 1), web_browser.YELLOW_ON_BLUE)
        for row, col in ((1, 1), (25, 80)):
            self.assertEqual(screen.attribute(row, col) >> 4, web_browser.YELLOW_ON_BLUE >> 4, (row, col))
        self.page.keys(" ")
        self.assert_row("Press any key to continue", 25)
        self.assertIsNone(self.page.ended_notice())
        self.page.keys(" ")
        self.assertEqual(self.page.wait_ended(), "The game has ended.")

        # A screen reader's log holds what the plain stream writes for the
        # same walk, line for line (the empty lines between blocks aside):
        # each piece once, no clock, the command not given back.
        plain = plain_stream(["", "", "look", ""] + list("sesswwsws") + ["open hatch", "", ""])
        log = [line.rstrip() for line in self.page.log_lines()]
        self.assertEqual(log, plain)
        self.assertFalse([line for line in log if CLOCK.match(line)])
        self.assertIn(">", log)
        self.assertNotIn("> LOOK", log)

        again = self.page.driver.find_element(By.ID, "again")
        self.assertTrue(again.is_displayed())
        self.assert_no_console_errors()
        again.click()
        self.assert_row("Press any key to Continue...", 15, 20)

    def test_pause_holds_the_clock_and_ctrl_break_ends_the_game(self):
        self.start_game()
        self.page.keys(Keys.PAUSE)
        time.sleep(0.3)
        held = clock_seconds(self.page.screen())
        time.sleep(2)
        self.assertEqual(clock_seconds(self.page.screen()), held, "the clock ran while paused")
        # The key that resumes is not typed.
        self.page.keys("q")
        time.sleep(1.2)
        screen = self.page.screen()
        self.assertLess(clock_seconds(screen), held - 0.5)
        self.assertTrue(screen.find(">"), "the resuming key was typed")
        self.page.ctrl(Keys.PAUSE)
        self.assertEqual(self.page.wait_ended(5), "The game has ended.")
        self.assert_no_console_errors()


def plain_stream(lines):
    """The lines the native game's plain stream writes (trailing blanks and
    empty lines left out) when `lines` are its input on a pipe."""
    env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    result = subprocess.run([web_browser.GAME, "--plain"], input="".join(line + "\n" for line in lines),
                            capture_output=True, text=True, timeout=120, env=env)
    assert result.returncode == 0, result.stderr
    return [line.rstrip() for line in result.stdout.splitlines() if line.strip()]


class OnScreenKeyboard(PageTest):
    def tap_the_screen(self):
        for kind in ("touchStart", "touchEnd"):
            points = [{"x": 500, "y": 280}] if kind == "touchStart" else []
            self.page.cdp("Input.dispatchTouchEvent", {"type": kind, "touchPoints": points})
        self.assertEqual(self.page.script("return document.activeElement.id;"), "touch-keys")

    def compose(self, *steps, replace=None):
        """What a keyboard with suggestions sends while a word is typed:
        the whole word so far at each step (over the range `replace` of the
        field's text, when it corrects an earlier word)."""
        for text in steps:
            params = {"text": text, "selectionStart": len(text), "selectionEnd": len(text)}
            if replace:
                params.update(replacementStart=replace[0], replacementEnd=replace[1])
            self.page.cdp("Input.imeSetComposition", params)

    def field_key(self, key, code, text=None):
        """A key of the field's own: Backspace edits, Enter (with its text)
        types a line break."""
        for kind in ("keyDown" if text else "rawKeyDown", "keyUp"):
            event = {"type": kind, "key": key, "code": key, "windowsVirtualKeyCode": code,
                     "nativeVirtualKeyCode": code}
            if text and kind == "keyDown":
                event["text"] = text
            self.page.cdp("Input.dispatchKeyEvent", event)

    def field(self):
        return self.page.script("return document.getElementById('touch-keys').value;")

    def test_composed_corrected_and_erased_words_type_each_letter_once(self):
        self.start_game()
        row = self.wait_input()
        self.tap_the_screen()
        self.compose("l", "lo", "loo", "look")
        self.page.cdp("Input.insertText", {"text": "look"})
        self.assert_row("> LOOK", row)
        self.field_key("Backspace", 8)
        self.assert_row("> LOO", row)
        # An autocorrect that changes the word's earlier letters.
        self.page.cdp("Input.insertText", {"text": " "})
        self.compose("t", "te", "teh")
        self.page.cdp("Input.insertText", {"text": "the"})
        self.assert_row("> LOO THE", row)
        # A suggestion taken for the word before.
        self.compose("look", replace=(0, 3))
        self.page.cdp("Input.insertText", {"text": "look"})
        self.assert_row("> LOOK THE", row)
        self.assertEqual(self.field(), "look the")
        # Erased back to the first word, then entered: the game takes LOOK.
        self.page.script("document.getElementById('touch-keys').setSelectionRange(8, 8);")
        for _ in range(4):
            self.field_key("Backspace", 8)
        self.assert_row("> LOOK", row)
        self.field_key("Enter", 13, "\r")
        self.assert_row("PRESS ANY KEY...", 3)
        self.assertEqual(self.page.screen().row(1), "SOUTH")
        self.assertEqual(self.field(), "")
        self.assert_no_console_errors()

    def insert(self, text):
        """Text the keyboard commits into the field (a key, a word, a paste)."""
        self.page.cdp("Input.insertText", {"text": text})

    def test_characters_the_game_does_not_take_then_backspace_leave_its_line_as_the_field_shows(self):
        self.start_game()
        row = self.wait_input()
        self.tap_the_screen()
        self.insert("look")
        self.assert_row("> LOOK", row)
        # Each typed after "look" and erased again: a Backspace after a
        # character the game ignores must erase nothing of its line.
        for ch in FIELD_CHARACTERS:
            self.insert(ch)
            self.field_key("Backspace", 8)
        self.assertEqual(self.field(), "look")
        self.field_key("Enter", 13, "\r")
        self.assertEqual(self.page.wait_row("PRESS ANY KEY...", 60), 3, self.page.screen().text())
        self.assertEqual(self.page.screen().row(1), "SOUTH")
        # Any key answers a key wait, one the game has no key for too; what
        # is typed before the next prompt is its line.
        self.insert("\U0001F600")
        self.insert("look")
        self.assertNotEqual(self.page.wait_row("> LOOK"), 0, self.page.screen().text())
        self.assertEqual(self.field(), "look")
        self.assert_no_console_errors()

    def test_autocorrect_with_punctuation_changes_only_the_letters(self):
        self.start_game()
        row = self.wait_input()
        self.tap_the_screen()
        self.compose("lok", "look")
        self.insert("look.")
        self.insert(" ")
        self.compose("arou")
        self.insert("around,")
        self.assertEqual(self.field(), "look. around,")
        # A suggestion taken for the first word, with other punctuation.
        self.compose("Look!", replace=(0, 5))
        self.insert("Look!")
        self.assertEqual(self.field(), "Look! around,")
        # Backspace over the comma: the game's line keeps its D.
        self.field_key("Backspace", 8)
        self.field_key("Enter", 13, "\r")
        self.assertEqual(self.page.wait_row("PRESS ANY KEY...", 30), 3, self.page.screen().text())
        self.assertEqual(self.page.screen().row(1), "SOUTH")
        self.assert_no_console_errors()

    def test_a_paste_of_1000_letters_reaches_the_game_whole_and_the_log_says_nothing_again(self):
        self.start_game()
        self.wait_input()
        self.tap_the_screen()
        letters = random.Random(17)
        paste = "".join(letters.choice(string.ascii_lowercase) for _ in range(1000))
        before = self.page.log_lines()
        self.insert(paste)
        # The echo wraps over 13 rows and scrolls the screen; read whole, it
        # is one run of letters. 1,000 key events at 30 a second.
        screen = self.page.wait_for(lambda s: longest_run_of_letters(s) == paste.upper(), 120)
        self.assertIsNotNone(screen, self.page.screen().text())
        self.assertEqual(self.field(), paste)
        self.field_key("Enter", 13, "\r")
        self.assertTrue(self.page.wait_for(lambda s: s.find(">") and len(longest_run_of_letters(s)) < 80, 30),
                        self.page.screen().text())
        # The same place again: the log gains its prompt and nothing else,
        # neither the echo's rows nor the screen a second time.
        self.assertTrue(poll(lambda: len(self.page.log_lines()) > len(before), 5))
        time.sleep(0.5)
        self.assertEqual([line.rstrip() for line in self.page.log_lines()[len(before):]], [">"])
        self.assert_no_console_errors()


# Every printable ASCII character, accented letters and an emoji.
FIELD_CHARACTERS = [chr(c) for c in range(32, 127)] + ["\u00e9", "\u00fc", "\U0001F600"]


def longest_run_of_letters(screen):
    """The longest run of capital letters on the screen, its rows read as
    one text (an echo runs on from row to row)."""
    text = "".join(screen.rows[n].ljust(80) for n in range(25))
    return max(re.findall(r"[A-Z]+", text), key=len, default="")


class LogAndTimeLeft(PageTest):
    def time_left_answers(self):
        return [line for line in self.page.log_lines() if re.fullmatch(r"\d+:\d\d left", line)]

    def test_nothing_arrives_while_the_game_waits_and_time_left_takes_no_game_key(self):
        self.start_game()
        row = self.wait_input()
        self.page.type("lo")
        self.assert_row("> LO", row)
        before = self.page.log_lines()
        time.sleep(1.5)
        self.assertEqual(self.page.log_lines(), before, "text arrived while the game waited")

        # A reader finds the control as a focusable button first in the page
        # and moves the focus there; its Enter and Space press the control
        # and never reach the game.
        nodes = self.page.cdp("Accessibility.getFullAXTree")["nodes"]
        buttons = [n for n in nodes if n.get("role", {}).get("value") == "button" and
                   n.get("name", {}).get("value") == "Time left"]
        self.assertEqual(len(buttons), 1)
        focusable = [p for p in buttons[0].get("properties", []) if p["name"] == "focusable"]
        self.assertEqual(focusable[0]["value"]["value"], True)
        self.assertEqual(self.page.script(
            "return [...document.querySelectorAll('button, [tabindex]')].filter(e => e.tabIndex >= 0)[0].id;"),
            "time-left")
        self.page.script("document.getElementById('time-left').focus();")
        self.page.keys(Keys.ENTER)
        self.assertTrue(poll(lambda: len(self.time_left_answers()) == 1, 5), self.page.log_lines()[-3:])
        minutes = int(self.time_left_answers()[0].split(":")[0])
        self.assertIn(minutes, (28, 29))
        self.page.keys(" ")
        self.assertTrue(poll(lambda: len(self.time_left_answers()) == 2, 5))
        time.sleep(0.3)
        self.assertEqual(self.page.screen().row(row), "> LO", "a key of the control reached the game")

        # Tab goes on to the game's screen, whose keys are the game's.
        self.page.keys(Keys.TAB)
        self.assertEqual(self.page.script("return document.activeElement.id;"), "screen")
        self.page.type("ok")
        self.assert_row("> LOOK", row)
        self.assert_no_console_errors()


class FramesByCall(PageTest):
    """A browser without Atomics.waitAsync (the page cannot wait on the
    frame handover) is handed every frame through a call into the page."""

    def test_frames_keys_and_the_clock_without_waiting_on_shared_memory(self):
        self.page.cdp("Page.addScriptToEvaluateOnNewDocument", {"source": "delete Atomics.waitAsync;"})
        self.page.driver.refresh()
        self.start_game()
        self.assertFalse(self.page.script("return typeof Atomics.waitAsync === 'function';"))
        first = clock_seconds(self.page.screen())
        self.command("look")
        self.assert_row("PRESS ANY KEY...", 3)
        self.page.keys(" ")
        screen = self.page.wait_for(lambda s: s.find(">") and clock_seconds(s) is not None)
        self.assertIsNotNone(screen)
        self.assertLess(clock_seconds(screen), first)
        self.assertEqual(screen.verdict, "same")
        self.assert_no_console_errors()


class HiddenPage(PageTest):
    def test_a_hidden_page_draws_nothing_and_shows_the_newest_frame_again(self):
        self.start_game()
        self.page.driver.minimize_window()
        self.assertTrue(poll(lambda: self.page.script("return document.visibilityState;") == "hidden", 5))
        time.sleep(0.3)
        hidden = self.page.canvas_rgba()
        time.sleep(1.0)
        self.assertEqual(self.page.canvas_rgba(), hidden, "the clock was drawn on a hidden page")
        held = clock_seconds(self.page.screen())
        self.page.driver.maximize_window()
        self.assertTrue(poll(lambda: self.page.script("return document.visibilityState;") == "visible", 5))
        later = self.page.wait_for(lambda s: (clock_seconds(s) or held) < held - 0.5, 5)
        self.assertIsNotNone(later, "the page did not catch up once shown")
        self.assertEqual(later.verdict, "same")


# Screen sizes in CSS pixels, from a small phone to a 4K screen; each is
# also tried turned the other way, at 1, 2 and 3 device pixels per CSS pixel.
SCREEN_SIZES = [(320, 480), (360, 740), (390, 844), (600, 960), (768, 1024), (1366, 768), (1920, 1080),
                (2560, 1440), (3840, 2160)]
PIXEL_RATIOS = (1, 2, 3)
FIT_PROBE = """
const c = document.getElementById('screen'), b = c.getBoundingClientRect(), v = visualViewport;
return {left: b.left, top: b.top, right: b.right, bottom: b.bottom, x: v.offsetLeft, y: v.offsetTop,
        width: v.width, height: v.height, ratio: devicePixelRatio, rendering: getComputedStyle(c).imageRendering};
"""
# The compass row of the first park screen, which reaches from column 1 to 80.
COMPASS_ROW = "*---------------------------------*   +   *------------------------------------*"


class ScreenFit(PageTest):
    def emulate(self, width, height, ratio, **more):
        self.page.cdp("Emulation.setDeviceMetricsOverride",
                      dict(width=width, height=height, deviceScaleFactor=ratio, mobile=True, **more))
        self.page.after_two_frames()
        return self.page.script(FIT_PROBE)

    def assert_inside(self, fit, label):
        """The canvas lies inside the visual viewport; returns the share of
        the limiting side it fills and its scale in device pixels."""
        edge = 0.01
        self.assertGreaterEqual(fit["left"], fit["x"] - edge, label)
        self.assertGreaterEqual(fit["top"], fit["y"] - edge, label)
        self.assertLessEqual(fit["right"], fit["x"] + fit["width"] + edge, label)
        self.assertLessEqual(fit["bottom"], fit["y"] + fit["height"] + edge, label)
        width, height = fit["right"] - fit["left"], fit["bottom"] - fit["top"]
        return max(width / fit["width"], height / fit["height"]), width * fit["ratio"] / 640

    def test_every_size_and_pixel_ratio_shows_all_80_columns_filling_the_screen(self):
        self.start_game()
        table = []
        # The size changes from each case to the next: the emulation's
        # pixel ratio alone tells the page nothing (no resize, no change of
        # its resolution query).
        for ratio in PIXEL_RATIOS:
            for size in SCREEN_SIZES:
                for width, height in (size, size[::-1]):
                    label = "%dx%d@%d" % (width, height, ratio)
                    fit = self.emulate(width, height, ratio)
                    self.assertEqual((fit["width"], fit["height"], fit["ratio"]), (width, height, ratio), label)
                    fill, scale = self.assert_inside(fit, label)
                    self.assertGreaterEqual(fill, 0.9, label)
                    # Never a smooth stretch: a whole number of device
                    # pixels per frame pixel, or nearest-neighbour.
                    whole = abs(scale - round(scale)) < 0.01
                    if scale > 1:
                        self.assertTrue(whole or fit["rendering"] == "pixelated", (label, scale, fit["rendering"]))
                    screen = self.page.screen()
                    self.assertEqual(screen.verdict, "same", label)
                    self.assertTrue(screen.find(COMPASS_ROW), (label, screen.text()))
                    table.append("%-11s fill %5.1f %%  scale %.3f%s" % (
                        label, 100 * fill, scale, " (whole)" if whole else " (" + fit["rendering"] + ")"))
        sys.stderr.write("\n" + "\n".join(table) + "\n")

    def test_the_screen_stays_above_an_on_screen_keyboard_and_grows_with_a_pinch(self):
        self.start_game()
        upright = self.emulate(390, 844, 3)
        # An on-screen keyboard shrinks the visual viewport and leaves the
        # layout alone. Headless Chromium has no such keyboard, so the page
        # is given the viewport one leaves: 390x400 at the top.
        keyboard = self.page.script("""
            const view = {width: 390, height: 400, offsetLeft: 0, offsetTop: 0, scale: 1,
                          addEventListener() {}};
            window.realViewport = Object.getOwnPropertyDescriptor(window, 'visualViewport');
            Object.defineProperty(window, 'visualViewport', {value: view, configurable: true});
            window.dispatchEvent(new Event('resize'));
            const b = document.getElementById('screen').getBoundingClientRect();
            return [b.top, b.bottom, b.right - b.left];""")
        self.assertGreaterEqual(keyboard[0], 0)
        self.assertLessEqual(keyboard[1], 400)
        self.assertGreater(keyboard[2], 0.9 * 390)
        self.page.script("Object.defineProperty(window, 'visualViewport', window.realViewport);"
                         "window.dispatchEvent(new Event('resize'));")
        self.assertEqual(self.page.script(FIT_PROBE), upright)
        # A pinch zoom magnifies the screen rather than shrinking it to fit.
        self.page.cdp("Emulation.setPageScaleFactor", {"pageScaleFactor": 2})
        self.page.after_two_frames()
        zoomed = self.page.script(FIT_PROBE)
        self.assertEqual(zoomed["right"] - zoomed["left"], upright["right"] - upright["left"])
        self.page.cdp("Emulation.setPageScaleFactor", {"pageScaleFactor": 1})


# The rules the page is held to by axe-core.
AXE_TAGS = ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa", "wcag22aa", "best-practice"]
# The text view's clock line.
CLOCK_LINE = re.compile(r"^(\d+):(\d\d) left$")


class TextViewTest(PageTest):
    """Plays through the waits the program tells the page of, whichever view
    shows: the keys go where the page has put the focus."""

    # The program's start to the introduction's wait: under a load of 17 on
    # two cores it took over 20 s.
    START_SECONDS = 45

    def open(self, query="", size=None, mobile=True):
        """The page opened anew, on a screen of `size` (width, height, ratio)."""
        if size:
            self.page.emulate(*size, mobile=mobile)
        self.page.driver.get(self.site.url + query)
        self.page.watch_waits()

    def waits(self):
        return self.page.waits()

    def then_wait(self, kind, action=None, seconds=20):
        """Does `action`, then waits for the program's next wait, which must
        be for `kind` ('key' or 'command')."""
        before = len(self.waits())
        if action:
            action()
        waits = poll(lambda: self.waits()[before:], seconds)
        self.assertTrue(waits, "no wait after the action; the log ends " + repr(self.page.log_lines()[-3:]))
        self.assertEqual(waits[0], kind, self.page.log_lines()[-3:])
        self.page.after_two_frames()

    def enter_command(self, text):
        self.page.type(text)
        self.page.keys(Keys.ENTER)

    def to_the_first_prompt(self):
        self.assertTrue(poll(lambda: self.waits(), self.START_SECONDS), "the introduction's key wait never came")
        self.assertEqual(self.waits()[0], "key")
        self.then_wait("key", lambda: self.page.keys(Keys.ENTER))
        self.then_wait("command", lambda: self.page.keys(Keys.ENTER))

    def clock_line(self):
        return self.page.script("const c = document.getElementById('clock'); return c.hidden ? null : c.textContent;")

    def live_regions(self):
        return self.page.script("return [...document.querySelectorAll("
                                "'[aria-live], [role=log], [role=status], [role=alert], [role=marquee], [role=timer]'"
                                ")].map(e => e.id);")


class TextView(TextViewTest):
    def test_a_phone_held_upright_plays_in_the_text_view_with_the_field_and_continue(self):
        self.open(size=(390, 844, 3))
        self.assertEqual(self.page.view(), "text")
        self.assertFalse(self.page.shown("screen"))
        # The introduction waits for a key: Continue shows instead of the
        # field, has the focus, and a tap on it answers.
        self.assertTrue(poll(lambda: self.waits(), self.START_SECONDS))
        self.assertTrue(self.page.shown("continue"))
        self.assertFalse(self.page.shown("touch-keys"))
        self.assertEqual(self.page.focused(), "continue")
        self.then_wait("key", lambda: self.page.tap("continue"))
        # Enter on it answers too; at the prompt the field takes the focus.
        self.then_wait("command", lambda: self.page.keys(Keys.ENTER))
        self.assertEqual(self.page.focused(), "touch-keys")
        self.assertTrue(self.page.shown("touch-keys"))
        self.assertFalse(self.page.shown("continue"))
        # A physical keyboard's keys in the field reach the game once.
        self.then_wait("key", lambda: self.enter_command("look"))
        self.assertEqual(self.page.focused(), "continue")
        self.then_wait("command", lambda: self.page.keys(" "))
        self.then_wait("command", lambda: self.enter_command("s"))

        # A reader hears what the plain stream writes for the same play, the
        # commands not given back; the eye sees each command after its prompt.
        log = [line.rstrip() for line in self.page.log_lines()]
        plain = plain_stream(["", "", "look", "", "s"])
        self.assertGreater(len(log), 10)
        self.assertEqual(log, plain[:len(log)])
        self.assertEqual(log[-1], ">")
        self.assertFalse([line for line in log if line.startswith("> ")], log)
        shown = self.page.log_text()
        self.assertEqual([line for line in shown if line.startswith(">")], ["> LOOK", "> S", ">"])
        # The newest text is in sight, above the bar.
        self.assertTrue(self.page.script("""
            const last = document.querySelector('#log > div:last-child > p:last-child').getBoundingClientRect();
            const bar = document.getElementById('bar').getBoundingClientRect();
            return last.bottom <= bar.top + 1 && last.top >= 0;"""))
        # The game ran without a frame drawn: the canvas is as black as it
        # was made.
        self.assertFalse(self.page.script("""
            const c = document.getElementById('screen'), d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
            for (let i = 0; i < d.length; i += 4) if (d[i] || d[i + 1] || d[i + 2]) return true;
            return false;"""), "the text view had frames drawn")
        # An on-screen keyboard that leaves the page as laid out (390x400 of
        # it shows, as in the screen view's test) has the bar above it.
        bar = self.page.script("""
            const view = {width: 390, height: 400, offsetLeft: 0, offsetTop: 0, scale: 1, addEventListener() {}};
            Object.defineProperty(window, 'visualViewport', {value: view, configurable: true});
            window.dispatchEvent(new Event('resize'));
            const b = document.getElementById('bar').getBoundingClientRect();
            const f = document.getElementById('touch-keys').getBoundingClientRect();
            return [b.bottom, f.top];""")
        self.assertLessEqual(bar[0], 400.5)
        self.assertGreater(bar[1], 0)
        self.assert_no_console_errors()

    def test_the_clock_line_once_a_second_never_announced_and_held_while_hidden(self):
        self.open("?view=text")
        self.to_the_first_prompt()
        first = poll(self.clock_line, 3)
        self.assertTrue(first and CLOCK_LINE.match(first), first)
        self.assertIn(int(first.split(":")[0]), (28, 29, 30))
        # No live region holds it, and the log never gets it.
        self.assertEqual(self.live_regions(), ["log", "status"])
        self.assertEqual(self.page.script(
            "return document.getElementById('clock').closest('[aria-live], [role]');"), None)
        # Over 3.5 s it changes three or four times, each a second less.
        self.page.script("""
            window.clockChanges = [];
            new MutationObserver(() => clockChanges.push(document.getElementById('clock').textContent))
              .observe(document.getElementById('clock'), {childList: true, characterData: true, subtree: true});""")
        time.sleep(3.5)
        changes = self.page.script("return clockChanges;")
        self.assertIn(len(changes), (3, 4), changes)
        seconds = [int(m) * 60 + int(s) for m, s in (CLOCK_LINE.match(c).groups() for c in changes)]
        self.assertEqual([a - b for a, b in zip(seconds, seconds[1:])], [1] * (len(seconds) - 1), changes)
        self.assertFalse([line for line in self.page.log_lines() if CLOCK_LINE.match(line)])

        # Not sent to a hidden page; back at once when it shows again.
        self.page.driver.minimize_window()
        self.assertTrue(poll(lambda: self.page.script("return document.visibilityState;") == "hidden", 5))
        time.sleep(0.5)
        self.page.script("clockChanges.length = 0;")
        time.sleep(2)
        self.assertEqual(self.page.script("return clockChanges;"), [])
        self.page.driver.maximize_window()
        self.assertTrue(poll(lambda: self.page.script("return clockChanges.length > 0;"), 2))

        # The Time left control answers in the log, in this view too.
        self.page.script("document.getElementById('time-left').focus();")
        self.page.keys(Keys.ENTER)
        self.assertTrue(poll(lambda: [l for l in self.page.log_lines() if re.fullmatch(r"\d+:\d\d left", l)], 5))
        # A key wait has no clock line.
        self.page.script("document.getElementById('touch-keys').focus();")
        self.then_wait("key", lambda: self.enter_command("help"))
        self.assertIsNone(self.clock_line())
        self.assert_no_console_errors()

    def test_switching_views_mid_command_keeps_the_line_and_adds_nothing_to_the_log(self):
        self.start_game()
        row = self.wait_input()
        self.page.type("lo")
        self.assert_row("> LO", row)
        before = self.page.log_nodes()
        self.page.script("""
            window.logChanges = 0;
            new MutationObserver((m) => { logChanges += m.length; })
              .observe(document.getElementById('log'), {childList: true, characterData: true, subtree: true});""")

        # The mouse on the switch: the text view, the line in its field.
        self.page.driver.find_element(By.ID, "view-switch").click()
        self.assertEqual(self.page.view(), "text")
        self.assertEqual(self.page.focused(), "touch-keys")
        self.assertEqual(self.page.script("return document.getElementById('touch-keys').value.toUpperCase();"), "LO")
        self.page.type("okx")
        self.page.keys(Keys.BACKSPACE)
        # The keyboard on the switch: the screen again, the newest frame on
        # it showing the line typed in the other view.
        self.page.script("document.getElementById('view-switch').focus();")
        self.page.keys(Keys.ENTER)
        self.assertEqual(self.page.view(), "screen")
        self.assertEqual(self.page.focused(), "screen")
        self.assert_row("> LOOK", row)
        self.assertEqual(self.page.screen().verdict, "same")
        # One live region all along, and nothing added to it or remade in it.
        self.assertEqual(self.live_regions(), ["log", "status"])
        self.assertEqual(self.page.log_nodes(), before)
        self.assertEqual(self.page.script("return logChanges;"), 0)
        self.page.keys(Keys.ENTER)
        self.assert_row("PRESS ANY KEY...", 3)
        self.assertEqual(self.page.screen().row(1), "SOUTH")
        self.assert_no_console_errors()

    def test_the_view_follows_the_screen_a_link_and_the_players_last_choice(self):
        # (screen, query) -> the view it opens in
        cases = [((390, 844, 3), "", "text"), ((320, 480, 2), "", "text"), ((844, 390, 3), "", "screen"),
                 ((768, 1024, 2), "", "screen"), ((1366, 768, 1), "", "screen"),
                 ((390, 844, 3), "?view=screen", "screen"), ((1366, 768, 1), "?view=text", "text")]
        for size, query, expected in cases:
            self.open(query, size)
            self.assertEqual(self.page.view(), expected, (size, query))
            self.assertEqual(self.page.shown("screen"), expected == "screen", (size, query))
            self.assertTrue(self.page.shown("view-switch"), (size, query))
        # The player's choice is remembered, whatever the screen; a link's
        # is not.
        self.open("", (390, 844, 3))
        self.assertTrue(poll(self.waits, self.START_SECONDS))
        self.page.tap("view-switch")
        self.assertEqual(self.page.view(), "screen")
        self.open("", (390, 844, 3))
        self.assertEqual(self.page.view(), "screen")
        self.open("?view=text", (390, 844, 3))
        self.assertEqual(self.page.view(), "text")
        self.open("", (390, 844, 3))
        self.assertEqual(self.page.view(), "screen")
        self.assertTrue(poll(self.waits, self.START_SECONDS))
        self.page.tap("view-switch")
        self.assertEqual(self.page.view(), "text")
        self.open("", (1366, 768, 1))
        self.assertEqual(self.page.view(), "text")
        # In the text view Tab goes from the Time left control to the switch.
        self.page.script("document.getElementById('time-left').focus();")
        self.page.keys(Keys.TAB)
        self.assertEqual(self.page.focused(), "view-switch")

    def test_the_text_reflows_at_320_px_and_at_200_and_400_percent_zoom_in_the_browsers_font_size(self):
        self.open("?view=text", (1280, 800, 1), mobile=False)
        self.to_the_first_prompt()
        # A long word: the player's own command, shown after its prompt.
        word = "X" * 100
        self.page.cdp("Input.insertText", {"text": word})
        self.then_wait("command", lambda: self.page.keys(Keys.ENTER), 30)
        self.assertIn("> " + word, self.page.log_text())
        self.assertEqual(self.page.script(
            "return getComputedStyle(document.querySelector('#log p')).fontSize;"), "16px")
        # A phone, and a 1280x800 window zoomed to 200 % and 400 %.
        for width, height, ratio, mobile in ((320, 568, 2, True), (640, 400, 2, False), (320, 200, 4, False)):
            label = "%dx%d@%d" % (width, height, ratio)
            self.page.emulate(width, height, ratio, mobile)
            fit = self.page.script("""
                const page = document.documentElement, field = document.getElementById('touch-keys');
                const widest = Math.max(...[...document.querySelectorAll('#log p, #bar, #bar *')]
                    .map(e => e.getBoundingClientRect().right));
                return [page.scrollWidth, page.clientWidth, widest, field.getBoundingClientRect().width];""")
            self.assertLessEqual(fit[0], fit[1], label)
            self.assertLessEqual(fit[2], fit[1] + 0.5, label)
            self.assertGreater(fit[3], 100, label)
        # A player's own default size is the text's size.
        bigger = Page(self.site.url + "?view=text", font_size=24)
        try:
            self.assertEqual(bigger.script("return getComputedStyle(document.getElementById('log')).fontSize;"),
                             "24px")
        finally:
            bigger.close()
        self.assert_no_console_errors()


class AccessibilityEngine(TextViewTest):
    def test_axe_finds_no_violation_in_either_view_at_desktop_and_phone_sizes(self):
        found = []
        for size in ((1366, 768, 1), (390, 844, 3)):
            for view in ("screen", "text"):
                self.open("?view=" + view, size)
                self.to_the_first_prompt()
                self.then_wait("key", lambda: self.enter_command("look"))
                label = "%dx%d %s view" % (size[0], size[1], view)
                found += ["%s, key wait: %s" % (label, v) for v in self.page.axe_violations(AXE_TAGS)]
                self.then_wait("command", lambda: self.page.keys(Keys.ENTER))
                if view == "text":
                    self.assertTrue(poll(self.clock_line, 3))
                found += ["%s, prompt: %s" % (label, v) for v in self.page.axe_violations(AXE_TAGS)]
        self.assertEqual(found, [], "\n".join(found))


class ErrorDialogOnThePage(PageTest):
    folder = "test-site"
    query = "?arg=error_dialog"

    def box(self):
        """(caption, text, button labels) while the dialog is open, else None."""
        return self.page.script("""
            const box = document.getElementById('box');
            if (!box.open) return null;
            return [document.getElementById('box-caption').textContent,
                    document.getElementById('box-text').textContent,
                    [...box.querySelectorAll('button')].map(b => b.textContent)];""")

    def wait_box(self, seconds=10):
        return poll(self.box, seconds, step=0.05)

    def answer_both(self, yes, no):
        first = self.wait_box()
        self.assertEqual(first, ["Unhandled Error #5", "Line: 120 (in main module)\nIllegal function call\nContinue?",
                                 ["Yes", "No"]])
        time.sleep(0.5)
        self.assertFalse(self.page.printed("CONTINUED"), "the program went on before the answer")
        yes()
        self.assertTrue(self.page.wait_printed("CONTINUED"))
        second = self.wait_box()
        self.assertIsNotNone(second)
        self.assertTrue(second[0].startswith("Unhandled Error #"), second)
        no()
        self.assertEqual(self.page.wait_ended(), "The game has ended.")
        self.assertTrue(self.page.printed("EXIT code=0"))
        self.assertFalse(self.page.printed("CONTINUED_AGAIN"))
        self.assertIsNone(self.box())
        self.assert_no_console_errors()

    def test_yes_then_no_by_the_mouse(self):
        def click(label):
            return lambda: self.page.driver.find_element(
                By.XPATH, "//dialog[@id='box']//button[text()='%s']" % label).click()
        self.answer_both(click("Yes"), click("No"))

    def test_yes_then_no_by_the_keys(self):
        self.answer_both(lambda: self.page.keys("y"), lambda: self.page.keys(Keys.ESCAPE))


SHIFT, CTRL, ALT = 100304, 100306, 100308
# The desktop's table (tests/e2e/keyboard_e2e_test.cpp): the key events and
# the key buffer pairs ("character scan INKEY$-length") each key gives,
# pressed as xdotool presses it there (a modifier let go before the key).
DESKTOP_KEYS = [
    ((), "a", [97, -97], ["97 30 1"]),
    ((Keys.SHIFT,), "b", [SHIFT, 66, -SHIFT, -98], ["66 48 1"]),
    ((), Keys.BACKSPACE, [8, -8], ["8 14 1"]),
    ((), Keys.ENTER, [13, -13], ["13 28 1"]),
    ((), Keys.TAB, [9, -9], ["9 15 1"]),
    ((), Keys.ESCAPE, [27, -27], ["27 1 1"]),
    ((), Keys.UP, [0x4800, -0x4800], ["0 72 2"]),
    ((), Keys.DOWN, [0x5000, -0x5000], ["0 80 2"]),
    ((), Keys.LEFT, [0x4B00, -0x4B00], ["0 75 2"]),
    ((), Keys.RIGHT, [0x4D00, -0x4D00], ["0 77 2"]),
    ((), Keys.HOME, [0x4700, -0x4700], ["0 71 2"]),
    ((), Keys.PAGE_DOWN, [0x5100, -0x5100], ["0 81 2"]),
    ((), Keys.DELETE, [0x5300, -0x5300], ["0 83 2"]),
    ((), Keys.F1, [0x3B00, -0x3B00], ["0 59 2"]),
    ((), Keys.F10, [0x4400, -0x4400], ["0 68 2"]),
    ((), Keys.F11, [0x8500, -0x8500], ["0 133 2"]),
    ((), Keys.F12, [0x8600, -0x8600], ["0 134 2"]),
    ((Keys.SHIFT,), Keys.F1, [SHIFT, 0x3B00, -SHIFT, -0x3B00], ["0 84 2"]),
    ((Keys.CONTROL,), Keys.F2, [CTRL, 0x3C00, -CTRL, -0x3C00], ["0 95 2"]),
    ((Keys.CONTROL,), Keys.LEFT, [CTRL, 0x4B00, -CTRL, -0x4B00], ["0 115 2"]),
    ((Keys.CONTROL,), "a", [CTRL, 97, -CTRL, -97], ["1 30 1"]),
    ((Keys.CONTROL,), "z", [CTRL, 122, -CTRL, -122], ["26 44 1"]),
    ((Keys.ALT,), "x", [ALT, 120, -ALT, -120], ["0 45 2"]),
    ((Keys.SHIFT,), None, [SHIFT, -SHIFT], []),
    ((Keys.CONTROL,), None, [CTRL, -CTRL], []),
]
ECHOED = re.compile(r"\b(KEY -?\d+|PAIR \d+ \d+ \d+)\b")


class KeyboardOnThePage(PageTest):
    """The desktop's keyboard scenario on the page: every key must give the
    key events and buffer pairs it gives in the window."""
    folder = "test-site"
    query = "?arg=keyboard_echo"

    def echoed(self, kind):
        found = []
        for _, message in self.page.console_lines():
            found += [m.split(" ", 1)[1] for m in ECHOED.findall(message) if m.startswith(kind)]
        return found

    def press(self, modifiers, key):
        actions = ActionChains(self.page.driver)
        for modifier in modifiers:
            actions.key_down(modifier)
        if key is not None:
            actions.key_down(key)
        for modifier in modifiers:
            actions.key_up(modifier)
        if key is not None:
            actions.key_up(key)
        actions.perform()

    def test_keys_give_the_desktops_events_and_buffer_pairs(self):
        self.assertTrue(self.page.wait_printed("READY"))
        for modifiers, key, events, pairs in DESKTOP_KEYS:
            name = "+".join(repr(k) for k in modifiers + (key,))
            events_before, pairs_before = len(self.echoed("KEY")), len(self.echoed("PAIR"))
            self.press(modifiers, key)
            until = time.monotonic() + 5
            while time.monotonic() < until and (len(self.echoed("KEY")) < events_before + len(events) or
                                                len(self.echoed("PAIR")) < pairs_before + len(pairs)):
                time.sleep(0.02)
            time.sleep(0.1)  # anything extra would show up by now too
            self.assertEqual([int(v) for v in self.echoed("KEY")[events_before:]], events, name)
            self.assertEqual(self.echoed("PAIR")[pairs_before:], pairs, name)
        self.assert_no_console_errors()


class SiteOnAPlainHost(PageTest):
    """A static host that sends no isolation headers: the site's service
    worker adds them, and the game still starts."""

    @classmethod
    def setUpClass(cls):
        cls.site = Site("site", isolated=False)

    def test_the_game_starts_through_the_service_worker(self):
        self.assert_row("Press any key to Continue...", 15, 30)
        self.assertTrue(self.page.script("return window.crossOriginIsolated;"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
