#!/usr/bin/env python3
"""The Windows zip (packaging/windows/make_zip.py) from the Windows build's files: one folder
named as the zip with the two programs, SDL2.dll, the README and both licences; every member
dated by the last commit, text in Windows' line ends; and the same bytes when it is made again
from copies of its files made at another time.

zip_test.py MAKE_ZIP SOURCE_DIR WINDOWS_BUILD SDL2_LICENCE VERSION
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

MAKE_ZIP, SOURCE_DIR, WINDOWS_BUILD, SDL2_LICENCE, VERSION = sys.argv[1:6]
FOLDER = "garvok-%s-windows-x86_64" % VERSION


def inputs(folder):
    """The zip's members and the files they come from, copied into `folder`."""
    files = {
        "garvok.exe": os.path.join(WINDOWS_BUILD, "bin", "garvok.exe"),
        "garvok-replay.exe": os.path.join(WINDOWS_BUILD, "bin", "garvok-replay.exe"),
        "SDL2.dll": os.path.join(WINDOWS_BUILD, "bin", "SDL2.dll"),
        "README.txt": os.path.join(WINDOWS_BUILD, "windows", "README.txt"),
        "LICENSE.txt": os.path.join(SOURCE_DIR, "LICENSE"),
        "LICENSE-SDL2.txt": SDL2_LICENCE,
    }
    copies = {}
    for name, path in files.items():
        copy = os.path.join(folder, name)
        shutil.copyfile(path, copy)
        copies[name] = copy
    return copies


def make_zip(folder, files):
    path = os.path.join(folder, FOLDER + ".zip")
    environment = {k: v for k, v in os.environ.items() if k != "SOURCE_DATE_EPOCH"}
    subprocess.run([sys.executable, MAKE_ZIP, path, SOURCE_DIR] +
                   ["%s=%s" % (name, path) for name, path in files.items()],
                   check=True, env=environment)
    return path


class WindowsZip(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="garvok-zip-")

    def tearDown(self):
        shutil.rmtree(self.scratch)

    def made(self, name):
        folder = os.path.join(self.scratch, name)
        os.mkdir(folder)
        files = inputs(folder)
        return make_zip(folder, files), files

    def test_the_zip_holds_the_programs_the_readme_and_both_licences(self):
        path, files = self.made("one")
        commit = int(subprocess.run(["git", "-C", SOURCE_DIR, "log", "-1", "--format=%ct"],
                                    check=True, capture_output=True, text=True).stdout)
        with zipfile.ZipFile(path) as archive:
            names = archive.namelist()
            self.assertEqual(names, sorted(FOLDER + "/" + name for name in files))
            for info in archive.infolist():
                self.assertEqual(info.date_time, time.gmtime(commit - commit % 2)[:6])
                self.assertEqual(info.extra, b"")
                data = archive.read(info)
                name = info.filename.split("/", 1)[1]
                with open(files[name], "rb") as file:
                    original = file.read()
                if name.endswith(".txt"):
                    self.assertEqual(data.replace(b"\r\n", b"\n"), original)
                    self.assertEqual(data.count(b"\n"), data.count(b"\r\n"))
                else:
                    self.assertEqual(data, original)
            readme = archive.read(FOLDER + "/README.txt").decode()
            for said in ("garvok.exe", "--record", "--watch", "garvok-replay.exe", "Run anyway",
                         "Alt+Enter", "SDL2.dll"):
                self.assertIn(said, readme)
            # SDL2's licence, the zlib licence, in its own words.
            self.assertIn("This notice may not be removed or altered from any source distribution",
                          archive.read(FOLDER + "/LICENSE-SDL2.txt").decode())

    def test_made_again_later_from_copies_it_is_the_same_bytes(self):
        first, _ = self.made("first")
        time.sleep(1.1)
        second, files = self.made("second")
        for path in files.values():
            os.utime(path, (0, 0))
        with open(first, "rb") as a, open(second, "rb") as b:
            self.assertEqual(a.read(), b.read())


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
