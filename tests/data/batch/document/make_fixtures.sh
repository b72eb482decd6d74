#!/bin/sh
# Makes the picture fixtures of the document loader tests in this folder.
# Needs ImageMagick, libtiff-tools (tiffset) and python3-rdkit.
set -eu
cd "$(dirname "$0")"
convert=$(command -v convert-im6.q16 || command -v convert)

# Transparent background around a half-transparent red square (5..14).
"$convert" -size 20x20 xc:none -fill 'rgba(255,0,0,0.5)' -draw 'rectangle 5,5 14,14' \
    -define png:color-type=6 transparent.png

# A 4 x 3 picture with a different colour in every pixel, as a plain RGB
# TIFF; the second copy only differs in its orientation tag (3: turned by
# 180 degrees).
printf 'P3\n4 3\n255\n255 0 0  0 255 0  0 0 255  0 0 0\n255 255 0  0 255 255  255 0 255  128 128 128\n10 20 30  40 50 60  70 80 90  100 110 120\n' >pixels.ppm
"$convert" pixels.ppm -compress none -type TrueColor orient1.tif
cp orient1.tif orient3.tif
tiffset -s 274 3 orient3.tif
rm pixels.ppm

# Different X and Y resolutions.
"$convert" -size 8x8 xc:white -fill black -draw 'point 3,3' -units PixelsPerInch -density 300x600 \
    -type TrueColor resolution.tif

# The widest TIFF that loads and one pixel more: white RGB rows, PackBits
# compressed (ImageMagick's policy refuses such widths).
/usr/bin/python3 - <<'PY'
import struct

def packbits_white(count):
    out = bytearray()
    while count > 0:
        run = min(count, 128)
        out += bytes([(257 - run) & 0xFF if run > 1 else 0, 0xFF])
        count -= run
    return bytes(out)

def write_tiff(name, width):
    strip = packbits_white(width * 3)
    entries = [(256, 3, 1, width), (257, 3, 1, 1), (258, 3, 3, None), (259, 3, 1, 32773),
               (262, 3, 1, 2), (273, 4, 1, None), (277, 3, 1, 3), (278, 3, 1, 1), (279, 4, 1, len(strip))]
    ifd_offset = 8
    ifd_size = 2 + 12 * len(entries) + 4
    bits_offset = ifd_offset + ifd_size
    strip_offset = bits_offset + 6
    data = bytearray(b'II*\0' + struct.pack('<I', ifd_offset))
    data += struct.pack('<H', len(entries))
    for tag, kind, count, value in entries:
        if tag == 258:
            value = bits_offset
        elif tag == 273:
            value = strip_offset
        data += struct.pack('<HHI', tag, kind, count)
        data += struct.pack('<HH', value, 0) if kind == 3 and count == 1 else struct.pack('<I', value)
    data += struct.pack('<I', 0)
    data += struct.pack('<HHH', 8, 8, 8)
    data += strip
    open(name, 'wb').write(data)

write_tiff('wide32767.tif', 32767)
write_tiff('wide32768.tif', 32768)
PY

# A PNG whose header promises 70000 x 70000 pixels.
/usr/bin/python3 - <<'PY'
import struct, zlib

def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)

header = struct.pack('>IIBBBBB', 70000, 70000, 8, 2, 0, 0, 0)
png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(b'\0' * 64)) + chunk(b'IEND', b'')
open('huge.png', 'wb').write(png)
PY

# A structure drawing.
/usr/bin/python3 - <<'PY'
from rdkit import Chem
from rdkit.Chem import Draw
Draw.MolToFile(Chem.MolFromSmiles('c1ccccc1C(=O)O'), 'molecule.png', size=(120, 90))
PY

# Two drawings of the bench's smoke set side by side in one picture.
"$convert" ../../bench/smoke/chloroaniline-bw.png ../../bench/smoke/methylanisate-bw.png +append two-drawings.png
