"""The web page's figures: see scripts/measure-web."""
import collections
import gzip
import os
import re
import statistics
import sys
import tempfile
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))

import web_browser  # noqa: E402
from web_browser import Page, Site  # noqa: E402

# What the page loads on a host with the isolation headers; sw.js too on one
# without.
LOADED = ["index.html", "page.css", "page.js", "page_field.js", "greyfallow.js", "greyfallow.wasm", "greyfallow.worker.js", "sw.js"]


def compressed_size():
    site = os.path.join(web_browser.WEB_BUILD, "site")
    total_raw = total_gz = 0
    for name in LOADED:
        with open(os.path.join(site, name), "rb") as f:
            data = f.read()
        packed = len(gzip.compress(data, 9))
        total_raw += len(data)
        total_gz += packed
        print(f"  {name:22} {len(data):9,d} bytes, gzip -9 {packed:9,d}")
    print(f"compressed size of everything the page loads: {total_gz:,d} bytes "
          f"({total_gz / 1048576:.2f} MB; {total_raw:,d} uncompressed)")


def first_frame_ms(page, url, mark_name="greyfallow-first-frame"):
    """Navigation to the page's first frame on the canvas (or, for the text
    view, its first text)."""
    page.driver.get(url)
    until = time.monotonic() + 20
    while time.monotonic() < until:
        mark = page.script("const m = performance.getEntriesByName(arguments[0]);"
                           "return m.length ? m[0].startTime : null;", mark_name)
        if mark is not None:
            return mark
        time.sleep(0.02)
    raise RuntimeError("no first frame")


def descendants(pid):
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    fields = f.read().rsplit(")", 1)[1].split()
                children.setdefault(int(fields[1]), []).append(int(entry))
            except OSError:
                pass
    found, todo = [], [pid]
    while todo:
        p = todo.pop()
        for c in children.get(p, []):
            found.append(c)
            todo.append(c)
    return found


def cpu_ticks(pids):
    total = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])
        except OSError:
            pass
    return total


def ticks_over(page, seconds, count):
    """What count(pids) of the page's processes grew by over the seconds, and
    the clock ticks that passed meanwhile."""
    pids = descendants(page.driver.service.process.pid)
    before, start = count(pids), time.monotonic()
    time.sleep(seconds)
    used, elapsed = count(pids) - before, time.monotonic() - start
    return used, os.sysconf("SC_CLK_TCK") * elapsed


def page_cpu_percent(page, seconds=10):
    used, ticks = ticks_over(page, seconds, cpu_ticks)
    return 100.0 * used / ticks


RUNS = 5


def cpu_median(page, what, seconds=6):
    runs = [page_cpu_percent(page, seconds) for _ in range(RUNS)]
    print(f"CPU {what}, {RUNS} runs of {seconds} s: median {statistics.median(runs):.1f} % of a core "
          f"({', '.join(f'{r:.1f}' for r in runs)})")
    return statistics.median(runs)


def show_view(page, view):
    """Switches the page to `view` ('screen' or 'text') with its switch."""
    page.script("if (document.documentElement.classList.contains('text-view') !== (arguments[0] === 'text'))"
                "  document.getElementById('view-switch').click();", view)


def cpu_of_both_views(page, seconds=6):
    """The CPU at the command input in each view, the two measured in turn
    so that a busy machine weighs on both alike."""
    runs = {"screen": [], "text": []}
    for _ in range(RUNS):
        for view in runs:
            show_view(page, view)
            time.sleep(1)
            runs[view].append(page_cpu_percent(page, seconds))
    for view, figures in runs.items():
        print(f"CPU at the command input, {view} view, {RUNS} runs of {seconds} s (alternating with the other "
              f"view): median {statistics.median(figures):.1f} % of a core ({', '.join(f'{r:.1f}' for r in figures)})")


def load_average():
    return "load average %.2f %.2f %.2f" % os.getloadavg()


def process_kind(pid):
    """Chromium's process type (renderer, gpu-process, utility) or browser."""
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            line = f.read().replace(b"\0", b" ").decode(errors="replace")
    except OSError:
        return "?"
    match = re.search(r"--type=(\S+)", line)
    return match.group(1) if match else "browser"


def thread_ticks(pids):
    """CPU ticks per (process kind, thread name); the page's program runs on
    the renderer's workers, which Chromium names DedicatedWorker."""
    ticks = collections.Counter()
    for pid in pids:
        kind = process_kind(pid)
        try:
            tids = os.listdir(f"/proc/{pid}/task")
        except OSError:
            continue
        for tid in tids:
            try:
                with open(f"/proc/{pid}/task/{tid}/stat") as f:
                    stat = f.read()
            except OSError:
                continue
            name = stat[stat.index("(") + 1:stat.rindex(")")]
            fields = stat.rsplit(")", 1)[1].split()
            ticks[(kind, name)] += int(fields[11]) + int(fields[12])
    return ticks


def where_the_cpu_goes(page, seconds=15):
    used, ticks = ticks_over(page, seconds, thread_ticks)
    print(f"  by thread over {seconds} s (total {100.0 * sum(used.values()) / ticks:.1f} %):")
    for (kind, name), share in used.most_common(8):
        print(f"    {kind:12} {name:18} {100.0 * share / ticks:5.1f} %")


