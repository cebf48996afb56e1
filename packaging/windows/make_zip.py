#!/usr/bin/env python3
"""Packs the Windows programs for players: make_zip.py ZIP SOURCE_DIR NAME=FILE...

Each NAME=FILE puts FILE into the zip as NAME, inside one folder named as the zip (without
.zip). The zip is the same bytes from every build of one commit: the members in the order of
their names, each with the time of the last commit (SOURCE_DATE_EPOCH when it is given, else
git's), fixed permissions and no extra fields. Text files (.txt) get Windows' line ends.
"""

import os
import subprocess
import sys
import time
import zipfile


def commit_time(source_dir):
    if "SOURCE_DATE_EPOCH" in os.environ:
        return int(os.environ["SOURCE_DATE_EPOCH"])
    try:
        out = subprocess.run(["git", "-C", source_dir, "log", "-1", "--format=%ct"],
                             check=True, capture_output=True, text=True).stdout.strip()
        return int(out)
    except (OSError, subprocess.CalledProcessError, ValueError):
        sys.exit("make_zip.py: no commit time and no SOURCE_DATE_EPOCH to date the zip's files by")


def main():
    if len(sys.argv) < 4:
        sys.exit("usage: make_zip.py ZIP SOURCE_DIR NAME=FILE...")
    zip_path, source_dir = sys.argv[1], sys.argv[2]
    members = sorted(argument.split("=", 1) for argument in sys.argv[3:])
    folder = os.path.basename(zip_path)[:-len(".zip")]
    # A zip's times are local times of two-second steps from 1980 on: the commit's, in UTC.
    stamp = max(commit_time(source_dir), 315532800)
    date_time = time.gmtime(stamp - stamp % 2)[:6]
    temporary = zip_path + ".part"
    with zipfile.ZipFile(temporary, "w") as archive:
        for name, path in members:
            with open(path, "rb") as file:
                data = file.read()
            if name.endswith(".txt"):
                data = data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
            info = zipfile.ZipInfo(folder + "/" + name, date_time=date_time)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 0  # MS-DOS: no Unix owner or mode in the zip
            info.external_attr = 0
            archive.writestr(info, data, compresslevel=9)
    os.replace(temporary, zip_path)


if __name__ == "__main__":
    main()
