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
rings.pdf   one US Letter page with a benzene ring of 14.4-point bonds drawn
            in lines near its top left corner (centre 60, 60) and one near
            its bottom right corner (centre 552, 732).
"""

import math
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


def benzene(ctx, cx, cy, bond=14.4):
    corners = [(cx + bond * math.cos(math.pi / 6 + k * math.pi / 3),
                cy + bond * math.sin(math.pi / 6 + k * math.pi / 3)) for k in range(6)]
    ctx.set_source_rgb(0, 0, 0)
    ctx.set_line_width(1.0)
    for k in range(6):
        ctx.move_to(*corners[k])
        ctx.line_to(*corners[(k + 1) % 6])
        ctx.stroke()
    # The inner lines of every other side: 3.5 points in, an eighth shorter
    # at each end.
    for k in range(0, 6, 2):
        (x0, y0), (x1, y1) = corners[k], corners[(k + 1) % 6]
        points = []
        for (x, y) in ((x0 + (x1 - x0) / 8, y0 + (y1 - y0) / 8), (x1 - (x1 - x0) / 8, y1 - (y1 - y0) / 8)):
            dx, dy = cx - x, cy - y
            norm = math.hypot(dx, dy)
            points.append((x + 3.5 * dx / norm, y + 3.5 * dy / norm))
        ctx.move_to(*points[0])
        ctx.line_to(*points[1])
        ctx.stroke()


def rings(path):
    pdf = cairo.PDFSurface(path, 612, 792)
    ctx = cairo.Context(pdf)
    benzene(ctx, 60, 60)
    benzene(ctx, 552, 732)
    pdf.finish()


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    ten(os.path.join(folder, "ten.pdf"))
    sizes(os.path.join(folder, "sizes.pdf"))
    image(os.path.join(folder, "image.pdf"))
    pattern(os.path.join(folder, "pattern.pdf"))
    words(os.path.join(folder, "words.pdf"))
    rings(os.path.join(folder, "rings.pdf"))


if __name__ == "__main__":
    main()
