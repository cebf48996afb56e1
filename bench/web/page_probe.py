"""Figures of the real page in headless Chromium, for the web benchmark: the time from
navigation to the title on the canvas, the page's main-thread CPU while the title waits, and its
renderer time in a match against the floor page's (floor.html: a new 320 x 200 picture on a
canvas of that size every 56 ms), each the median of three runs taken in turn.
Prints "time_to_title_ms N", "title_cpu_fraction F", "match_cpu_fraction F" and
"floor_cpu_fraction F". Needs GARVOK_SITE and GARVOK_REPLAY."""

import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tests", "web"))
from page_session import Browser, Server, native_screen  # noqa: E402

WAIT_SECONDS = 5.0
MATCH_SECONDS = 5.0
RUNS = 3
FLOOR = os.path.dirname(os.path.abspath(__file__))


def busy_fraction(browser, seconds):
    """The share of the renderer's main thread spent in tasks over the next `seconds`."""
    def task_seconds():
        metrics = browser.send("Performance.getMetrics")["metrics"]
        values = {m["name"]: m["value"] for m in metrics}
        return values["TaskDuration"], values["Timestamp"]
    busy_before, at_before = task_seconds()
    time.sleep(seconds)
    busy_after, at_after = task_seconds()
    return (busy_after - busy_before) / (at_after - at_before)


def match_fraction(browser, server):
    browser.navigate(server.origin + "/")
    browser.wait_for(lambda: browser.evaluate(
        "typeof garvokBrowser !== 'undefined' && garvokBrowser.status().framesDrawn > 0"),
        what="the title")
    browser.press("space")
    browser.wait_for(lambda: browser.status()["soundsQueued"] > 20, what="the match")
    return busy_fraction(browser, MATCH_SECONDS)


def floor_fraction(browser, server):
    browser.navigate(server.origin + "/floor.html")
    browser.wait_for(lambda: browser.evaluate("window.floorFrames > 20"), what="the floor")
    return busy_fraction(browser, MATCH_SECONDS)


def median(values):
    return sorted(values)[len(values) // 2]


def main():
    with tempfile.TemporaryDirectory(prefix="garvok-probe-") as scratch:
        title = native_screen(os.environ["GARVOK_REPLAY"],
                              ["at 2000 screen SCREEN", "at 2100 key esc"], scratch)
        server = Server(os.environ["GARVOK_SITE"])
        floor = Server(FLOOR)
        browser = Browser()
        try:
            browser.open_page()
            browser.send("Performance.enable")
            browser.navigate(server.origin + "/")
            browser.wait_for(
                lambda: browser.evaluate("typeof garvokBrowser !== 'undefined'")
                and browser.screen_pixels() == title, what="the title")
            # performance.now() counts from the navigation's start.
            print(f"time_to_title_ms {browser.status()['lastDrawAt']:.1f}")

            print(f"title_cpu_fraction {busy_fraction(browser, WAIT_SECONDS):.5f}")

            # A match against the floor, at one page size for both.
            browser.send("Emulation.setDeviceMetricsOverride",
                         {"width": 1280, "height": 800, "deviceScaleFactor": 1, "mobile": False})
            matches, floors = [], []
            for _ in range(RUNS):
                floors.append(floor_fraction(browser, floor))
                matches.append(match_fraction(browser, server))
            print(f"match_cpu_fraction {median(matches):.5f}")
            print(f"floor_cpu_fraction {median(floors):.5f}")
        finally:
            browser.close()
            floor.stop()
            server.stop()


if __name__ == "__main__":
    main()
