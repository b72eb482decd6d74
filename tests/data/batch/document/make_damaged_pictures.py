#!/usr/bin/env python3
"""Writes whole and damaged pictures of one drawing of ours in each format.

Usage: make_damaged_pictures.py OUTPUT_DIR

The drawing is 4-chloroaniline of the smoke set (tests/data/bench/smoke):
chloroaniline-bw.png, and chloroaniline-scan.jpg for JPEG. Each whole-*
file reads as the drawing; every other file is damaged in a way the
decoders draw around without an error:

  whole.png, png-bad-deflate.png   a byte of the compressed pixels changed,
                                   the chunk's CRC made right again
  png-short-deflate.png            the compressed pixels end at half, in a
                                   whole chunk with a right CRC
  whole.jpg, jpeg-cut-60.jpg, jpeg-cut-85.jpg   cut at 60 and 85 %
  whole.gif, gif-two-bits.gif      two bits of the LZW data flipped
  gif-cut-70.gif                   cut at 70 %
  whole.tif, tiff-lzw-byte.tif     an LZW TIFF, one byte of its strip changed
  whole.bmp, bmp-palette-ffffffff.bmp   an 8-bit BMP; its colours-used
                                   field set to 0xFFFFFFFF
  bmp-info-size.bmp                its information block size 0xFFFFFF00
  whole.pbm, pbm-cut-70.pbm        a binary PBM cut at 70 %
  whole-plain.pbm, pbm-plain-cut-50.pbm   a plain (ASCII) PBM cut at 50 %

Only the standard library is needed: the PNG is decoded, and the GIF and
the TIFF are encoded, here.
"""

import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SMOKE = os.path.join(HERE, "..", "..", "bench", "smoke")


def chunk(kind, data):
    crc = zlib.crc32(kind + data) & 0xFFFFFFFF
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", crc)


def chunks(png):
    at = 8
    while at < len(png):
        (length,) = struct.unpack(">I", png[at:at + 4])
        yield png[at + 4:at + 8], png[at + 8:at + 8 + length]
        at += 12 + length


