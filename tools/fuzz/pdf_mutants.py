#!/usr/bin/python3
"""Writes mutants of a small cairo-drawn PDF: a ring with a chain, two O
labels and an OH, drawn the way drawing programs export them.

Usage: pdf_mutants.py OUT_DIR [--count N] [--seed S] [--first K]
       pdf_mutants.py OUT_DIR --edit OLD NEW NAME

Writes base.pdf and mutant-0000.pdf .. (N mutants, default 300, seed
default 1) into OUT_DIR; --first K writes mutants K .. N-1 only. The
same seed always gives the same files. Each mutant takes one or more of:
  - a number of the page content, or of anywhere in the file, set to 0, -1,
    +-2^31 (and one past), 2^32, 1e308 written out, nan or inf;
  - a content line deleted or repeated (up to a thousand times);
  - a line of the file deleted or repeated;
  - bytes flipped anywhere in the file.
--edit writes NAME only: the drawing with the first OLD of its page content
replaced by NEW. Content changes keep the stream length and the cross-reference table
right, so that the reader takes the change as the page's; the file-wide
ones leave the table as it falls.
"""

import argparse
import io
import math
import os
import random
import re
import sys
import zlib

import cairo

HOSTILE_NUMBERS = [
    b"0", b"-1", b"2147483647", b"-2147483648", b"2147483648", b"-2147483649",
    b"4294967296", b"-4294967296", b"1" + b"0" * 308, b"-1" + b"0" * 308,
    b"1e308", b"nan", b"inf", b"0.0000001", b"340282366920938463463374607431768211456",
]

NUMBER = re.compile(rb"(?<![A-Za-z0-9_.#/+-])[+-]?(?:\d+\.?\d*|\.\d+)(?![A-Za-z0-9_.])")


def base_pdf():
    """A 200 x 160 pt page: a six-ring with a chain, O and OH labels."""
    buffer = io.BytesIO()
    surface = cairo.PDFSurface(buffer, 200, 160)
    surface.set_metadata(cairo.PDFMetadata.CREATE_DATE, "2026-01-01T00:00:00")
    context = cairo.Context(surface)
    context.set_source_rgb(0, 0, 0)
    context.set_line_width(1.08)
    ring = [(40 + 20 * math.cos(math.pi / 3 * i + math.pi / 6), 90 + 20 * math.sin(math.pi / 3 * i + math.pi / 6))
            for i in range(6)]
    for i in range(6):
        context.move_to(*ring[i])
        context.line_to(*ring[(i + 1) % 6])
        context.stroke()
    # Inner strokes of the double bonds.
    for i in (0, 2, 4):
        a, b = ring[i], ring[(i + 1) % 6]
        context.move_to(a[0] + (40 - a[0]) * 0.2, a[1] + (90 - a[1]) * 0.2)
        context.line_to(b[0] + (40 - b[0]) * 0.2, b[1] + (90 - b[1]) * 0.2)
        context.stroke()
    chain = [ring[5], (ring[5][0] + 17, ring[5][1] - 10), (ring[5][0] + 34, ring[5][1]),
             (ring[5][0] + 51, ring[5][1] - 10)]
    for a, b in zip(chain, chain[1:]):
        context.move_to(*a)
        context.line_to(*b)
        context.stroke()
    context.move_to(chain[1][0] + 2, chain[1][1])
    context.line_to(chain[1][0] + 2, chain[1][1] - 17)
    context.stroke()
    context.curve_to(10, 10, 20, 30, 30, 10)
    context.stroke()
    context.select_font_face("Liberation Sans")
    context.set_font_size(9)
    for x, y, text in ((chain[1][0] - 1, chain[1][1] - 20, "O"), (chain[3][0] + 2, chain[3][1] + 3, "OH"),
                       (ring[2][0] - 10, ring[2][1] + 3, "O")):
        context.move_to(x, y)
        context.show_text(text)
    surface.finish()
    return buffer.getvalue()


def split_objects(pdf):
    """The header and the objects (number, body) of a file without
    object streams."""
    header = pdf[:pdf.index(b"\n") + 1]
    objects = []
    for match in re.finditer(rb"(\d+) 0 obj\n(.*?)endobj\n", pdf, re.S):
        objects.append((int(match.group(1)), match.group(2)))
    trailer = re.search(rb"trailer\s*(<<.*?>>)\s*startxref", pdf, re.S).group(1)
    return header, objects, trailer


def inflate_streams(objects):
    """Every Flate stream stored raw, with its length."""
    out = []
    for number, body in objects:
        match = re.match(rb"(<<.*?>>)\s*stream\r?\n(.*)\nendstream\n?$", body, re.S)
        if match and b"/FlateDecode" in match.group(1):
            try:
                data = zlib.decompress(match.group(2))
            except zlib.error:
                data = None
            if data is not None:
                body = stream_object(match.group(1).replace(b"/Filter /FlateDecode", b""), data)
        out.append((number, body))
    return out


