#!/usr/bin/env python3
"""Writes an engine stream from a small JSON description.

Usage: make_engine_stream.py DESCRIPTION.json OUTPUT [--base DIR]

File names in the description are relative to --base (default: the
description's folder). The description:

{
  "source": "doc.pdf",                 # source document path
  "page_count": 0,                     # optional: written instead of the real count
  "truncate_after": 100,               # optional: cut the stream after this many bytes
  "pages": [{
    "id": 0, "width": 595, "height": 842,
    "images": [{
      "tiff": "blank.tif",             # or "tiff_size": n with no file (0 ends the entry)
      "tiff_size": -5,                 # optional: written instead of the file's size
      "id": 0, "placement": [x, y, w, h],
      "molfile": "ethanol.mol"         # optional
    }],
    "objects": [{
      "kind": 3,                       # 0 ends the entry
      "file": "ethanol.cml",           # or "size": 0 to end the entry after the size
      "id": 7, "placement": [x, y, w, h]
    }],
    "regions": BUFFER, "text": BUFFER, "vectors": BUFFER
  }]
}

A BUFFER is absent or null (an empty buffer), or an object with its content
and how it is stored:
  "polygons": [[[x, y], ...], ...]     # regions only: region polygons in points
  "groups": [{"image": id, "polygons": [...]}]   # regions only: image polygon groups
  "file": "name" | "hex": "0a0b..."    # any buffer: raw content
  "compress": true                     # store zlib-compressed
  "extra_declared": 1                  # declare this many bytes more than the content
  "declared_size": n, "stored_size": n # write these sizes instead
"""

import json
import os
import struct
import sys
import zlib


def int32(value):
    return struct.pack("<i", value)


def uint32(value):
    return struct.pack("<I", value)


def int64(value):
    return struct.pack("<q", value)


def uint64(value):
    return struct.pack("<Q", value)


def read_file(base, name):
    with open(os.path.join(base, name), "rb") as f:
        return f.read()


def polygon_bytes(polygon):
    out = int32(len(polygon))
    for x, y in polygon:
        out += int32(x) + int32(y)
    return out


def regions_content(description):
    polygons = description.get("polygons", [])
    out = int32(len(polygons))
    if not polygons:
        return out
    for polygon in polygons:
        out += polygon_bytes(polygon)
    groups = description.get("groups", [])
    out += int32(len(groups))
    for group in groups:
        out += int32(group["image"]) + int32(len(group["polygons"]))
        for polygon in group["polygons"]:
            out += polygon_bytes(polygon)
    return out


def buffer_bytes(description, base, is_regions):
    if not description:
        return uint64(0)
    if "file" in description:
        content = read_file(base, description["file"])
    elif "hex" in description:
        content = bytes.fromhex(description["hex"])
    elif is_regions:
        content = regions_content(description)
    else:
        content = b""
    stored = zlib.compress(content) if description.get("compress") else content
    declared = description.get("declared_size", len(content) + description.get("extra_declared", 0))
    stored_size = description.get("stored_size", len(stored))
    if declared == 0:
        return uint64(0)
    return uint64(declared) + uint64(stored_size) + stored


def placement_bytes(placement):
    return b"".join(int32(v) for v in placement)


def image_bytes(image, base):
    data = read_file(base, image["tiff"]) if "tiff" in image else b""
    size = image.get("tiff_size", len(data))
    out = int64(size)
    if size == 0:
        return out
    out += data + int32(image.get("id", 0)) + placement_bytes(image.get("placement", [0, 0, 0, 0]))
    molfile = read_file(base, image["molfile"]) if "molfile" in image else b""
    out += int64(image.get("molfile_size", len(molfile))) + molfile
    return out


def object_bytes(entry, base):
    kind = entry.get("kind", 0)
    out = int32(kind)
    if kind == 0:
        return out
    data = read_file(base, entry["file"]) if "file" in entry else b""
    size = entry.get("size", len(data))
    out += int64(size)
    if size == 0:
        return out
    return out + data + int32(entry.get("id", 0)) + placement_bytes(entry.get("placement", [0, 0, 0, 0]))


def page_bytes(page, base):
    out = int32(page.get("id", 0)) + int32(page.get("width", 0)) + int32(page.get("height", 0))
    images = page.get("images", [])
    out += uint32(len(images)) + b"".join(image_bytes(i, base) for i in images)
    objects = page.get("objects", [])
    out += uint32(len(objects)) + b"".join(object_bytes(o, base) for o in objects)
    out += buffer_bytes(page.get("regions"), base, True)
    out += buffer_bytes(page.get("text"), base, False)
    out += buffer_bytes(page.get("vectors"), base, False)
    return out


def stream_bytes(description, base):
    source = description.get("source", "").encode("utf-8")
    pages = description.get("pages", [])
    out = uint32(len(source)) + source + uint32(description.get("page_count", len(pages)))
    out += b"".join(page_bytes(p, base) for p in pages)
    if "truncate_after" in description:
        out = out[: description["truncate_after"]]
    return out


def main(argv):
    args = [a for a in argv[1:] if not a.startswith("--base")]
    base = None
    for i, a in enumerate(argv):
        if a.startswith("--base="):
            base = a.split("=", 1)[1]
        elif a == "--base" and i + 1 < len(argv):
            base = argv[i + 1]
            args.remove(base)
    if len(args) != 2:
        sys.stderr.write(__doc__)
        return 2
    with open(args[0], "r", encoding="utf-8") as f:
        description = json.load(f)
    if base is None:
        base = os.path.dirname(os.path.abspath(args[0]))
    with open(args[1], "wb") as f:
        f.write(stream_bytes(description, base))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
