#!/usr/bin/env python3
"""Lists the records of a CDX file: header, objects with their ids, properties
with decoded values, end marks. Standard library only.

Usage: cdx_dump.py FILE [--raw]

Output, one record a line, indented two blanks per open object:
  header VjCD0100 04030201 <ten bytes in hex>
  object <name> id=<id>
  prop <name> len=<n> <value>
  end
  trailing <n>          (bytes after the outermost end mark, when any)
  error <text>          (and exit status 1) for a damaged file
With --raw every property also shows its data bytes in hex.
"""

import struct
import sys

OBJECTS = {
    0x8000: "Document", 0x8001: "Page", 0x8003: "Fragment", 0x8004: "Node",
    0x8005: "Bond", 0x8006: "Text", 0x800A: "NamedAlternativeGroup",
    0x8021: "Geometry",
}

# code: (name, type)
PROPERTIES = {
    0x0003: ("CreationProgram", "string"),
    0x0008: ("Name", "string"),
    0x0010: ("ChemicalWarning", "string"),
    0x0100: ("FontTable", "fonttable"),
    0x0200: ("2DPosition", "point"),
    0x0204: ("BoundingBox", "rect"),
    0x0300: ("ColorTable", "colortable"),
    0x0301: ("ForegroundColor", "uint16"),
    0x0302: ("BackgroundColor", "uint16"),
    0x0400: ("Node_Type", "int16"),
    0x0401: ("Node_LabelDisplay", "int8"),
    0x0402: ("Node_Element", "int16"),
    0x0420: ("Atom_Isotope", "int16"),
    0x0421: ("Atom_Charge", "int8"),
    0x0422: ("Atom_Radical", "int8"),
    0x042B: ("Atom_NumHydrogens", "int16"),
    0x0431: ("Atom_BondOrdering", "ids"),
    0x0434: ("Atom_AltGroupID", "int32"),
    0x043A: ("Atom_ShowQuery", "bool"),
    0x043B: ("Atom_ShowStereo", "bool"),
    0x043C: ("Atom_ShowAtomNumber", "bool"),
    0x0442: ("Atom_ShowTerminalCarbonLabels", "implied"),
    0x0444: ("Atom_HideImplicitHydrogens", "implied"),
    0x0445: ("Atom_ShowEnhancedStereo", "bool"),
    0x0505: ("Frag_ConnectionOrder", "ids"),
    0x0600: ("Bond_Order", "uint16"),
    0x0601: ("Bond_Display", "int16"),
    0x0604: ("Bond_Begin", "int32"),
    0x0605: ("Bond_End", "int32"),
    0x060C: ("Bond_ShowQuery", "bool"),
    0x060D: ("Bond_ShowStereo", "bool"),
    0x060F: ("Bond_ShowRxn", "bool"),
    0x0700: ("Text", "styledstring"),
    0x0705: ("LabelAlignment", "int8"),
    0x0706: ("LabelLineHeight", "int16"),
    0x0707: ("CaptionLineHeight", "int16"),
    0x0708: ("InterpretChemically", "implied"),
    0x0802: ("PrintMargins", "rect"),
    0x0803: ("ChainAngle", "int32"),
    0x0804: ("BondSpacing", "int16"),
    0x0805: ("BondLength", "int32"),
    0x0806: ("BoldWidth", "int32"),
    0x0807: ("LineWidth", "int32"),
    0x0808: ("MarginWidth", "int32"),
    0x0809: ("HashSpacing", "int32"),
    0x080A: ("LabelStyle", "fontstyle"),
    0x080B: ("CaptionStyle", "fontstyle"),
    0x080C: ("CaptionJustification", "int8"),
    0x0811: ("DrawingSpaceType", "uint8"),
    0x0812: ("Width", "int32"),
    0x0813: ("Height", "int32"),
    0x081F: ("CaptionStyleFace", "int16"),
    0x0822: ("BondSpacingAbs", "int32"),
}

SCALARS = {"int8": "<b", "uint8": "<B", "int16": "<h", "uint16": "<H", "int32": "<i", "bool": "<B"}


class Damaged(Exception):
    pass


def text_of(data):
    return data.decode("latin-1").encode("unicode_escape").decode("ascii").replace(" ", "\\x20")


