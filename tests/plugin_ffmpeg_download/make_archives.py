#!/usr/bin/env python3
"""Writes the test archives of the FFmpeg installer into the folder named by
the first argument, each NAME.zip with its SHA-256 in NAME.sha256 (Python's
zipfile and hashlib: a producer and a hash independent of the installer)."""
import hashlib
import os
import sys
import zipfile

TOP = "ffmpeg-3.2-linux64/"
EXE = b"#!/bin/sh\necho ffmpeg version 3.2\n"


def entry(name, data=b"", mode=0o644, link=False):
    info = zipfile.ZipInfo(name, date_time=(2020, 1, 2, 3, 4, 6))
    kind = 0o120000 if link else (0o040000 if name.endswith("/") else 0o100000)
    info.external_attr = (kind | mode) << 16
    info.compress_type = zipfile.ZIP_DEFLATED
    return info, data


def good():
    return [entry(TOP, mode=0o755), entry(TOP + "bin/", mode=0o755), entry(TOP + "bin/ffmpeg", EXE, 0o755),
            entry(TOP + "lib/libavcodec.so.57", b"\x7fELF not really", 0o755),
            entry(TOP + "share/a file with blanks $(touch x); 'quoted' & more.txt", b"shell characters")]


ARCHIVES = {
    "good": good(),
    "good_without_folder_entries": [entry(TOP + "bin/ffmpeg", EXE), entry(TOP + "doc/README", b"readme")],
    "dotdot": good() + [entry(TOP + "../../outside.txt", b"escaped")],
    "dotdot_top": [entry("../outside.txt", b"escaped")] + good(),
    "absolute": good() + [entry("/tmp/ffmpeg-installer-absolute.txt", b"escaped")],
    "symlink": good() + [entry(TOP + "lib/passwd", b"/etc/passwd", 0o777, link=True)],
    "symlink_executable": [entry(TOP + "bin/ffmpeg", b"/bin/sh", 0o777, link=True)],
    "second_top_folder": good() + [entry("UI/index.html", b"<html>replaced</html>")],
    "top_level_file": good() + [entry("README", b"beside the folder")],
    "no_executable": [entry(TOP + "lib/libavcodec.so.57", b"library only")],
    "executable_is_folder": [entry(TOP + "bin/ffmpeg/", mode=0o755)],
    "empty": [],
}


def write(folder):
    os.makedirs(folder, exist_ok=True)
    for name, entries in ARCHIVES.items():
        path = os.path.join(folder, name + ".zip")
        with zipfile.ZipFile(path, "w") as archive:
            for info, data in entries:
                archive.writestr(info, data)
    with open(os.path.join(folder, "not_a_zip.zip"), "wb") as out:
        out.write(b"this is not an archive\n" * 100)
    for name in list(ARCHIVES) + ["not_a_zip"]:
        path = os.path.join(folder, name + ".zip")
        with open(path, "rb") as data, open(os.path.join(folder, name + ".sha256"), "w") as out:
            out.write(hashlib.sha256(data.read()).hexdigest())


if __name__ == "__main__":
    write(sys.argv[1])
