#!/usr/bin/env python3
"""Writes CDX files in layouts our own writer never makes. Standard library only.

Usage:
  cdx_encode.py desc DESCRIPTION.json OUT.cdx
  cdx_encode.py cdxml IN.cdxml OUT.cdx [--header28] [--group] [--charge4]
                [--unknown] [--odd] [--tail HEXBYTES]

A description is JSON: {"header28": bool, "records": [record, ...]} where a
record is one of
  {"obj": NAME-or-CODE, "id": N, "children": [record, ...]}   (end mark added)
  {"prop": NAME-or-CODE, "value": V}     value encoded by the property's type
  {"prop": NAME-or-CODE, "type": T, "value": V}   type given explicitly
  {"prop": NAME-or-CODE, "hex": "0a0b"}  data bytes as given
  {"prop": NAME-or-CODE, "hex": "0a0b", "len": N}  length field as given
  {"raw": "hex"}                          bytes as given
Types: int8 uint8 int16 uint16 int32 bool implied ids point (value [x, y] in
points, y downwards), rect, string (value text), styled (value {"text": T,
"runs": [[first, font, face, size, colour], ...], "count": optional run
count as written}).

Without header28 the header is the 22 bytes our writer emits followed by the
document's begin record; with it, 28 header bytes and the document object at
offset 28. The cdxml mode converts an obabel CDXML document (fragments of n
and b elements): --group wraps each fragment in a group object, --charge4
writes charges as 4 bytes, --unknown adds unknown properties and objects,
--odd adds properties of odd length, --tail appends bytes after the document.
"""

import json
import struct
import sys
import xml.etree.ElementTree as ET

sys.path.insert(0, __import__("os").path.dirname(__file__))
from cdx_dump import OBJECTS, PROPERTIES  # noqa: E402

MORE_PROPERTIES = {
    0x0505: ("Frag_ConnectionOrder", "ids"),
    0x0A01: ("Line_Type", "int16"),
    0x0A02: ("Arrow_Type", "int16"),
    0x0207: ("3DHead", "point3"),
    0x0208: ("3DTail", "point3"),
}
OBJECT_CODES = {name: code for code, name in OBJECTS.items()}
OBJECT_CODES["Group"] = 0x8002
PROPERTY_CODES = {}
PROPERTY_TYPES = {}
for table in (PROPERTIES, MORE_PROPERTIES):
    for code, (name, kind) in table.items():
        PROPERTY_CODES[name] = code
        PROPERTY_TYPES[code] = kind

UNIT = 65536


def code_of(name, table):
    if isinstance(name, int):
        return name
    if name.startswith("0x"):
        return int(name, 16)
    return table[name]


def encode_value(kind, value):
    if kind == "int8":
        return struct.pack("<b", value)
    if kind in ("uint8", "bool"):
        return struct.pack("<B", int(value))
    if kind == "int16":
        return struct.pack("<h", value)
    if kind == "uint16":
        return struct.pack("<H", value)
    if kind == "int32":
        return struct.pack("<i", value)
    if kind == "implied":
        return b""
    if kind == "ids":
        return b"".join(struct.pack("<i", v) for v in value)
    if kind == "point":
        x, y = value
        return struct.pack("<ii", int(round(y * UNIT)), int(round(x * UNIT)))
    if kind == "point3":
        x, y, z = value
        return struct.pack("<iii", int(y * UNIT), int(x * UNIT), int(z * UNIT))
    if kind == "rect":
        return struct.pack("<iiii", *[int(v * UNIT) for v in value])
    if kind in ("int8", "uint8") and isinstance(value, str):
        return value.encode("latin-1")
    if kind == "string":
        text = value.encode("latin-1")
        return struct.pack("<H", 0) + text
    if kind in ("styled", "styledstring"):
        text = value["text"].encode("latin-1")
        runs = value.get("runs", [])
        count = value.get("count", len(runs))
        data = struct.pack("<H", count & 0xFFFF)
        for run in runs:
            data += struct.pack("<HHHHH", *[v & 0xFFFF for v in run])
        return data + text
    raise ValueError("unknown type " + kind)


