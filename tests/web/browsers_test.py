"""How the page tests find a browser (browsers.py): the variable first, then the known places,
then PATH, a snap's stand-in passed over, and one line when none is found. Each case has a
folder of programs of its own and a PATH of only that folder.

Run: browsers_test.py (python3 -m unittest).
"""

import os
import tempfile
import unittest
from unittest import mock

import browsers

PROGRAM = "#!/bin/sh\necho a browser\n"
SNAP_STAND_IN = '#!/bin/sh\nexec /snap/bin/chromium "$@"\n'


class FindTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="garvok-browsers-")
        self.addCleanup(self.folder.cleanup)

    def program(self, name, text=PROGRAM, mode=0o755):
        path = os.path.join(self.folder.name, name)
        with open(path, "w") as file:
            file.write(text)
        os.chmod(path, mode)
        return path

    def find(self, environment, places, names=()):
        with mock.patch.dict(os.environ, dict(environment, PATH=self.folder.name)):
            if "GARVOK_TEST_BROWSER" not in environment:
                os.environ.pop("GARVOK_TEST_BROWSER", None)
            return browsers.find("TestBrowser", "GARVOK_TEST_BROWSER", places, names,
                                 "install one")

    def test_the_first_usable_of_the_variable_the_places_and_path(self):
        given = self.program("given")
        placed = self.program("placed")
        on_path = self.program("on-path")
        stand_in = self.program("stand-in", SNAP_STAND_IN)
        not_runnable = self.program("not-runnable", mode=0o644)
        missing = os.path.join(self.folder.name, "missing")
        cases = [
            ({"GARVOK_TEST_BROWSER": given}, [placed], ["on-path"], given),
            ({}, [missing, placed], ["on-path"], placed),
            ({}, [missing, not_runnable], ["on-path"], on_path),
            ({}, [stand_in, placed], [], placed),
            ({}, [], ["stand-in", "on-path"], on_path),
            ({}, [os.path.join(self.folder.name, "pl*")], [], placed),
        ]
        for environment, places, names, expected in cases:
            with self.subTest(environment=environment, places=places, names=names):
                self.assertEqual(self.find(environment, places, names), expected)

    def test_none_found_says_what_was_looked_for_and_the_variable(self):
        stand_in = self.program("stand-in", SNAP_STAND_IN)
        with self.assertRaises(browsers.NoBrowser) as raised:
            self.find({}, [stand_in], ["no-such-browser"])
        self.assertEqual(str(raised.exception),
                         f"no TestBrowser found (looked for {stand_in}, no-such-browser): "
                         "install one, or set GARVOK_TEST_BROWSER to its program")

    def test_a_variable_that_names_no_program_is_refused_not_passed_over(self):
        placed = self.program("placed")
        for given in (os.path.join(self.folder.name, "missing"),
                      self.program("stand-in", SNAP_STAND_IN)):
            with self.subTest(given=given):
                with self.assertRaises(browsers.NoBrowser) as raised:
                    self.find({"GARVOK_TEST_BROWSER": given}, [placed])
                self.assertEqual(str(raised.exception),
                                 f"GARVOK_TEST_BROWSER={given} is not TestBrowser that runs here")


if __name__ == "__main__":
    unittest.main()
