"""scripts/zip-page makes the same zip of a page from files of any time, mode and order of
creation, each entry with the source's time and mode 644; without a source time it refuses.
Run by CTest: python3 zip_page_test.py ZIP_PAGE."""
import os
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

ZIP_PAGE = ""
EPOCH = 1799062934  # a commit's time: 2027-01-04 11:42:14 UTC


def make_site(root, names):
    for name in names:
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as file:
            file.write(name.encode() * 50)


class ZipPage(unittest.TestCase):
    def zip(self, site, output, epoch=str(EPOCH)):
        return subprocess.run([ZIP_PAGE, site, output, epoch], capture_output=True, text=True)

    def test_two_sites_of_other_times_and_modes_give_one_zip(self):
        names = ["index.html", "garvok.wasm", "screenshots/title.png", "screenshots/match.png",
                 "a/b/c.txt"]
        with tempfile.TemporaryDirectory() as work:
            first, second = os.path.join(work, "one"), os.path.join(work, "two")
            make_site(first, names)
            make_site(second, list(reversed(names)))
            for name in names:
                os.utime(os.path.join(second, name), (12345, 12345))
            os.chmod(os.path.join(second, "garvok.wasm"), 0o755)
            os.chmod(os.path.join(second, "index.html"), 0o600)
            zips = [os.path.join(work, "one.zip"), os.path.join(work, "two.zip")]
            for site, output in zip((first, second), zips):
                done = self.zip(site, output)
                self.assertEqual(done.returncode, 0, done.stderr)
            with open(zips[0], "rb") as one, open(zips[1], "rb") as two:
                self.assertEqual(one.read(), two.read())
            with zipfile.ZipFile(zips[0]) as archive:
                entries = archive.infolist()
                self.assertEqual([entry.filename for entry in entries],
                                 ["a/b/c.txt", "garvok.wasm", "index.html",
                                  "screenshots/match.png", "screenshots/title.png"])
                for entry in entries:
                    self.assertEqual(entry.date_time, time.gmtime(EPOCH)[:6], entry.filename)
                    self.assertEqual(entry.external_attr >> 16, 0o100644, entry.filename)
                    self.assertEqual(entry.extra, b"", entry.filename)
                    self.assertEqual(archive.read(entry), entry.filename.encode() * 50)

    def test_without_a_source_time_no_zip_is_made(self):
        with tempfile.TemporaryDirectory() as work:
            make_site(work, ["index.html"])
            output = os.path.join(work, "page.zip")
            done = self.zip(work, output, epoch="")
            self.assertEqual(done.returncode, 2)
            self.assertIn("no source time", done.stderr)
            self.assertFalse(os.path.exists(output))


if __name__ == "__main__":
    ZIP_PAGE = sys.argv.pop(1)
    unittest.main()