def encode_record(record):
    if "raw" in record:
        return bytes.fromhex(record["raw"])
    if "obj" in record:
        code = code_of(record["obj"], OBJECT_CODES)
        out = struct.pack("<Hi", code, record.get("id", 0))
        for child in record.get("children", []):
            out += encode_record(child)
        if record.get("close", True):
            out += struct.pack("<H", 0)
        return out
    code = code_of(record["prop"], PROPERTY_CODES)
    if "hex" in record:
        data = bytes.fromhex(record["hex"])
    else:
        data = encode_value(record.get("type", PROPERTY_TYPES.get(code)), record["value"])
    length = record.get("len", len(data))
    return struct.pack("<HH", code, length & 0xFFFF) + data


def encode_document(records, header28):
    """records: the document's children."""
    body = b"".join(encode_record(r) for r in records)
    if header28:
        return b"VjCD0100" + bytes([4, 3, 2, 1]) + bytes(16) + struct.pack("<Hi", 0x8000, 1) + body + b"\0\0"
    return b"VjCD0100" + bytes([4, 3, 2, 1]) + bytes(10) + struct.pack("<Hi", 0x8000, 1) + body + b"\0\0"


BOND_ORDERS = {"1": 1, "2": 2, "3": 4, "1.5": 128}
DISPLAYS = {"WedgeBegin": 6, "WedgeEnd": 7, "WedgedHashBegin": 3, "WedgedHashEnd": 4, "Hash": 2, "Wavy": 8}


def fragment_records(fragment, options, ids):
    children = []
    if options.get("unknown"):
        children.append({"prop": 0x7FF0, "hex": "deadbeef01"})
    for element in fragment:
        if element.tag == "n":
            x, y = (float(v) for v in element.get("p", "0 0").split())
            props = [{"prop": "2DPosition", "value": [x, y]}]
            if element.get("Element") and element.get("Element") != "6":
                props.append({"prop": "Node_Element", "value": int(element.get("Element"))})
            charge = int(element.get("Charge", "0"))
            if charge:
                props.append({"prop": "Atom_Charge", "type": "int32" if options.get("charge4") else "int8",
                              "value": charge})
            if element.get("NumHydrogens"):
                props.append({"prop": "Atom_NumHydrogens", "value": int(element.get("NumHydrogens"))})
            if options.get("odd"):
                props.append({"prop": 0x0477, "hex": "010203"})
            if options.get("unknown"):
                props.append({"obj": 0x8077, "id": ids[0], "children": [{"prop": "2DPosition", "value": [1, 1]}]})
                ids[0] += 1
            children.append({"obj": "Node", "id": int(element.get("id")), "children": props})
        elif element.tag == "b":
            props = [{"prop": "Bond_Begin", "value": int(element.get("B"))},
                     {"prop": "Bond_End", "value": int(element.get("E"))}]
            order = element.get("Order", "1")
            if order != "1":
                props.append({"prop": "Bond_Order", "value": BOND_ORDERS.get(order, 1)})
            if element.get("Display") in DISPLAYS:
                props.append({"prop": "Bond_Display", "value": DISPLAYS[element.get("Display")]})
            children.append({"obj": "Bond", "id": ids[0], "children": props})
            ids[0] += 1
    record = {"obj": "Fragment", "id": ids[0], "children": children}
    ids[0] += 1
    if options.get("group"):
        record = {"obj": "Group", "id": ids[0], "children": [record]}
        ids[0] += 1
    return record


def cdxml_to_records(text, options):
    root = ET.fromstring(text)
    ids = [100000]
    pages = []
    for page in root.iter("page"):
        content = [fragment_records(f, options, ids) for f in page.iter("fragment")]
        if options.get("unknown"):
            content.insert(0, {"obj": 0x8042, "id": ids[0], "children": [{"prop": "Name", "value": "caption"}]})
            ids[0] += 1
        pages.append({"obj": "Page", "id": ids[0], "children": content})
        ids[0] += 1
    records = [{"prop": "CreationProgram", "value": "encoder"}] + pages
    return records


def main(argv):
    if len(argv) < 4 or argv[1] not in ("desc", "cdxml"):
        sys.stderr.write(__doc__)
        return 2
    mode, source, target = argv[1], argv[2], argv[3]
    flags = argv[4:]
    with open(source, "r", encoding="utf-8") as f:
        text = f.read()
    if mode == "desc":
        desc = json.loads(text)
        data = encode_document(desc["records"], desc.get("header28", False))
    else:
        options = {name: ("--" + name) in flags for name in ("group", "charge4", "unknown", "odd")}
        data = encode_document(cdxml_to_records(text, options), "--header28" in flags)
        if "--tail" in flags:
            data += bytes.fromhex(flags[flags.index("--tail") + 1])
    with open(target, "wb") as f:
        f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
