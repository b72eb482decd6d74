#!/usr/bin/env python3
"""Writes pictures whose headers promise more pixels than the loaders take.

Usage: make_large_pictures.py OUTPUT_DIR

  header30000.png  69 bytes: a PNG header of 30000 x 30000 RGB pixels with an
                   IDAT of a few zero bytes
  bomb30000.png    the same picture with all its rows: 2.7 GB of zeros
                   deflated to about 3 MB
  header32767.tif  a TIFF header of 32767 x 32767 RGB pixels whose one strip
                   is not in the file
  image12000.pdf   a page holding one white 12000 x 9000 grey image, its
                   bits deflated to about 13 kB
"""

import os
import struct
import sys
import zlib


def chunk(kind, data):
    crc = zlib.crc32(kind + data) & 0xFFFFFFFF
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", crc)


def png(width, height, idat):
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", idat) + chunk(b"IEND", b"")


def zeros_zlib(row, rows):
    """A zlib stream of rows x row zero bytes, built from one deflate block
    repeated: a block made after a full flush refers to nothing before it."""
    deflate = zlib.compressobj(9, zlib.DEFLATED, -15)
    block = deflate.compress(b"\0" * row) + deflate.flush(zlib.Z_FULL_FLUSH)
    final = zlib.compressobj(9, zlib.DEFLATED, -15).flush()
    adler = ((row * rows) % 65521) << 16 | 1  # of zeros only
    return b"\x78\xda" + block * rows + final + struct.pack(">I", adler)


def tiff_header(width, height):
    entries = [(256, 4, 1, width), (257, 4, 1, height), (258, 3, 1, 8), (259, 3, 1, 1), (262, 3, 1, 2),
               (273, 4, 1, 1 << 20), (277, 3, 1, 3), (278, 4, 1, height), (279, 4, 1, width * height * 3)]
    data = bytearray(b"II*\0" + struct.pack("<I", 8) + struct.pack("<H", len(entries)))
    for tag, kind, count, value in entries:
        data += struct.pack("<HHI", tag, kind, count)
        data += struct.pack("<HH", value, 0) if kind == 3 else struct.pack("<I", value)
    return bytes(data + struct.pack("<I", 0))


def pdf_with_image(width, height):
    bits = zlib.compress(b"\xff" * ((width + 7) // 8 * height), 9)
    content = b"q 500 0 0 375 50 50 cm /Im0 Do Q"
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 475] /Resources << /XObject << /Im0 5 0 R >> >> "
        b"/Contents 4 0 R >>",
        b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream",
        b"<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceGray /BitsPerComponent 1 "
        b"/Filter /FlateDecode /Length %d >>\nstream\n" % (width, height, len(bits)) + bits + b"\nendstream",
    ]
    out = bytearray(b"%PDF-1.4\n")
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return bytes(out)


def main():
    out = sys.argv[1]
    with open(os.path.join(out, "header30000.png"), "wb") as f:
        f.write(png(30000, 30000, zlib.compress(b"\0" * 64)))
    with open(os.path.join(out, "bomb30000.png"), "wb") as f:
        f.write(png(30000, 30000, zeros_zlib(1 + 30000 * 3, 30000)))
    with open(os.path.join(out, "header32767.tif"), "wb") as f:
        f.write(tiff_header(32767, 32767))
    with open(os.path.join(out, "image12000.pdf"), "wb") as f:
        f.write(pdf_with_image(12000, 9000))


if __name__ == "__main__":
    main()
