"""The page going to a moment of a recording, for the web benchmark: a recording (the script
named by the one argument) watched from a #watch= link, paused, then moved on its timeline to a
second before its length; the time in the page from the timeline's change to the program
showing that moment, run again unseen from the start. Prints "seek_ms N", the median of three.
Needs GARVOK_SITE."""

import base64
import os
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tests", "web"))
from page_session import Browser, Server  # noqa: E402

RUNS = 3

# The time from the timeline's change to the program's word that it shows the moment.
SEEK = """new Promise((resolve) => {
  const timeline = document.getElementById('timeline');
  const target = Number(timeline.max) - 1000;
  const start = performance.now();
  timeline.value = String(target);
  timeline.dispatchEvent(new Event('change'));
  (function poll() {
    if (garvokBrowser.status().watchTime === target) resolve(performance.now() - start);
    else setTimeout(poll, 0);
  })();
})"""


def link_of(path):
    with open(path, "rb") as file:
        packer = zlib.compressobj(wbits=-15)
        packed = packer.compress(file.read()) + packer.flush()
    return "#watch=" + base64.urlsafe_b64encode(packed).decode().rstrip("=")


def main():
    server = Server(os.environ["GARVOK_SITE"])
    browser = Browser()
    try:
        browser.open_page()
        browser.open_afresh(server.origin + "/" + link_of(sys.argv[1]))
        browser.wait_for(lambda: browser.evaluate(
            "typeof garvokBrowser !== 'undefined' && garvokBrowser.status().watching"),
            what="the recording")
        browser.press("space")
        browser.wait_for(lambda: browser.status()["paused"], what="the pause")
        times = []
        for _ in range(RUNS):
            times.append(browser.await_value(SEEK))
            # Back to the start, for the next run to go the whole way again.
            browser.evaluate("(() => { const t = document.getElementById('timeline');"
                             " t.value = '0'; t.dispatchEvent(new Event('change')); })()")
            browser.wait_for(lambda: browser.status()["watchTime"] == 0, what="the start")
        print(f"seek_ms {sorted(times)[len(times) // 2]:.1f}")
    finally:
        browser.close()
        server.stop()


if __name__ == "__main__":
    main()
