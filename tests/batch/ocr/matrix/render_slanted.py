#!/usr/bin/python3
"""Renders single glyphs as grey, antialiased PNGs for the glyph matrix tests.

usage: render_slanted.py OUTPUT_DIR

Writes <name>_<size>_<shear>.png for every glyph, size and shear below, where
name is the character's code point in hex and shear is the horizontal shift
per pixel of height, top to the right ("000" upright, "025" for 0.25).
"""
import os
import sys

import cairo

FONT = "Liberation Sans"
MARGIN = 8
# (characters, sizes in px, shears)
JOBS = [
    ("lI", (32, 48, 72), (0.0, 0.25)),
    ("AgB8%", (32, 72), (0.0,)),
]


def render(character, size, shear, path):
    probe = cairo.Context(cairo.ImageSurface(cairo.FORMAT_RGB24, 1, 1))
    probe.select_font_face(FONT, cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_NORMAL)
    probe.set_font_size(size)
    ascent, descent = probe.font_extents()[:2]
    advance = probe.text_extents(character).x_advance
    width = int(advance + shear * ascent + descent * shear) + 2 * MARGIN
    height = int(ascent + descent) + 2 * MARGIN
    surface = cairo.ImageSurface(cairo.FORMAT_RGB24, width, height)
    context = cairo.Context(surface)
    context.set_source_rgb(1, 1, 1)
    context.paint()
    baseline = MARGIN + ascent
    # Shear about the baseline: x' = x - shear * y with y up being negative.
    context.transform(cairo.Matrix(1, 0, -shear, 1, MARGIN + shear * descent, baseline))
    context.select_font_face(FONT, cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_NORMAL)
    context.set_font_size(size)
    options = cairo.FontOptions()
    options.set_antialias(cairo.ANTIALIAS_GRAY)
    options.set_hint_style(cairo.HINT_STYLE_NONE)
    options.set_hint_metrics(cairo.HINT_METRICS_OFF)
    context.set_font_options(options)
    context.set_source_rgb(0, 0, 0)
    context.move_to(0, 0)
    context.show_text(character)
    surface.flush()
    # Concurrent test runs read these files: replace them whole.
    partial = "%s.%d.tmp" % (path, os.getpid())
    surface.write_to_png(partial)
    os.replace(partial, path)


def main():
    if len(sys.argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for characters, sizes, shears in JOBS:
        for character in characters:
            for size in sizes:
                for shear in shears:
                    name = "%04x_%d_%03d.png" % (ord(character), size, round(shear * 100))
                    render(character, size, shear, os.path.join(out, name))
    return 0


if __name__ == "__main__":
    sys.exit(main())
