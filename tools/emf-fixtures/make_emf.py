#!/usr/bin/python3
"""Writes the enhanced-metafile fixtures of the Word plug-in's tests.

Each fixture is built record by record from the published layouts
(EMR_HEADER, EMR_GDICOMMENT, EMR_STRETCHDIBITS, EMR_EOF) and written with
the bytes a chunk processor should rebuild from it (NAME.expected, for the
record id given in README.md). The chemical payloads are the office
fixtures' own: benzene as CDX and ethanol as ISIS sketch, written by the
program's writers into tools/office-fixtures/payloads.

    make_emf.py [--out FOLDER] [--check-soffice]

Rerunning gives the same bytes. With --check-soffice each fixture is also
converted to PNG by soffice, where it is installed with its drawing
component (libreoffice-draw), as a check that the metafiles are sound.
"""

import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PAYLOADS = os.path.join(ROOT, "tools", "office-fixtures", "payloads")

EMR_HEADER = 1
EMR_EOF = 14
EMR_GDICOMMENT = 70
EMR_STRETCHDIBITS = 81
ENHMETA_SIGNATURE = 0x464D4520
SRCCOPY = 0x00CC0020

# Bytes that stand between one chunk's data and the next signature, and the
# byte after each signature: the server's own, never part of the payload.
GAP = b"~gap~bytes~~"
CDX_HEADER_BYTE = b"\x01"
MDLSK_HEADER_BYTES = b"\x02\x00"


def header(records_size, record_count, bounds=(0, 0, 99, 99)):
    """EMR_HEADER of 108 bytes for a metafile of records_size more bytes."""
    size = 108
    left, top, right, bottom = bounds
    return struct.pack(
        "<II4i4iIIIIHHIII2i2iIII2i",
        EMR_HEADER, size,
        left, top, right, bottom,
        0, 0, (right + 1) * 2540 // 96, (bottom + 1) * 2540 // 96,
        ENHMETA_SIGNATURE, 0x10000,
        size + records_size, record_count + 1,
        1, 0,
        0, 0, 0,
        1024, 768, 320, 240,
        0, 0, 0,
        320000, 240000)


def eof():
    """EMR_EOF without palette entries."""
    return struct.pack("<IIIII", EMR_EOF, 20, 0, 16, 20)


def comment(data, align=True):
    """EMR_GDICOMMENT whose data runs to the end of the record: leading
    zero bytes make its length whole words, so no padding follows it."""
    if align:
        data = b"\x00" * (-len(data) % 4) + data
    if len(data) % 4:
        raise ValueError("comment data must be whole words")
    return struct.pack("<III", EMR_GDICOMMENT, 12 + len(data), len(data)) + data


def chunks(signature, header_bytes, pieces):
    """Chunks of one record: signature, header bytes and data each, with
    the gap before every signature but the first."""
    return GAP.join(signature + header_bytes + piece for piece in pieces)


def colour(x, y):
    """The known pixel of the test DIBs, (x, y) from the top left."""
    return (30 * x % 256, 40 * y % 256, (200 - 10 * (x + y)) % 256)


def dib(width, height, bits, top_down=False):
    """BITMAPINFOHEADER and rows of a DIB of the known pixels, rows padded
    to 4 bytes, bottom-up unless asked otherwise."""
    info = struct.pack("<IiiHHIIiiII", 40, width, -height if top_down else height, 1, bits, 0, 0, 3780, 3780, 0, 0)
    rows = []
    for y in range(height):
        row = bytearray()
        for x in range(width):
            red, green, blue = colour(x, y)
            row += bytes((blue, green, red)) if bits == 24 else bytes((blue, green, red, 0))
        row += b"\x00" * (-len(row) % 4)
        rows.append(bytes(row))
    if not top_down:
        rows.reverse()
    return info, b"".join(rows)


def stretch(width, height, bits, top_down=False, bmi_offset=None, bits_offset=None, bits_size=None):
    """EMR_STRETCHDIBITS with the DIB behind its 80 fixed bytes; the
    offsets and bits size may be overridden to point elsewhere."""
    info, pixels = dib(width, height, bits, top_down)
    size = 80 + len(info) + len(pixels)
    fields = struct.pack(
        "<II4i6iIIIIII2i",
        EMR_STRETCHDIBITS, size,
        0, 0, width - 1, height - 1,
        0, 0, 0, 0, width, height,
        80 if bmi_offset is None else bmi_offset, len(info),
        80 + len(info) if bits_offset is None else bits_offset,
        len(pixels) if bits_size is None else bits_size,
        0, SRCCOPY, width, height)
    return fields + info + pixels


