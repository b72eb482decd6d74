"""8-connected ink components of an image, classed by the clean glyph and bond ink."""

import numpy as np
from scipy import ndimage

HEADER = "x_min\ty_min\tx_max\ty_max\tpixels\tclass\treference"
EIGHT = np.ones((3, 3), dtype=bool)


def _grow(mask, pixels):
    return ndimage.binary_dilation(mask, structure=EIGHT, iterations=pixels) if pixels else mask


def _overlap(a, b):
    width = min(a[2], b[2]) - max(a[0], b[0]) + 1
    height = min(a[3], b[3]) - max(a[1], b[1]) + 1
    return max(0, width) * max(0, height)


def _char_reference(box, record):
    best, reference = 0, ""
    for atom in record["atoms"]:
        for char in atom["chars"]:
            area = _overlap(box, char["box"])
            if area > best:
                best, reference = area, "a%d:%s" % (atom["i"], char["c"])
    return reference


def _segment_distance(px, py, segment):
    x0, y0, x1, y1 = segment
    dx, dy = x1 - x0, y1 - y0
    length = dx * dx + dy * dy
    t = 0.0 if length == 0 else max(0.0, min(1.0, ((px - x0) * dx + (py - y0) * dy) / length))
    return ((x0 + t * dx - px) ** 2 + (y0 + t * dy - py) ** 2) ** 0.5


def _bond_of(ys, xs, record):
    """The bond whose drawn segments lie nearest the component's pixels."""
    step = max(1, len(xs) // 40)
    best, found = None, None
    for bond in record["bonds"]:
        if not bond["segments"]:
            continue
        total = sum(min(_segment_distance(x, y, s) for s in bond["segments"]) for x, y in zip(xs[::step], ys[::step]))
        if best is None or total < best:
            best, found = total, bond
    return found


def analyse(ink, glyph_ink, bond_ink, record, tolerance=0):
    """One row per component: box (inclusive), pixel count, class, reference.

    A component is noise when most of it lies outside the clean ink (grown by
    tolerance pixels for degraded images), char or bond/hash when nearly all
    of it is glyph or bond ink, mixed otherwise."""
    glyph = _grow(glyph_ink, tolerance)
    bond = _grow(bond_ink, tolerance)
    labels, count = ndimage.label(ink, structure=EIGHT)
    rows = []
    for index, window in enumerate(ndimage.find_objects(labels), 1):
        if window is None:
            continue
        inside = labels[window] == index
        ys, xs = np.nonzero(inside)
        ys = ys + window[0].start
        xs = xs + window[1].start
        pixels = len(xs)
        box = [int(window[1].start), int(window[0].start), int(window[1].stop - 1), int(window[0].stop - 1)]
        in_glyph = int(glyph[ys, xs].sum())
        in_bond = int(bond[ys, xs].sum())
        in_clean = int((glyph[ys, xs] | bond[ys, xs]).sum())
        if in_clean * 2 < pixels:
            kind, reference = "noise", ""
        elif in_glyph >= 0.9 * in_clean and in_bond <= 0.1 * in_clean:
            kind, reference = "char", _char_reference(box, record)
        elif in_bond >= 0.9 * in_clean and in_glyph <= 0.1 * in_clean:
            found = _bond_of(ys, xs, record)
            kind = "hash" if found and found["stereo"] == "hash" else "bond"
            reference = "b%d" % found["i"] if found else ""
        else:
            found = _bond_of(ys, xs, record)
            kind = "mixed"
            reference = ",".join(r for r in (_char_reference(box, record), "b%d" % found["i"] if found else "") if r)
        rows.append(box + [pixels, kind, reference])
    rows.sort(key=lambda r: (r[1], r[0], r[3], r[2]))
    return rows


def write_tsv(path, rows):
    with open(path, "w", encoding="utf-8") as handle:
        handle.write(HEADER + "\n")
        for row in rows:
            handle.write("\t".join(str(v) for v in row) + "\n")


def read_tsv(path):
    rows = []
    with open(path, encoding="utf-8") as handle:
        header = handle.readline().rstrip("\n")
        if header != HEADER:
            raise ValueError("%s: bad header" % path)
        for line in handle:
            fields = line.rstrip("\n").split("\t")
            rows.append({"box": [int(v) for v in fields[:4]], "pixels": int(fields[4]), "class": fields[5],
                         "reference": fields[6] if len(fields) > 6 else ""})
    return rows
