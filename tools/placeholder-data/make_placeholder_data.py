#!/usr/bin/env python3
"""Writes placeholder recognition data files into a data folder.

The element table and the superatom database bring their real files from
their generators; until a folder holds them these stand in for them so that
a program tree is complete: the superatom files hold an empty database, the
element table a comment line. The character recognition files are made by
tools/ocr-data and kept in data/.

Usage: make_placeholder_data.py <output folder> [<file name>...]
With names, only those files are written.
"""
import os
import sys

TEXT_FILES = ["PeriodicTable.txt"]

# An empty superatom database: the data file holds only its length (4), each
# index only its header (length 8, operation number 0); big-endian.
BINARY_FILES = {"SuperAtom.dat": (4).to_bytes(4, "big")}
BINARY_FILES.update(
    {"SuperAtom.ind%d" % i: (8).to_bytes(4, "big") + (0).to_bytes(4, "big") for i in range(7)})


def write(path, data):
    mode = "wb" if isinstance(data, bytes) else "w"
    with open(path, mode) as out:
        out.write(data)


def main(argv):
    if len(argv) < 2:
        sys.stderr.write(__doc__)
        return 2
    folder = argv[1]
    known = set(TEXT_FILES) | set(BINARY_FILES)
    wanted = set(argv[2:]) or known
    unknown = wanted - known
    if unknown:
        sys.stderr.write("no placeholder for: %s\n" % " ".join(sorted(unknown)))
        return 2
    os.makedirs(folder, exist_ok=True)
    for name in TEXT_FILES:
        if name in wanted:
            write(os.path.join(folder, name), "# placeholder\n")
    for name, content in BINARY_FILES.items():
        if name in wanted:
            write(os.path.join(folder, name), content)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