# The browser's own share at the prompt: a page with no program that puts a
# 640x16 band into a 640x400 canvas 30 times a second, fitted to the window
# as the game's canvas is.
REFERENCE_PAGE = """<!doctype html><html><body style="margin:0;background:#000;overflow:hidden">
<canvas width="640" height="400" style="image-rendering:pixelated"></canvas>
<script>
const canvas = document.querySelector('canvas');
const scale = Math.min(innerWidth / 640, innerHeight / 400);
canvas.style.width = 640 * scale + 'px';
canvas.style.height = 400 * scale + 'px';
const context = canvas.getContext('2d', {alpha: false});
const image = context.createImageData(640, 400);
const words = new Uint32Array(image.data.buffer);
let n = 0;
setInterval(() => {
  ++n;
  for (let i = 640 * 16; i < 640 * 32; ++i) words[i] = 0xff000000 | (n * 7919 + i) & 0xffffff;
  context.putImageData(image, 0, 0, 0, 16, 640, 16);
}, 33);
</script></body></html>
"""


def browser_reference(page):
    with tempfile.TemporaryDirectory() as folder:
        os.mkdir(os.path.join(folder, "reference"))
        with open(os.path.join(folder, "reference", "index.html"), "w") as f:
            f.write(REFERENCE_PAGE)
        site = Site("reference", build=folder)
        try:
            page.driver.get(site.url)
            time.sleep(2)
            cpu_median(page, "of a page without the program that changes a canvas band 30 times a second")
            where_the_cpu_goes(page)
        finally:
            site.close()


# Records, for the next key press after each reset, when it came and when
# the first picture that shows a glyph in the echo cell was put on the
# canvas (whichever way the frame reached the page).
ECHO_PROBE = """
const [col, row] = arguments;
const context = document.getElementById('screen').getContext('2d');
window.echoProbe = {down: null, echoed: null};
window.addEventListener('keydown', (e) => {
  if (echoProbe.down === null) echoProbe.down = e.timeStamp;
}, true);
const put = context.putImageData.bind(context);
context.putImageData = function (...args) {
  put(...args);
  if (echoProbe.down === null || echoProbe.echoed !== null) return;
  const cell = context.getImageData((col - 1) * 8, (row - 1) * 16, 8, 16).data;
  for (let i = 4; i < cell.length; i += 4)
    if (cell[i] !== cell[0] || cell[i + 1] !== cell[1] || cell[i + 2] !== cell[2]) {
      echoProbe.echoed = performance.now();
      return;
    }
};
"""


def echo_latencies(page, count=20):
    input_row = page.wait_row(">", 10)
    if not input_row:
        raise RuntimeError("no command input")
    page.script(ECHO_PROBE, 3, input_row)
    results = []
    for i in range(count):
        page.script("window.echoProbe = {down: null, echoed: null};")
        page.keys("x")
        until = time.monotonic() + 5
        while time.monotonic() < until:
            probe = page.script("return window.echoProbe;")
            if probe["echoed"] is not None:
                results.append(probe["echoed"] - probe["down"])
                break
            time.sleep(0.01)
        page.keys("\ue003")  # Backspace
        # Presses spread over the program's and the frames' cadences.
        time.sleep(0.3 + 0.037 * (i % 7))
    return results


def main():
    print("machine: " + load_average())
    compressed_size()
    site = Site("site")
    page = Page(site.url)
    try:
        times = [first_frame_ms(page, site.url + "?view=screen") for _ in range(10)]
        print("navigation -> first frame on the canvas (screen view), ms: " + ", ".join(f"{t:.0f}" for t in times))
        print(f"  median of 10: {statistics.median(times):.0f} ms")
        times = [first_frame_ms(page, site.url + "?view=text", "greyfallow-first-text") for _ in range(10)]
        print("navigation -> first text (text view), ms: " + ", ".join(f"{t:.0f}" for t in times))
        print(f"  median of 10: {statistics.median(times):.0f} ms")

        page.driver.get(site.url + "?view=screen")
        if not page.wait_row("Press any key to Continue...", 20):
            raise RuntimeError("no introduction")
        time.sleep(2)
        cpu_median(page, "of the page's processes at the introduction's key wait")
        page.keys(" ")
        time.sleep(1)
        page.keys(" ")
        time.sleep(2)
        cpu_median(page, "at the command input (the clock redrawn 30 times a second)")
        where_the_cpu_goes(page)
        cpu_of_both_views(page)
        show_view(page, "text")
        time.sleep(1)
        print("text view:")
        where_the_cpu_goes(page)
        show_view(page, "screen")
        time.sleep(1)
        page.driver.minimize_window()
        time.sleep(1)
        if page.script("return document.visibilityState;") != "hidden":
            raise RuntimeError("the minimised page is not hidden")
        cpu_median(page, "at the command input with the page hidden (window minimised)")
        where_the_cpu_goes(page)
        page.driver.set_window_rect(width=1000, height=700)
        time.sleep(1)
        if page.script("return document.visibilityState;") != "visible":
            raise RuntimeError("the page did not show again")

        latencies = echo_latencies(page)
        latencies.sort()
        print(f"key press -> echo drawn on the canvas, {len(latencies)} presses: "
              f"median {statistics.median(latencies):.0f} ms, min {latencies[0]:.0f}, max {latencies[-1]:.0f}")

        # The browser's own share of the CPU figures: the same processes
        # with an empty page.
        browser_reference(page)
        page.driver.get("about:blank")
        time.sleep(2)
        cpu_median(page, "of the same browser showing about:blank")
        print("machine: " + load_average())
    finally:
        page.close()
        site.close()


if __name__ == "__main__":
    main()