def metafile(records):
    body = b"".join(records) + eof()
    return header(len(body), len(records) + 1) + body


def split(data, *sizes):
    """data cut into pieces of the given sizes and the rest."""
    pieces = []
    for size in sizes:
        pieces.append(data[:size])
        data = data[size:]
    return pieces + [data]


def fixtures():
    with open(os.path.join(PAYLOADS, "benzene.cdx"), "rb") as f:
        cdx = f.read()
    with open(os.path.join(PAYLOADS, "ethanol.skc"), "rb") as f:
        skc = f.read()
    first, second, third = split(cdx, 300, 250)
    skc_first, skc_second = split(skc, 60)
    made = {}

    # CDX over two comment records: two chunks in the first, one in the
    # second, a comment without the signature between them.
    made["cdx-two-records"] = (metafile([
        comment(chunks(b"CDIF", CDX_HEADER_BYTE, [first, second])),
        comment(b"not a chemistry comment"),
        comment(chunks(b"CDIF", CDX_HEADER_BYTE, [third])),
    ]), cdx)

    # Two records holding the signature, one between them without it:
    # record id 1 is the second with the signature.
    made["cdx-record-id"] = (metafile([
        comment(chunks(b"CDIF", CDX_HEADER_BYTE, [b"first record"])),
        comment(b"no signature here"),
        comment(chunks(b"CDIF", CDX_HEADER_BYTE, [b"second record"])),
    ]), b"second record")

    # A comment record of 12 bytes, without data, before a matching one.
    made["cdx-empty-comment"] = (metafile([
        struct.pack("<III", EMR_GDICOMMENT, 12, 0),
        comment(chunks(b"CDIF", CDX_HEADER_BYTE, [b"after the empty one"])),
    ]), b"after the empty one")

    # The signature in the record's last four bytes: its header byte is
    # cut off, so the chunk is empty.
    made["cdx-signature-at-end"] = (metafile([
        comment(b"data" + b"CDIF", align=False),
    ]), b"")

    # An ISIS sketch in two chunks of one record.
    made["mdlsk-two-chunks"] = (metafile([
        comment(chunks(b"MDLSK", MDLSK_HEADER_BYTES, [skc_first, skc_second])),
    ]), skc)

    # A 7 x 5 DIB at 24 bits, bottom-up.
    made["stretchdibits-7x5"] = (metafile([stretch(7, 5, 24)]), b"")

    # A 2 x 2 DIB at 32 bits, top-down, then the 7 x 5 one: record id 1 is
    # the second.
    made["stretchdibits-two"] = (metafile([stretch(2, 2, 32, top_down=True), stretch(7, 5, 24)]), b"")

    # DIB records that point outside themselves: the bits, the header, and
    # bits shorter than the rows the header asks for.
    made["stretchdibits-outside"] = (metafile([
        stretch(7, 5, 24, bits_offset=4000),
        stretch(7, 5, 24, bmi_offset=0xFFFFFFF0),
        stretch(7, 5, 24, bits_size=60),
    ]), b"")
    return made


def check_with_soffice(folder, names):
    soffice = shutil.which("soffice")
    if not soffice:
        print("soffice not installed: conversion not checked")
        return True
    sound = True
    with tempfile.TemporaryDirectory() as scratch:
        for name in names:
            source = os.path.join(folder, name + ".emf")
            subprocess.run([soffice, "-env:UserInstallation=file://" + scratch + "/profile", "--headless",
                            "--convert-to", "png", "--outdir", scratch, source],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120, check=False)
            png = os.path.join(scratch, name + ".png")
            converted = os.path.exists(png) and os.path.getsize(png) > 0
            print(("converted  " if converted else "NOT converted ") + name)
            sound = sound and converted
    return sound


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(ROOT, "tests", "data", "officecom", "emf"))
    parser.add_argument("--check-soffice", action="store_true")
    arguments = parser.parse_args()
    os.makedirs(arguments.out, exist_ok=True)
    made = fixtures()
    for name, (emf, expected) in sorted(made.items()):
        with open(os.path.join(arguments.out, name + ".emf"), "wb") as f:
            f.write(emf)
        if expected:
            with open(os.path.join(arguments.out, name + ".expected"), "wb") as f:
                f.write(expected)
    if arguments.check_soffice and not check_with_soffice(arguments.out, sorted(made)):
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