def read_bilevel_png(png):
    """Rows of 0 (black) and 1 (white) of a 1-bit grey, non-interlaced PNG."""
    header = next(data for kind, data in chunks(png) if kind == b"IHDR")
    width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", header)
    assert (depth, colour, interlace) == (1, 0, 0)
    raw = zlib.decompress(b"".join(data for kind, data in chunks(png) if kind == b"IDAT"))
    stride = (width + 7) // 8
    rows, previous = [], bytearray(stride)
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        kind, row = line[0], bytearray(line[1:])
        for i in range(stride):
            left = row[i - 1] if i else 0
            up = previous[i]
            upleft = previous[i - 1] if i else 0
            if kind == 1:
                row[i] = (row[i] + left) & 0xFF
            elif kind == 2:
                row[i] = (row[i] + up) & 0xFF
            elif kind == 3:
                row[i] = (row[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - upleft
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - upleft)
                pred = left if pa <= pb and pa <= pc else up if pb <= pc else upleft
                row[i] = (row[i] + pred) & 0xFF
        rows.append([(row[x // 8] >> (7 - x % 8)) & 1 for x in range(width)])
        previous = row
    return width, height, rows


class BitWriter:
    def __init__(self, msb_first):
        self.msb_first = msb_first
        self.bits = 0
        self.count = 0
        self.out = bytearray()

    def write(self, code, size):
        if self.msb_first:
            self.bits = (self.bits << size) | code
            self.count += size
            while self.count >= 8:
                self.count -= 8
                self.out.append((self.bits >> self.count) & 0xFF)
        else:
            self.bits |= code << self.count
            self.count += size
            while self.count >= 8:
                self.out.append(self.bits & 0xFF)
                self.bits >>= 8
                self.count -= 8

    def finish(self):
        if self.count:
            self.out.append((self.bits << (8 - self.count)) & 0xFF if self.msb_first else self.bits & 0xFF)
        return bytes(self.out)


def gif_lzw(pixels, minimum):
    """GIF's LZW: codes least significant bit first, widening as the table grows."""
    clear, end = 1 << minimum, (1 << minimum) + 1
    writer = BitWriter(False)
    size, table, free = minimum + 1, {}, end + 1
    writer.write(clear, size)
    prefix = None
    for pixel in pixels:
        if prefix is None:
            prefix = pixel
            continue
        if (prefix, pixel) in table:
            prefix = table[(prefix, pixel)]
            continue
        writer.write(prefix, size)
        if free < 4096:
            table[(prefix, pixel)] = free
            free += 1
            if free > 1 << size and size < 12:
                size += 1
        else:
            writer.write(clear, size)
            size, table, free = minimum + 1, {}, end + 1
        prefix = pixel
    writer.write(prefix, size)
    writer.write(end, size)
    return writer.finish()


def gif(width, height, rows):
    pixels = [p for row in rows for p in row]
    data = gif_lzw(pixels, 2)
    blocks = b"".join(bytes([len(data[i:i + 255])]) + data[i:i + 255] for i in range(0, len(data), 255))
    palette = b"\x00\x00\x00\xff\xff\xff" + b"\x00" * 6  # four entries: black, white, unused
    return (b"GIF89a" + struct.pack("<HHBBB", width, height, 0x81, 1, 0) + palette +
            b"\x2c" + struct.pack("<HHHHB", 0, 0, width, height, 0) + b"\x02" + blocks + b"\x00" + b"\x3b")


def tiff_lzw_strip(data):
    """TIFF's LZW with a clear code every 250 codes, so that codes stay 9 bits."""
    writer = BitWriter(True)
    codes = 0
    writer.write(256, 9)
    table, free, prefix = {}, 258, None
    for byte in data:
        if prefix is None:
            prefix = byte
            continue
        if (prefix, byte) in table:
            prefix = table[(prefix, byte)]
            continue
        writer.write(prefix, 9)
        codes += 1
        if codes < 250:
            table[(prefix, byte)] = free
            free += 1
        else:
            writer.write(256, 9)
            table, free, codes = {}, 258, 0
        prefix = byte
    writer.write(prefix, 9)
    writer.write(257, 9)
    return writer.finish()


def tiff(width, height, rows):
    """An 8-bit grey TIFF, one LZW strip."""
    strip = tiff_lzw_strip(bytes(255 * p for row in rows for p in row))
    entries = [(256, 4, width), (257, 4, height), (258, 3, 8), (259, 3, 5), (262, 3, 1),
               (273, 4, 8), (277, 3, 1), (278, 4, height), (279, 4, len(strip))]
    directory = struct.pack("<H", len(entries))
    for tag, kind, value in entries:
        directory += struct.pack("<HHI", tag, kind, 1) + (struct.pack("<HH", value, 0) if kind == 3
                                                          else struct.pack("<I", value))
    directory += struct.pack("<I", 0)
    return b"II*\x00" + struct.pack("<I", 8 + len(strip)) + strip + directory


def bmp(width, height, rows):
    """An 8-bit BMP with a two-colour palette, rows bottom up."""
    stride = (width + 3) // 4 * 4
    pixels = b"".join(bytes(row) + b"\x00" * (stride - width) for row in reversed(rows))
    palette = b"\x00\x00\x00\x00\xff\xff\xff\x00"
    offset = 14 + 40 + len(palette)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(pixels), 2835, 2835, 2, 0)
    return b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset) + info + palette + pixels


def pbm(width, height, rows, plain):
    if plain:
        lines = ["".join("0" if p else "1" for p in row) for row in rows]
        return ("P1\n# 4-chloroaniline\n%d %d\n" % (width, height) + "\n".join(lines) + "\n").encode()
    stride = (width + 7) // 8
    data = bytearray()
    for row in rows:
        line = bytearray(stride)
        for x, p in enumerate(row):
            if not p:
                line[x // 8] |= 0x80 >> (x % 8)
        data += line
    return b"P4\n%d %d\n" % (width, height) + bytes(data)


def with_png_pixels(png, change):
    """The PNG with its one IDAT's data changed and its CRC made right."""
    out = png[:8]
    for kind, data in chunks(png):
        out += chunk(kind, change(data) if kind == b"IDAT" else data)
    return out


def flip_byte(data, at, mask):
    data = bytearray(data)
    data[at] ^= mask
    return bytes(data)


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(SMOKE, "chloroaniline-bw.png"), "rb") as f:
        png = f.read()
    with open(os.path.join(SMOKE, "chloroaniline-scan.jpg"), "rb") as f:
        jpeg = f.read()
    width, height, rows = read_bilevel_png(png)
    pictures = {}
    pictures["whole.png"] = png
    idat_count = sum(1 for kind, _ in chunks(png) if kind == b"IDAT")
    assert idat_count == 1
    pictures["png-bad-deflate.png"] = with_png_pixels(png, lambda d: flip_byte(d, len(d) // 2, 0x10))
    pictures["png-short-deflate.png"] = with_png_pixels(
        png, lambda d: zlib.compress(zlib.decompress(d)[:len(zlib.decompress(d)) // 2], 9))
    pictures["whole.jpg"] = jpeg
    pictures["jpeg-cut-60.jpg"] = jpeg[:len(jpeg) * 60 // 100]
    pictures["jpeg-cut-85.jpg"] = jpeg[:len(jpeg) * 85 // 100]
    whole_gif = gif(width, height, rows)
    pictures["whole.gif"] = whole_gif
    data_start = whole_gif.index(b"\x2c") + 11  # image descriptor, code size, first block length
    middle = data_start + (len(whole_gif) - data_start) // 2
    pictures["gif-two-bits.gif"] = flip_byte(flip_byte(whole_gif, middle, 0x04), middle + 37, 0x20)
    pictures["gif-cut-70.gif"] = whole_gif[:len(whole_gif) * 70 // 100]
    whole_tiff = tiff(width, height, rows)
    pictures["whole.tif"] = whole_tiff
    strip_end = struct.unpack("<I", whole_tiff[4:8])[0]
    pictures["tiff-lzw-byte.tif"] = flip_byte(whole_tiff, 8 + (strip_end - 8) // 2, 0xFF)
    whole_bmp = bmp(width, height, rows)
    pictures["whole.bmp"] = whole_bmp
    pictures["bmp-palette-ffffffff.bmp"] = whole_bmp[:46] + struct.pack("<I", 0xFFFFFFFF) + whole_bmp[50:]
    pictures["bmp-info-size.bmp"] = whole_bmp[:14] + struct.pack("<I", 0xFFFFFF00) + whole_bmp[18:]
    whole_pbm = pbm(width, height, rows, False)
    pictures["whole.pbm"] = whole_pbm
    pictures["pbm-cut-70.pbm"] = whole_pbm[:len(whole_pbm) * 70 // 100]
    plain_pbm = pbm(width, height, rows, True)
    pictures["whole-plain.pbm"] = plain_pbm
    pictures["pbm-plain-cut-50.pbm"] = plain_pbm[:len(plain_pbm) // 2]
    for name, data in pictures.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