def stream_object(dictionary, data):
    dictionary = re.sub(rb"/Length \d+( 0 R)?", b"/Length %d" % len(data), dictionary)
    return dictionary + b"\nstream\n" + data + b"\nendstream\n"


def assemble(header, objects, trailer):
    """The file with a cross-reference table that fits it."""
    out = bytearray(header)
    offsets = {}
    for number, body in objects:
        offsets[number] = len(out)
        out += b"%d 0 obj\n" % number + body + b"endobj\n"
    size = max(offsets) + 1
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % size
    for number in range(1, size):
        out += (b"%010d 00000 n \n" % offsets[number]) if number in offsets else b"0000000000 65535 f \n"
    trailer = re.sub(rb"/Size \d+", b"/Size %d" % size, trailer)
    out += b"trailer\n" + trailer + b"\nstartxref\n%d\n%%%%EOF\n" % xref
    return bytes(out)


def content_of(objects):
    """Index and (dictionary, data) of the page's content stream."""
    page = next(body for _, body in objects if b"/Type /Page " in body or b"/Type /Page>" in body)
    number = int(re.search(rb"/Contents (\d+) 0 R", page).group(1))
    for index, (n, body) in enumerate(objects):
        if n == number:
            match = re.match(rb"(<<.*?>>)\s*stream\r?\n(.*)\nendstream\n?$", body, re.S)
            return index, match.group(1), match.group(2)
    raise ValueError("no content stream")


def replace_numbers(rng, data, times):
    for _ in range(times):
        spots = list(NUMBER.finditer(data))
        if not spots:
            break
        spot = rng.choice(spots)
        data = data[:spot.start()] + rng.choice(HOSTILE_NUMBERS) + data[spot.end():]
    return data


def edit_lines(rng, data, repeat):
    lines = data.split(b"\n")
    at = rng.randrange(len(lines))
    if repeat:
        lines[at:at + 1] = [lines[at]] * rng.choice((2, 3, 10, 1000))
    else:
        del lines[at]
    return b"\n".join(lines)


def flip_bytes(rng, data, times):
    data = bytearray(data)
    for _ in range(times):
        at = rng.randrange(len(data))
        data[at] ^= 1 << rng.randrange(8)
    return bytes(data)


def mutant(rng, header, objects, trailer):
    kind = rng.choice(("content-number", "content-number", "content-number", "file-number", "content-line",
                       "content-line", "file-line", "flip", "mixed"))
    objects = list(objects)
    index, dictionary, data = content_of(objects)
    if kind in ("content-number", "mixed"):
        data = replace_numbers(rng, data, rng.choice((1, 1, 2, 3)))
    if kind in ("content-line", "mixed"):
        data = edit_lines(rng, data, rng.random() < 0.5)
    objects[index] = (objects[index][0], stream_object(dictionary, data))
    if kind == "file-number":
        number = rng.randrange(len(objects))
        objects[number] = (objects[number][0], replace_numbers(rng, objects[number][1], 1))
    pdf = assemble(header, objects, trailer)
    if kind == "file-line":
        pdf = edit_lines(rng, pdf, rng.random() < 0.5)
    if kind in ("flip", "mixed"):
        pdf = flip_bytes(rng, pdf, rng.choice((1, 2, 4, 16)))
    return pdf


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out")
    parser.add_argument("--count", type=int, default=300)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--first", type=int, default=0)
    parser.add_argument("--edit", nargs=3, metavar=("OLD", "NEW", "NAME"))
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    header, objects, trailer = split_objects(base_pdf())
    objects = inflate_streams(objects)
    if args.edit:
        old, new, name = (value.encode() for value in args.edit)
        index, dictionary, data = content_of(objects)
        if old not in data:
            sys.exit("pdf_mutants.py: %r is not in the page content" % args.edit[0])
        objects[index] = (objects[index][0], stream_object(dictionary, data.replace(old, new, 1)))
        with open(os.path.join(args.out, name.decode()), "wb") as out:
            out.write(assemble(header, objects, trailer))
        return 0
    with open(os.path.join(args.out, "base.pdf"), "wb") as out:
        out.write(assemble(header, objects, trailer))
    rng = random.Random(args.seed)
    for i in range(args.count):
        # Every mutant draws from the generator, so that a later one does
        # not depend on --first.
        pdf = mutant(rng, header, objects, trailer)
        if i >= args.first:
            with open(os.path.join(args.out, "mutant-%04d.pdf" % i), "wb") as out:
                out.write(pdf)
    return 0


if __name__ == "__main__":
    sys.exit(main())
