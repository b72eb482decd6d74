#!/usr/bin/python3
"""Writes the PDF fixtures of the PDF input tests into the folder given.

ten.pdf     ten A4 pages, one line of text each ("Page 1" .. "Page 10").
sizes.pdf   five pages; page n is (200 + 100 n) x (300 + 100 n) points, says
            "Page n" at x 10 + 10 n and holds n - 1 images of (10 n) x (5 n)
            pixels.
image.pdf   one A4 page with one 120 x 80 pixel image painted at x 100,
            y 200 from the top, 60 x 40 points large.
pattern.pdf one 300 x 200 point page with a 121 x 80 pixel image whose
            pixel (x, y) is (2x mod 256, 3y mod 256, (x + y) mod 256),
            painted at (10, 20) at one pixel per point.
words.pdf   one A4 page with the lines "Benzene apg" at y 100 and
            "Toluene 12 mg" at y 160, both from x 72.
"""

import os
import sys

import cairo


def pattern_value(x, y):
    return (2 * x) % 256, (3 * y) % 256, (x + y) % 256


def image_surface(width, height, colour=None):
    surface = cairo.ImageSurface(cairo.FORMAT_RGB24, width, height)
    stride = surface.get_stride()
    data = surface.get_data()
    for y in range(height):
        for x in range(width):
            r, g, b = colour if colour else pattern_value(x, y)
            offset = y * stride + 4 * x
            # RGB24 is a native-endian 32-bit word: B, G, R, unused here.
            data[offset:offset + 4] = bytes((b, g, r, 0))
    surface.mark_dirty()
    return surface


def paint_image(ctx, surface, x, y, width, height):
    ctx.save()
    ctx.translate(x, y)
    ctx.scale(width / surface.get_width(), height / surface.get_height())
    ctx.set_source_surface(surface, 0, 0)
    ctx.get_source().set_filter(cairo.FILTER_NEAREST)
    ctx.paint()
    ctx.restore()


def text(ctx, x, y, line):
    ctx.select_font_face("Liberation Sans", cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_NORMAL)
    ctx.set_font_size(24)
    ctx.set_source_rgb(0, 0, 0)
    ctx.move_to(x, y)
    ctx.show_text(line)


def ten(path):
    pdf = cairo.PDFSurface(path, 595, 842)
    ctx = cairo.Context(pdf)
    for n in range(1, 11):
        text(ctx, 72, 100, "Page %d" % n)
        ctx.show_page()
    pdf.finish()


def sizes(path):
    pdf = cairo.PDFSurface(path, 300, 400)
    for n in range(1, 6):
        pdf.set_size(200 + 100 * n, 300 + 100 * n)
        ctx = cairo.Context(pdf)
        text(ctx, 10 + 10 * n, 40, "Page %d" % n)
        for i in range(n - 1):
            shade = 40 * i
            paint_image(ctx, image_surface(10 * n, 5 * n, (shade, 0, 255 - shade)), 20 + 60 * i, 100, 50, 25)
        ctx.show_page()
    pdf.finish()


def image(path):
    pdf = cairo.PDFSurface(path, 595, 842)
    ctx = cairo.Context(pdf)
    paint_image(ctx, image_surface(120, 80, (200, 30, 30)), 100, 200, 60, 40)
    ctx.show_page()
    pdf.finish()


def pattern(path):
    pdf = cairo.PDFSurface(path, 300, 200)
    ctx = cairo.Context(pdf)
    paint_image(ctx, image_surface(121, 80), 10, 20, 121, 80)
    ctx.show_page()
    pdf.finish()


def words(path):
    pdf = cairo.PDFSurface(path, 595, 842)
    ctx = cairo.Context(pdf)
    text(ctx, 72, 100, "Benzene apg")
    text(ctx, 72, 160, "Toluene 12 mg")
    ctx.show_page()
    pdf.finish()


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    ten(os.path.join(folder, "ten.pdf"))
    sizes(os.path.join(folder, "sizes.pdf"))
    image(os.path.join(folder, "image.pdf"))
    pattern(os.path.join(folder, "pattern.pdf"))
    words(os.path.join(folder, "words.pdf"))


if __name__ == "__main__":
    main()