def decode(kind, data):
    n = len(data)
    if kind in SCALARS:
        size = struct.calcsize(SCALARS[kind])
        if n != size:
            raise Damaged("length %d for a %s" % (n, kind))
        return str(struct.unpack(SCALARS[kind], data)[0])
    if kind == "implied":
        if n != 0:
            raise Damaged("length %d for an implied boolean" % n)
        return "true"
    if kind == "point":
        if n != 8:
            raise Damaged("length %d for a point" % n)
        y, x = struct.unpack("<ii", data)
        return "y=%d x=%d" % (y, x)
    if kind == "rect":
        if n != 16:
            raise Damaged("length %d for a rectangle" % n)
        return "top=%d left=%d bottom=%d right=%d" % struct.unpack("<iiii", data)
    if kind == "ids":
        if n % 4:
            raise Damaged("length %d for an id array" % n)
        return " ".join(str(v) for v in struct.unpack("<%di" % (n // 4), data)) or "-"
    if kind == "fontstyle":
        if n != 8:
            raise Damaged("length %d for a font style" % n)
        return "font=%d face=0x%x size=%d color=%d" % struct.unpack("<HHHH", data)
    if kind in ("string", "styledstring"):
        if n < 2:
            raise Damaged("string of length %d" % n)
        runs = struct.unpack("<H", data[:2])[0]
        if 2 + 10 * runs > n:
            raise Damaged("%d style runs in %d bytes" % (runs, n))
        parts = ["runs=%d" % runs]
        for r in range(runs):
            start, font, face, size, color = struct.unpack("<HHHHH", data[2 + 10 * r:12 + 10 * r])
            parts.append("[%d font=%d face=0x%x size=%d color=%d]" % (start, font, face, size, color))
        parts.append("text=" + text_of(data[2 + 10 * runs:]))
        return " ".join(parts)
    if kind == "colortable":
        if n < 2:
            raise Damaged("colour table of length %d" % n)
        count = struct.unpack("<H", data[:2])[0]
        if n != 2 + 6 * count:
            raise Damaged("%d colours in %d bytes" % (count, n))
        colors = [struct.unpack("<HHH", data[2 + 6 * i:8 + 6 * i]) for i in range(count)]
        return "count=%d " % count + " ".join("%04x%04x%04x" % c for c in colors)
    if kind == "fonttable":
        if n < 4:
            raise Damaged("font table of length %d" % n)
        platform, count = struct.unpack("<HH", data[:4])
        pos = 4
        fonts = []
        for _ in range(count):
            if pos + 6 > n:
                raise Damaged("font table ends early")
            fid, charset, length = struct.unpack("<HHH", data[pos:pos + 6])
            pos += 6
            if pos + length > n:
                raise Damaged("font name runs past the table")
            fonts.append("%d:%d:%s" % (fid, charset, text_of(data[pos:pos + length])))
            pos += length
        if pos != n:
            raise Damaged("font table has %d extra bytes" % (n - pos))
        return "platform=%d count=%d " % (platform, count) + " ".join(fonts)
    return data.hex()


def dump(data, raw, out):
    if len(data) < 22 or data[:8] != b"VjCD0100":
        raise Damaged("not a CDX header")
    out.append("header %s %s %s" % (data[:8].decode("ascii"), data[8:12].hex(), data[12:22].hex()))
    pos = 22
    # Other producers begin the document at offset 28.
    if data[22:24] == b"\0\0" and data[28:30] == b"\x00\x80" and not any(data[22:28]):
        pos = 28
    depth = 0
    while pos < len(data):
        if pos + 2 > len(data):
            raise Damaged("record code cut off at %d" % pos)
        code = struct.unpack("<H", data[pos:pos + 2])[0]
        pos += 2
        indent = "  " * depth
        if code == 0:
            if depth == 0:
                raise Damaged("end mark without an open object at %d" % (pos - 2))
            depth -= 1
            out.append("  " * depth + "end")
            if depth == 0:
                break
            continue
        if code & 0x8000:
            if pos + 4 > len(data):
                raise Damaged("object id cut off at %d" % pos)
            oid = struct.unpack("<i", data[pos:pos + 4])[0]
            pos += 4
            out.append("%sobject %s id=%d" % (indent, OBJECTS.get(code, "0x%04x" % code), oid))
            depth += 1
            continue
        if depth == 0:
            raise Damaged("property outside any object at %d" % (pos - 2))
        if pos + 2 > len(data):
            raise Damaged("property length cut off at %d" % pos)
        length = struct.unpack("<H", data[pos:pos + 2])[0]
        pos += 2
        if pos + length > len(data):
            raise Damaged("property 0x%04x runs past the end" % code)
        body = data[pos:pos + length]
        pos += length
        name, kind = PROPERTIES.get(code, ("0x%04x" % code, "hex"))
        line = "%sprop %s len=%d %s" % (indent, name, length, decode(kind, body))
        if raw:
            line += " raw=" + body.hex()
        out.append(line.rstrip())
    if depth != 0:
        raise Damaged("%d objects left open" % depth)
    trailing = data[pos:]
    if trailing:
        out.append("trailing %d %s" % (len(trailing), trailing.hex()))


def main(argv):
    args = [a for a in argv[1:] if not a.startswith("--")]
    raw = "--raw" in argv
    if len(args) != 1:
        sys.stderr.write(__doc__)
        return 2
    with open(args[0], "rb") as f:
        data = f.read()
    out = []
    status = 0
    try:
        dump(data, raw, out)
    except Damaged as e:
        out.append("error %s" % e)
        status = 1
    sys.stdout.write("\n".join(out) + "\n")
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
