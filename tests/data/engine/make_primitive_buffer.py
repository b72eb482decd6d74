#!/usr/bin/env python3
"""Writes a zlib-compressed primitive buffer of COUNT two-point lines.

Usage: make_primitive_buffer.py COUNT OUTPUT

The buffer inflates to 4 + 21 x COUNT bytes; the engine tests store the
file as a vector buffer's raw bytes with that "declared_size", so that the
loader inflates it and reads every line.
"""

import struct
import sys
import zlib


def main():
    count = int(sys.argv[1])
    line = struct.pack("<Bi4f", 0, 2, 10.0, 20.0, 30.0, 40.0)
    deflate = zlib.compressobj(9)
    with open(sys.argv[2], "wb") as out:
        out.write(deflate.compress(struct.pack("<i", count)))
        chunk = line * 4096
        whole, rest = divmod(count, 4096)
        for _ in range(whole):
            out.write(deflate.compress(chunk))
        out.write(deflate.compress(line * rest))
        out.write(deflate.flush())


if __name__ == "__main__":
    main()
