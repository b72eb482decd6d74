#!/usr/bin/python3
"""render_endtoend.py --out <folder>: pictures for the end-to-end recogniser
tests, drawn in the held-out fonts with the glyph-set renderer.

Writes one grey PNG per item and <folder>/renders.tsv with the columns
kind, file, text, font, size, degradation, stretch, stroke:
  bracket  '(' and ')' at 40..160 px, also stretched twice as high;
  circle   rings of 30..120 px outer diameter with 2..4 px strokes;
  mark     i j é ü : = at 40 and 64 px;
  word     label words at 24..64 px.
The same options give the same bytes every run."""

import argparse
import os
import sys

sys.dont_write_bytecode = True
BENCH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "tools", "bench")
sys.path.insert(0, os.path.normpath(BENCH))

import cairo  # noqa: E402
import numpy as np  # noqa: E402
from PIL import Image  # noqa: E402

from glyphset import fonts, render  # noqa: E402

FONTS = ["dejavu-sans", "dejavu-serif", "freesans", "freeserif"]
DEGRADATIONS = ["clean", "noisy"]
BRACKET_SIZES = [40, 64, 100, 160]
CIRCLE_DIAMETERS = [30, 45, 60, 80, 100, 120]
CIRCLE_STROKES = [2, 3, 4]
CIRCLE_OFFSETS = [0.0, 0.5]
MARKS = ["i", "j", "\u00e9", "\u00fc", ":", "="]
MARK_SIZES = [40, 64]
WORDS = ["Cl", "Br", "OH", "NH2", "CH3", "NO2", "COOH", "OMe", "Ph", "Boc", "CF3"]
WORD_SIZES = [24, 40, 64]


def degraded(grey, degradation, *identity):
    if degradation == "clean":
        return grey
    return render.add_noise(grey, render.seed_of(*(identity + (degradation,))))


def stretched(grey, factor):
    """Twice as high, the way a drawn bracket spans a tall group: rows
    resampled with antialiasing, columns kept."""
    height, width = grey.shape
    picture = Image.fromarray(grey, mode="L").resize((width, height * factor), Image.BILINEAR)
    return np.asarray(picture, dtype=np.uint8)


def circle(diameter, stroke, offset):
    """A ring of the given outer diameter and stroke, antialiased by cairo."""
    margin = 8
    size = diameter + 2 * margin
    surface = cairo.ImageSurface(cairo.FORMAT_A8, size, size)
    context = cairo.Context(surface)
    context.set_antialias(cairo.ANTIALIAS_GRAY)
    centre = size / 2.0 + offset
    context.arc(centre, centre, (diameter - stroke) / 2.0, 0, 2 * np.pi)
    context.set_line_width(stroke)
    context.set_source_rgba(0, 0, 0, 1)
    context.stroke()
    return render.grey_of(surface, size, size)


def name_of(kind, text, font, size, degradation, extra=""):
    codes = "".join("u%04x" % ord(c) for c in text)
    return "%s-%s-%s-%d-%s%s.png" % (kind, codes, font, size, degradation, extra)


def make(out_dir):
    os.makedirs(out_dir, exist_ok=True)
    rows = []

    def emit(kind, grey, text, font, size, degradation, stretch=1, stroke=0, extra=""):
        name = name_of(kind, text, font, size, degradation, extra)
        render.write_png(grey, os.path.join(out_dir, name))
        rows.append([kind, name, text, font, size, degradation, stretch, stroke])

    for font_name in FONTS:
        font = fonts.Font(font_name)
        for size in BRACKET_SIZES:
            layout = render.Layout(font, size, ["(", ")"])
            for text in ["(", ")"]:
                clean = render.draw(layout, text)
                for degradation in DEGRADATIONS:
                    grey = degraded(clean, degradation, font_name, size, text)
                    emit("bracket", grey, text, font_name, size, degradation)
                    emit("bracket", stretched(grey, 2), text, font_name, size, degradation, 2, extra="-x2")
        for size in MARK_SIZES:
            layout = render.Layout(font, size, MARKS)
            for text in MARKS:
                clean = render.draw(layout, text)
                for degradation in DEGRADATIONS:
                    emit("mark", degraded(clean, degradation, font_name, size, text), text, font_name, size,
                         degradation)
        for size in WORD_SIZES:
            layout = render.Layout(font, size, WORDS)
            for text in WORDS:
                clean = render.draw(layout, text)
                for degradation in DEGRADATIONS:
                    emit("word", degraded(clean, degradation, font_name, size, text), text, font_name, size,
                         degradation)

    for diameter in CIRCLE_DIAMETERS:
        for stroke in CIRCLE_STROKES:
            for index, offset in enumerate(CIRCLE_OFFSETS):
                clean = circle(diameter, stroke, offset)
                for degradation in DEGRADATIONS:
                    grey = degraded(clean, degradation, "circle", diameter, stroke, index)
                    emit("circle", grey, "o", "ring", diameter, degradation, 1, stroke,
                         extra="-s%d-o%d" % (stroke, index))

    with open(os.path.join(out_dir, "renders.tsv"), "w", encoding="utf-8", newline="\n") as handle:
        handle.write("kind\tfile\ttext\tfont\tsize\tdegradation\tstretch\tstroke\n")
        for row in rows:
            handle.write("\t".join(str(v) for v in row) + "\n")
    return len(rows)


def main():
    parser = argparse.ArgumentParser(description="Renders the end-to-end recogniser pictures.")
    parser.add_argument("--out", required=True, help="output folder")
    args = parser.parse_args()
    try:
        count = make(args.out)
    except (fonts.FontError, ValueError, OSError) as error:
        print("render_endtoend: %s" % error, file=sys.stderr)
        return 2
    print("render_endtoend: %d pictures in %s" % (count, args.out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
