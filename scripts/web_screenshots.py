"""Screenshots of the web page on a phone: see scripts/web-screenshots."""
import os
import sys
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))

from selenium.webdriver.common.keys import Keys  # noqa: E402

from web_browser import Page, Site, poll  # noqa: E402

PHONE = (390, 844, 3)


def next_wait(page, kind, action):
    """Does `action`, then waits for the program's next wait, of `kind`."""
    before = len(page.waits())
    action()
    waits = poll(lambda: page.waits()[before:], 20)
    if not waits or waits[0] != kind:
        raise RuntimeError("expected a %s wait, got %r" % (kind, waits))


def play(page):
    """The introduction, LOOK and its reply, then a move south."""
    if not poll(page.waits, 60):
        raise RuntimeError("no introduction")
    next_wait(page, "key", lambda: page.keys(Keys.ENTER))
    next_wait(page, "command", lambda: page.keys(Keys.ENTER))
    next_wait(page, "key", lambda: (page.type("look"), page.keys(Keys.ENTER)))
    next_wait(page, "command", lambda: page.keys(Keys.ENTER))
    next_wait(page, "command", lambda: (page.type("s"), page.keys(Keys.ENTER)))


def main(folder):
    os.makedirs(folder, exist_ok=True)
    site = Site("site")
    try:
        for view in ("screen", "text"):
            page = Page("about:blank")
            try:
                page.emulate(*PHONE)
                page.driver.get(site.url + "?view=" + view)
                page.watch_waits()
                play(page)
                # The clock line's first second, the last frame's copy.
                time.sleep(1.5)
                path = os.path.join(folder, "web-phone-%s-view.png" % view)
                with open(path, "wb") as f:
                    f.write(page.driver.get_screenshot_as_png())
                print(path)
            finally:
                page.close()
    finally:
        site.close()


if __name__ == "__main__":
    main(sys.argv[1])
