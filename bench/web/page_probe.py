"""Figures of the real page in headless Chromium, for the web benchmark: the time from
navigation to the title on the canvas, and the page's main-thread CPU while the title waits.
Prints "time_to_title_ms N" and "title_cpu_fraction F". Needs GARVOK_SITE and GARVOK_REPLAY."""

import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tests", "web"))
from page_session import Browser, Server, native_screen  # noqa: E402

WAIT_SECONDS = 5.0


def main():
    with tempfile.TemporaryDirectory(prefix="garvok-probe-") as scratch:
        title = native_screen(os.environ["GARVOK_REPLAY"],
                              ["at 2000 screen SCREEN", "at 2100 key esc"], scratch)
        server = Server(os.environ["GARVOK_SITE"])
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

            def task_seconds():
                metrics = browser.send("Performance.getMetrics")["metrics"]
                values = {m["name"]: m["value"] for m in metrics}
                return values["TaskDuration"], values["Timestamp"]
            busy_before, at_before = task_seconds()
            time.sleep(WAIT_SECONDS)
            busy_after, at_after = task_seconds()
            print(f"title_cpu_fraction {(busy_after - busy_before) / (at_after - at_before):.5f}")
        finally:
            browser.close()
            server.stop()


if __name__ == "__main__":
    main()
