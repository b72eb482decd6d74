#!/usr/bin/python3
# Writes blank.png, a white 200 x 100 RGB picture, with the standard library.
import os
import struct
import zlib

WIDTH, HEIGHT = 200, 100


def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)


rows = b''.join(b'\x00' + b'\xff' * WIDTH * 3 for _ in range(HEIGHT))
png = (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', WIDTH, HEIGHT, 8, 2, 0, 0, 0)) +
       chunk(b'IDAT', zlib.compress(rows, 9)) + chunk(b'IEND', b''))
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), 'blank.png'), 'wb') as out:
    out.write(png)
