#!/usr/bin/env python3
"""Writes a PDF of many pages, each with a ring drawn in lines, a hatched
band, a label and a small picture, for the tests of long loads.

Usage: make_many_pages.py OUTPUT.pdf PAGES
"""

import math
import sys

import cairo


def main():
    path, pages = sys.argv[1], int(sys.argv[2])
    surface = cairo.PDFSurface(path, 595, 842)
    picture = cairo.ImageSurface(cairo.FORMAT_RGB24, 16, 16)
    paint = cairo.Context(picture)
    paint.set_source_rgb(1, 1, 1)
    paint.paint()
    paint.set_source_rgb(0, 0, 0)
    paint.rectangle(4, 4, 8, 8)
    paint.fill()
    context = cairo.Context(surface)
    for page in range(pages):
        context.set_source_rgb(0, 0, 0)
        context.set_line_width(1.5)
        for k in range(6):
            a, b = math.pi / 3 * k, math.pi / 3 * (k + 1)
            context.move_to(300 + 30 * math.cos(a), 400 + 30 * math.sin(a))
            context.line_to(300 + 30 * math.cos(b), 400 + 30 * math.sin(b))
        context.stroke()
        # A hatched band: content for every reader of the page to go through.
        for k in range(600):
            context.move_to(50 + k * 0.75, 700)
            context.line_to(50 + k, 720)
        context.stroke()
        context.move_to(100, 100)
        context.set_font_size(12)
        context.show_text("Page %d" % (page + 1))
        context.set_source_surface(picture, 400, 600)
        context.paint()
        context.show_page()
    surface.finish()


if __name__ == "__main__":
    main()
