"""scripts/install-deps' lines of alternatives (a|b), as the forge's Ubuntu runner meets them
with a browser of its own: met by a package installed or a program on PATH, never by a snap's
stand-in, and a line that nothing meets says so in one line. Each case runs the real script on
a set of its own, with a folder of programs put first on PATH.

Run: install_deps_test.py (python3 -m unittest). Needs SCRIPTS, the repository's scripts/.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SCRIPTS = os.environ.get("SCRIPTS", os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                 os.pardir, os.pardir, "scripts"))

PROGRAM = "#!/bin/sh\necho a browser\n"
# As Ubuntu's transitional packages install it: a script that starts the snap.
SNAP_STAND_IN = ('#!/bin/sh\nif [ -x /snap/bin/chromium ]; then exec /snap/bin/chromium "$@"; fi\n'
                 'echo "Command \'$0\' requires the chromium snap to be installed." >&2\nexit 1\n')


class AlternativesTest(unittest.TestCase):
    def run_set(self, line, programs):
        """install-deps on a set of the one `line`, with `programs` (name: text) on PATH."""
        with tempfile.TemporaryDirectory(prefix="garvok-install-deps-") as folder:
            scripts = os.path.join(folder, "scripts")
            os.makedirs(os.path.join(scripts, "packages"))
            shutil.copy(os.path.join(SCRIPTS, "install-deps"), scripts)
            with open(os.path.join(scripts, "packages", "case"), "w") as file:
                file.write(line + "\n")
            bin_folder = os.path.join(folder, "bin")
            os.mkdir(bin_folder)
            for name, text in programs.items():
                path = os.path.join(bin_folder, name)
                with open(path, "w") as file:
                    file.write(text)
                os.chmod(path, 0o755)
            environment = dict(os.environ, PATH=bin_folder + os.pathsep + os.environ["PATH"])
            return subprocess.run([os.path.join(scripts, "install-deps"), "case"],
                                  env=environment, stdin=subprocess.DEVNULL,
                                  capture_output=True, text=True, timeout=600)

    def test_a_line_is_met_by_an_installed_package_or_a_program_on_path(self):
        cases = [
            # dpkg is on every Debian and Ubuntu.
            ("garvok-no-such-package|dpkg", {}),
            ("garvok-no-such-package|garvok-test-browser  # a comment",
             {"garvok-test-browser": PROGRAM}),
            ("garvok-test-browser|garvok-no-such-package", {"garvok-test-browser": PROGRAM}),
        ]
        for line, programs in cases:
            with self.subTest(line=line):
                done = self.run_set(line, programs)
                self.assertEqual((done.returncode, done.stdout, done.stderr), (0, "", ""))

    @unittest.skipUnless(os.geteuid() == 0, "reads the archive's lists afresh, as root")
    def test_a_snaps_stand_in_does_not_meet_a_line_and_nothing_else_says_so(self):
        for programs in ({"garvok-test-browser": SNAP_STAND_IN}, {}):
            with self.subTest(programs=list(programs)):
                done = self.run_set("garvok-test-browser|garvok-no-such-package", programs)
                self.assertEqual(done.returncode, 1, done)
                self.assertEqual(done.stderr.splitlines()[-1],
                                 "install-deps: none of garvok-test-browser, "
                                 "garvok-no-such-package is here or can be installed from this "
                                 "system's archive (a snap does not serve): install one of them "
                                 "by hand")
                self.assertNotIn("Installing", done.stdout)


if __name__ == "__main__":
    unittest.main(argv=sys.argv)
