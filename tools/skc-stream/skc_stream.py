#!/usr/bin/env python3
"""Writes an ISIS sketch stream from a readable list of records.

One record a line; '#' starts a comment. Every multi-byte value is
little-endian and the length field counts itself and the payload.

  version V            tag 1, u8
  totobjs N            tag 2, u16
  obj KIND             tag 3, u8; KIND is mol, bond, atom, sgroup or a number
  begin / end          tags 19 / 20
  coords X Y           tag 22, f32 x, f32 y (as the format stores them)
  atomtype CODE [V..]  tag 23, u16; code 275 takes u16 n and the n values
  alias TEXT           tag 25, u8 count and bytes
  charge|rad|mass|hshow N   tags 27, 28, 29, 98, u8
  abbrev B..           tag 60, u8 n, n s16 bond ids
  bondatoms A B        tag 39, s16, s16
  bondtype N           tag 40, u8
  stereo N             tag 41, u8
  sgname TEXT          tag 52
  sgtype N             tag 54, u8
  atchpt               tag 61
  sgatch B:A ..        tag 164, u8 n, u8 0, n x (s16 bond, s16 atom, 3 zero bytes)
  rec TAG FIELD..      any record; fields u8:V u16:V s16:V f32:V text:V
  bytes HEX..          raw bytes as they stand (for malformed streams)

A trailing "len=N" on a record line overrides its length field.

usage: skc_stream.py RECORDS [OUTPUT]   (without OUTPUT: hex on stdout)
"""
import struct
import sys

KINDS = {"mol": 12, "bond": 32, "atom": 33, "sgroup": 34}
BYTE_TAGS = {"charge": 27, "rad": 28, "mass": 29, "hshow": 98,
             "bondtype": 40, "stereo": 41, "sgtype": 54, "version": 1}


def text(value):
    data = value.encode("latin-1")
    if len(data) > 255:
        raise ValueError("text longer than 255 bytes")
    return struct.pack("<B", len(data)) + data


def field(item):
    kind, _, value = item.partition(":")
    if kind == "u8":
        return struct.pack("<B", int(value, 0))
    if kind == "u16":
        return struct.pack("<H", int(value, 0))
    if kind == "s16":
        return struct.pack("<h", int(value, 0))
    if kind == "f32":
        return struct.pack("<f", float(value))
    if kind == "text":
        return text(value)
    raise ValueError("unknown field " + item)


def record(tag, payload, length=None):
    if length is None:
        length = len(payload) + 2
    return struct.pack("<BH", tag, length) + payload


def encode_line(line):
    words = line.split()
    length = None
    if words and words[-1].startswith("len="):
        length = int(words.pop()[4:], 0)
    name, args = words[0], words[1:]
    if name == "bytes":
        return bytes.fromhex("".join(args))
    if name in BYTE_TAGS:
        return record(BYTE_TAGS[name], struct.pack("<B", int(args[0], 0)), length)
    if name == "totobjs":
        return record(2, struct.pack("<H", int(args[0], 0)), length)
    if name == "obj":
        kind = KINDS.get(args[0])
        return record(3, struct.pack("<B", kind if kind is not None else int(args[0], 0)), length)
    if name == "begin":
        return record(19, b"", length)
    if name == "end":
        return record(20, b"", length)
    if name == "coords":
        return record(22, struct.pack("<ff", float(args[0]), float(args[1])), length)
    if name == "atomtype":
        code = int(args[0], 0)
        payload = struct.pack("<H", code)
        if code == 275:
            values = [int(v, 0) for v in args[1:]]
            payload += struct.pack("<H", len(values)) + b"".join(struct.pack("<H", v) for v in values)
        return record(23, payload, length)
    if name == "alias":
        return record(25, text(line.split(None, 1)[1].rsplit(" len=", 1)[0]), length)
    if name == "sgname":
        return record(52, text(line.split(None, 1)[1].rsplit(" len=", 1)[0]), length)
    if name == "abbrev":
        ids = [int(v, 0) for v in args]
        return record(60, struct.pack("<B", len(ids)) + b"".join(struct.pack("<h", v) for v in ids), length)
    if name == "bondatoms":
        return record(39, struct.pack("<hh", int(args[0], 0), int(args[1], 0)), length)
    if name == "atchpt":
        return record(61, b"", length)
    if name == "sgatch":
        pairs = [tuple(int(v, 0) for v in a.split(":")) for a in args]
        payload = struct.pack("<BB", len(pairs), 0)
        for bond, atom in pairs:
            payload += struct.pack("<hh", bond, atom) + b"\0\0\0"
        return record(164, payload, length)
    if name == "rec":
        return record(int(args[0], 0), b"".join(field(a) for a in args[1:]), length)
    raise ValueError("unknown record " + name)


def encode(lines):
    out = b""
    for number, raw in enumerate(lines, 1):
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        try:
            out += encode_line(line)
        except (ValueError, IndexError, struct.error) as error:
            raise SystemExit("line %d: %s" % (number, error))
    return out


def main(argv):
    if len(argv) < 2:
        raise SystemExit(__doc__)
    with open(argv[1], encoding="utf-8") as source:
        data = encode(source.readlines())
    if len(argv) > 2:
        with open(argv[2], "wb") as target:
            target.write(data)
    else:
        print(data.hex(" "))


if __name__ == "__main__":
    main(sys.argv)
