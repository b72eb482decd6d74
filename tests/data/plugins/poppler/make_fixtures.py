#!/usr/bin/python3
"""Writes the PDF fixtures of the pdfplugin tests into this folder.

Needs python3-cairo, fonts-liberation and qpdf. Run with the system
interpreter: /usr/bin/python3 make_fixtures.py
"""
import os
import subprocess

import cairo

HERE = os.path.dirname(os.path.abspath(__file__))


def out(name):
    return os.path.join(HERE, name)


def rotate(src, dst):
    subprocess.run(["qpdf", "--rotate=+90:1", out(src), out(dst)], check=True)


def text_pdf():
    # Page 1: two words in Liberation Sans; page 2: empty.
    surface = cairo.PDFSurface(out("text.pdf"), 300, 100)
    ctx = cairo.Context(surface)
    ctx.select_font_face("Liberation Sans")
    ctx.set_font_size(24)
    ctx.move_to(20, 50)
    ctx.show_text("Benzene apg")
    surface.show_page()
    surface.show_page()
    surface.finish()
    rotate("text.pdf", "text-rotated.pdf")


def vectors_pdf():
    surface = cairo.PDFSurface(out("vectors.pdf"), 300, 200)
    ctx = cairo.Context(surface)
    ctx.set_line_width(1)

    # 1: one black line from (10, 20) to (110, 70).
    ctx.set_source_rgb(0, 0, 0)
    ctx.move_to(10, 20)
    ctx.line_to(110, 70)
    ctx.stroke()
    surface.show_page()

    # 2: rectangle filled white and stroked black.
    ctx.rectangle(50, 50, 100, 60)
    ctx.set_source_rgb(1, 1, 1)
    ctx.fill_preserve()
    ctx.set_source_rgb(0, 0, 0)
    ctx.stroke()
    surface.show_page()

    # 3: the same rectangle filled in grey 0.99.
    ctx.rectangle(50, 50, 100, 60)
    ctx.set_source_rgb(0.99, 0.99, 0.99)
    ctx.fill_preserve()
    ctx.set_source_rgb(0, 0, 0)
    ctx.stroke()
    surface.show_page()

    # 4: a move and one Bezier segment.
    ctx.move_to(20, 20)
    ctx.curve_to(40, 0, 80, 60, 100, 20)
    ctx.stroke()
    surface.show_page()

    # 5: text only.
    ctx.select_font_face("Liberation Sans")
    ctx.set_font_size(12)
    ctx.move_to(20, 50)
    ctx.show_text("Text only")
    surface.show_page()

    # 6: 120 separate line subpaths in one stroke, x = 1 .. 120.
    for i in range(120):
        ctx.move_to(1 + i * 2, 10)
        ctx.line_to(1 + i * 2, 10 + (i % 7) + 1)
    ctx.stroke()
    surface.show_page()
    surface.finish()


def a4_pdf():
    surface = cairo.PDFSurface(out("a4.pdf"), 595.3, 841.9)
    surface.show_page()
    surface.finish()
    rotate("a4.pdf", "a4-rotated.pdf")


def raster_pdf():
    # A black square from (10, 10) to (20, 20) on a 200 x 100 page.
    surface = cairo.PDFSurface(out("raster.pdf"), 200, 100)
    ctx = cairo.Context(surface)
    ctx.rectangle(10, 10, 10, 10)
    ctx.set_source_rgb(0, 0, 0)
    ctx.fill()
    surface.show_page()
    surface.finish()


CORNERS = {  # quadrant -> colour
    "top-left": (255, 0, 0),
    "top-right": (0, 255, 0),
    "bottom-left": (0, 0, 255),
    "bottom-right": (255, 255, 0),
}


def image_pdf():
    width, height = 300, 200
    img = cairo.ImageSurface(cairo.FORMAT_RGB24, width, height)
    ictx = cairo.Context(img)
    quads = {
        "top-left": (0, 0), "top-right": (width / 2, 0),
        "bottom-left": (0, height / 2), "bottom-right": (width / 2, height / 2),
    }
    for name, (x, y) in quads.items():
        r, g, b = CORNERS[name]
        ictx.set_source_rgb(r / 255, g / 255, b / 255)
        ictx.rectangle(x, y, width / 2, height / 2)
        ictx.fill()
    surface = cairo.PDFSurface(out("image.pdf"), 400, 300)
    ctx = cairo.Context(surface)
    ctx.set_source_surface(img, 50, 50)
    ctx.paint()
    surface.show_page()
    surface.finish()
    rotate("image.pdf", "image-rotated.pdf")


def stream(dictionary, data):
    if isinstance(data, str):
        data = data.encode("latin-1")
    return b"<< " + dictionary.encode("latin-1") + b" /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"


def write_unindexed_pdf(path, objects):
    """Writes objects 1..n with no usable cross-reference table."""
    body = b"%PDF-1.4\n"
    for number, obj in enumerate(objects, start=1):
        if isinstance(obj, str):
            obj = obj.encode("latin-1")
        body += b"%d 0 obj\n" % number + obj + b"\nendobj\n"
    body += b"trailer\n<< /Root 1 0 R /Size %d >>\n%%%%EOF\n" % (len(objects) + 1)
    with open(path, "wb") as f:
        f.write(body)


