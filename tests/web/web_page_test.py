#!/usr/bin/python3
"""The game's web page in headless Chromium: real key events into the page,
the screen read back from the canvas through the font and compared with
what frame production draws for the same cells, the message-box dialog,
and the ways the program ends.

Needs the browser build (make web) and gf_canvas_check; see web_browser.py.
"""
import os
import re
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402

import web_browser  # noqa: E402
from web_browser import Page, Site, poll  # noqa: E402

CLOCK = re.compile(r"^\s*(-?\d+):(\d\d)\.(\d\d\d)$")


def clock_seconds(screen):
    """The countdown at the top of the game's screens, in seconds."""
    match = CLOCK.match(screen.row(2))
    if not match:
        return None
    minutes, seconds, millis = (int(g) for g in match.groups())
    return minutes * 60 + seconds + millis / 1000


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
        screen = self.page.screen()
        self.assertEqual(screen.verdict, "same", "canvas and frame production differ")
        self.assertIn("/Sleuthmoor", screen.text())
        first = clock_seconds(screen)
        self.assertIsNotNone(first, screen.row(2))
        self.assertGreater(first, 29 * 60)
        time.sleep(1.5)
        later = clock_seconds(self.page.screen())
        self.assertTrue(first - 2.5 < later < first - 0.5, (first, later))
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

    def test_walk_to_the_hatch_then_the_ending_and_ends_prompt(self):
        self.start_game()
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
        again = self.page.driver.find_element(By.ID, "again")
        self.assertTrue(again.is_displayed())
        self.assert_no_console_errors()
        again.click()
        self.assert_row("Press any key to Continue...", 15, 20)

    def test_a_tap_brings_up_the_on_screen_keyboard_which_types(self):
        self.start_game()
        # A finger on the middle of the canvas.
        for kind in ("touchStart", "touchEnd"):
            points = [{"x": 500, "y": 280}] if kind == "touchStart" else []
            self.page.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": kind, "touchPoints": points})
        self.assertEqual(self.page.script("return document.activeElement.id;"), "touch-keys")
        # What an on-screen keyboard sends: text input, no key codes.
        self.page.driver.execute_cdp_cmd("Input.insertText", {"text": "look"})
        self.assertNotEqual(self.page.wait_row("> LOOK"), 0, self.page.screen().text())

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
