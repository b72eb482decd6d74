#!/usr/bin/env python3
"""Writes a zlib stream that inflates to SIZE zero bytes, without holding them.

Usage: make_zero_buffer.py SIZE OUTPUT

The engine tests store it as a buffer's raw bytes with "declared_size": SIZE,
which makes the loader inflate it: about 1 MB for 1 GiB.
"""

import struct
import sys
import zlib

PIECE = 1 << 20


def block(count):
    # A block made after a full flush refers to nothing before it.
    deflate = zlib.compressobj(9, zlib.DEFLATED, -15)
    return deflate.compress(b"\0" * count) + deflate.flush(zlib.Z_FULL_FLUSH)


def main():
    size = int(sys.argv[1])
    pieces, rest = divmod(size, PIECE)
    with open(sys.argv[2], "wb") as out:
        out.write(b"\x78\xda")
        whole = block(PIECE)
        for _ in range(pieces):
            out.write(whole)
        if rest:
            out.write(block(rest))
        out.write(zlib.compressobj(9, zlib.DEFLATED, -15).flush())
        out.write(struct.pack(">I", (size % 65521) << 16 | 1))  # Adler-32 of zeros


if __name__ == "__main__":
    main()
