"""Where the page tests find their browsers: a variable naming the program first, then the places
Debian and Ubuntu put it, then the names on PATH. A snap's stand-in (Ubuntu's chromium-browser
and firefox, scripts that start a snap) does not count: a snap sees neither the tests' scratch
folders nor their downloads. With none found, one line says what was looked for and how to
give one.
"""

import glob
import os
import shutil


class NoBrowser(Exception):
    pass


def is_snap_stand_in(path):
    """Whether `path` is, or starts, a snap rather than the browser itself."""
    real = os.path.realpath(path)
    if real.startswith("/snap/"):
        return True
    try:
        with open(real, "rb") as file:
            head = file.read(1 << 16)
    except OSError:
        return False
    return head.startswith(b"#!") and b"/snap/" in head


def _usable(path):
    return os.path.isfile(path) and os.access(path, os.X_OK) and not is_snap_stand_in(path)


def find(what, variable, places, names, hint):
    """The program: $variable when set (which must then be one), else the first usable one of
    `places` (paths, globs allowed) and `names` (looked up on PATH)."""
    given = os.environ.get(variable)
    if given:
        if not _usable(given):
            raise NoBrowser(f"{variable}={given} is not {what} that runs here")
        return given
    candidates = []
    for place in places:
        candidates.extend(sorted(glob.glob(place)) if any(c in place for c in "*?[") else [place])
    candidates.extend(filter(None, (shutil.which(name) for name in names)))
    for candidate in candidates:
        if _usable(candidate):
            return candidate
    looked = ", ".join(list(places) + list(names))
    raise NoBrowser(f"no {what} found (looked for {looked}): {hint}, or set {variable} "
                    "to its program")


def chromium():
    return find("Chromium or Chrome", "GARVOK_CHROMIUM",
                ["/usr/lib/chromium/chromium", "/usr/bin/chromium",
                 "/opt/google/chrome/chrome"],
                ["chromium", "google-chrome-stable", "google-chrome", "chromium-browser"],
                "scripts/install-deps web-test installs Debian's chromium")


def firefox():
    return find("Firefox", "GARVOK_FIREFOX",
                ["/usr/lib/firefox-esr/firefox-esr", "/usr/lib/firefox/firefox"],
                ["firefox-esr", "firefox"],
                "scripts/install-deps web-test installs Debian's firefox-esr")


def webkit_driver():
    return find("WebKitGTK's WebDriver", "GARVOK_WEBKIT_DRIVER",
                ["/usr/bin/WebKitWebDriver"], ["WebKitWebDriver"],
                "scripts/install-deps web-test installs webkit2gtk-driver")


def minibrowser():
    return find("WebKitGTK's MiniBrowser", "GARVOK_MINIBROWSER",
                ["/usr/lib/*/webkit2gtk-4.1/MiniBrowser", "/usr/lib/*/webkit2gtk-4.0/MiniBrowser",
                 "/usr/libexec/webkit2gtk-4.1/MiniBrowser"], [],
                "it comes with libwebkit2gtk-4.1-0 (scripts/install-deps web-test)")