def handmade_pdf():
    """Images poppler sees exactly as written; qpdf rebuilds the xref."""
    # 10 x 2 samples of 1 bit, rows of 2 bytes; the 6 padding bits are set
    # so that a reader that keeps them shows it.
    one_bit = bytes([0b10110010, 0b01111111, 0b01001101, 0b11111111])
    mask = stream("/Type /XObject /Subtype /Image /Width 10 /Height 2 "
                  "/ImageMask true /BitsPerComponent 1 /Decode [1 0]",
                  one_bit.decode("latin-1"))
    grey = stream("/Type /XObject /Subtype /Image /Width 10 /Height 2 "
                  "/ColorSpace /DeviceGray /BitsPerComponent 1 /Decode [1 0]",
                  one_bit.decode("latin-1"))
    palette = stream("/Type /XObject /Subtype /Image /Width 10 /Height 2 "
                     "/ColorSpace [/Indexed /DeviceRGB 1 <FF00000000FF>] "
                     "/BitsPerComponent 1",
                     one_bit.decode("latin-1"))
    page1 = ("q 100 0 0 20 10 120 cm /Mask Do Q\n"
             "q 100 0 0 20 10 70 cm /Grey Do Q\n"
             "q 100 0 0 20 10 20 cm /Pal Do Q\n")

    # Page 2: an inline 120 x 80 1-bit image, then a 5 x 2 RGB XObject twice.
    inline_rows = bytes((r * 7 + c) & 0xFF for r in range(80) for c in range(15))
    inline_data = inline_rows.hex().upper() + ">"
    page2 = ("q 120 0 0 80 10 10 cm\nBI /W 120 /H 80 /BPC 1 /CS /G /F /AHx ID\n"
             + inline_data + "\nEI Q\n"
             "q 50 0 0 20 150 10 cm /Small Do Q\n"
             "q 50 0 0 20 150 50 cm /Small Do Q\n")
    small_pixels = bytes([
        255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30, 40, 50, 60,
        70, 80, 90, 100, 110, 120, 130, 140, 150, 160, 170, 180, 190, 200, 210,
    ])
    small = stream("/Type /XObject /Subtype /Image /Width 5 /Height 2 "
                   "/ColorSpace /DeviceRGB /BitsPerComponent 8",
                   small_pixels.decode("latin-1"))

    # Page 3: the 5 x 2 image only inside a tiling pattern.
    pattern = stream("/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 "
                     "/BBox [0 0 10 10] /XStep 10 /YStep 10 "
                     "/Resources << /XObject << /Small 8 0 R >> >>",
                     "q 10 0 0 10 0 0 cm /Small Do Q")
    page3 = "/Pattern cs /P0 scn 20 20 30 10 re f\n"

    objects = [
        "<< /Type /Catalog /Pages 2 0 R >>",                                   # 1
        "<< /Type /Pages /Kids [3 0 R 9 0 R 11 0 R] /Count 3 >>",              # 2
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 150] "
        "/Resources << /XObject << /Mask 5 0 R /Grey 6 0 R /Pal 7 0 R >> >> "
        "/Contents 4 0 R >>",                                                  # 3
        stream("", page1),                                                     # 4
        mask,                                                                  # 5
        grey,                                                                  # 6
        palette,                                                               # 7
        small,                                                                 # 8
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 150] "
        "/Resources << /XObject << /Small 8 0 R >> >> /Contents 10 0 R >>",    # 9
        stream("", page2),                                                     # 10
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] "
        "/Resources << /Pattern << /P0 12 0 R >> >> /Contents 13 0 R >>",      # 11
        pattern,                                                               # 12
        stream("", page3),                                                     # 13
    ]
    raw = out("handmade-raw.pdf")
    write_unindexed_pdf(raw, objects)
    rebuild(raw, out("handmade.pdf"))


def broken_pdf():
    """Images whose data lie: a short stream and an absurd size."""
    page = ("q 50 0 0 50 10 10 cm /Short Do Q\n"
            "q 50 0 0 50 70 10 cm /Huge Do Q\n")
    objects = [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] "
        "/Resources << /XObject << /Short 5 0 R /Huge 6 0 R >> >> /Contents 4 0 R >>",
        stream("", page),
        stream("/Type /XObject /Subtype /Image /Width 10 /Height 10 "
               "/ColorSpace /DeviceRGB /BitsPerComponent 8", "\x80\x80\x80\x80\x80"),
        stream("/Type /XObject /Subtype /Image /Width 100000 /Height 100000 "
               "/ColorSpace /DeviceGray /BitsPerComponent 8", "\x00"),
    ]
    raw = out("broken-raw.pdf")
    write_unindexed_pdf(raw, objects)
    rebuild(raw, out("broken.pdf"))


def rebuild(raw, dst):
    # qpdf warns about the missing xref (exit status 3) and writes a sound one.
    result = subprocess.run(["qpdf", "--stream-data=uncompress", raw, dst])
    if result.returncode not in (0, 3):
        raise SystemExit("qpdf failed on " + raw)
    os.remove(raw)


if __name__ == "__main__":
    text_pdf()
    vectors_pdf()
    a4_pdf()
    raster_pdf()
    image_pdf()
    handmade_pdf()
    broken_pdf()
