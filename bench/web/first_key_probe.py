"""The page's first key, for the web benchmark: the time from the space bar to the first screen
of the match it starts, in a fresh browser on its first page (where the page's sound was never
made before), and again on the page loaded after it in the same browser. Prints
"first_key_frame_ms N" and "later_key_frame_ms N", the medians of three fresh browsers. Needs
GARVOK_SITE."""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tests", "web"))
from page_session import Browser, Server  # noqa: E402

RUNS = 3

# Before the page's scripts: when each key came (this listener is the first to hear it).
KEY_TIMES = """window.keyTimes = [];
window.addEventListener('keydown', () => keyTimes.push(performance.now()), true);"""

# Once the page runs: when each screen went to the canvas.
PRESENT_TIMES = """(() => {
  window.presentTimes = [];
  const present = garvokBrowser.present;
  garvokBrowser.present = function (...rest) {
    presentTimes.push(performance.now());
    return present.apply(this, rest);
  };
})()"""

FIRST_FRAME_AFTER_KEY = """(() => {
  const after = presentTimes.filter((t) => t > keyTimes[0]);
  return after.length > 0 ? after[0] - keyTimes[0] : null;
})()"""


def key_to_frame(browser, server):
    browser.open_afresh(server.origin + "/")
    browser.wait_for(lambda: browser.evaluate(
        "typeof garvokBrowser !== 'undefined' && garvokBrowser.status().framesDrawn > 0"),
        what="the title")
    browser.evaluate(PRESENT_TIMES)
    browser.press("space")
    return browser.wait_for(lambda: browser.evaluate(FIRST_FRAME_AFTER_KEY),
                            what="the match's first screen")


def main():
    server = Server(os.environ["GARVOK_SITE"])
    first, later = [], []
    try:
        for _ in range(RUNS):
            browser = Browser()
            try:
                browser.open_page()
                browser.run_before_the_page(KEY_TIMES)
                first.append(key_to_frame(browser, server))
                later.append(key_to_frame(browser, server))
            finally:
                browser.close()
    finally:
        server.stop()
    print(f"first_key_frame_ms {sorted(first)[len(first) // 2]:.1f}")
    print(f"later_key_frame_ms {sorted(later)[len(later) // 2]:.1f}")


if __name__ == "__main__":
    main()
