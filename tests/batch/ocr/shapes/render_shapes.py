#!/usr/bin/python3
"""Renders single glyphs as grey, antialiased PNGs for the shape tests.

usage: render_shapes.py OUTPUT_DIR

Writes <code>_<size>.png for every character and size below, <code> being the
character's code point in hex. Liberation Sans, black on white.
"""
import os
import sys

import cairo

FONT = "Liberation Sans"
MARGIN = 8
SIZES = (32, 48, 72)
CHARACTERS = "()cG235Ezo4ADab6degpq9RhknxrtfTuvyYHNMK7l{}JL[]+\u015f"


def render(character, size, path):
    probe = cairo.Context(cairo.ImageSurface(cairo.FORMAT_RGB24, 1, 1))
    probe.select_font_face(FONT, cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_NORMAL)
    probe.set_font_size(size)
    ascent, descent = probe.font_extents()[:2]
    advance = probe.text_extents(character).x_advance
    width = int(advance) + 2 * MARGIN
    height = int(ascent + descent) + 2 * MARGIN
    surface = cairo.ImageSurface(cairo.FORMAT_RGB24, width, height)
    context = cairo.Context(surface)
    context.set_source_rgb(1, 1, 1)
    context.paint()
    context.select_font_face(FONT, cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_NORMAL)
    context.set_font_size(size)
    options = cairo.FontOptions()
    options.set_antialias(cairo.ANTIALIAS_GRAY)
    options.set_hint_style(cairo.HINT_STYLE_NONE)
    options.set_hint_metrics(cairo.HINT_METRICS_OFF)
    context.set_font_options(options)
    context.set_source_rgb(0, 0, 0)
    context.move_to(MARGIN, MARGIN + ascent)
    context.show_text(character)
    surface.flush()
    surface.write_to_png(path)


def main():
    if len(sys.argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for character in CHARACTERS:
        for size in SIZES:
            render(character, size, os.path.join(folder, "%04x_%d.png" % (ord(character), size)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
