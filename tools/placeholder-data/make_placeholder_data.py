#!/usr/bin/env python3
"""Writes placeholder recognition data files into a data folder.

The character recogniser, the element table and the superatom database
bring their real files later; until then these stand in for them so that a
program tree is complete: the two character matrices are zero matrices of
the right size, the two template files hold no template (a line end: the
settings check takes a file of no byte for a missing one), the
superatom files hold an empty database, the other files hold a comment line.

Usage: make_placeholder_data.py <output folder> [<file name>...]
With names, only those files are written.
"""
import os
import sys

TEXT_FILES = [
    "OCR_CharFilter.txt",
    "OCR_CharFilter_help.txt",
    "OCR_CharFilter_line.txt",
    "OCR_CharRules.txt",
    "OCR_NonStd_CharSet.txt",
    "OCR_FontConf.txt",
    "OCR_LineConf.txt",
    "PeriodicTable.txt",
]

# records x values a record
MATRICES = {
    "OCR_CharAttr.matrix": (96, 24),
    "OCR_SideFuncTypes.matrix": (32, 60),
}

# Comparison templates without a record.
TEMPLATE_FILES = ["OCR_CharComp_times.matrix", "OCR_CharComp_helvetica.matrix"]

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
    known = set(TEXT_FILES) | set(MATRICES) | set(TEMPLATE_FILES) | set(BINARY_FILES)
    wanted = set(argv[2:]) or known
    unknown = wanted - known
    if unknown:
        sys.stderr.write("no placeholder for: %s\n" % " ".join(sorted(unknown)))
        return 2
    os.makedirs(folder, exist_ok=True)
    for name in TEXT_FILES:
        if name in wanted:
            write(os.path.join(folder, name), "# placeholder\n")
    for name, (records, values) in MATRICES.items():
        if name in wanted:
            row = " ".join(["0"] * values)
            write(os.path.join(folder, name), "".join(row + "\n" for _ in range(records)))
    for name in TEMPLATE_FILES:
        if name in wanted:
            write(os.path.join(folder, name), "\n")
    for name, content in BINARY_FILES.items():
        if name in wanted:
            write(os.path.join(folder, name), content)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
