"""Reads the drawing's SVG: glyph paths, bond paths and label texts."""

import re
import xml.etree.ElementTree as ET

SVG_NS = "{http://www.w3.org/2000/svg}"
_TOKEN = re.compile(r"[MLQCZmlqcz]|-?\d+(?:\.\d+)?(?:[eE][-+]?\d+)?")


def _cubic_point(p0, p1, p2, p3, t):
    u = 1 - t
    return u ** 3 * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t ** 3 * p3


def parse_path(d, curve_steps=8):
    """Returns the path as polylines (lists of (x, y)); curves are flattened."""
    tokens = _TOKEN.findall(d)
    lines = []
    current = None
    position = (0.0, 0.0)
    command = None
    i = 0

    def take(n):
        nonlocal i
        values = [float(v) for v in tokens[i:i + n]]
        i += n
        return values

    while i < len(tokens):
        token = tokens[i]
        if token.isalpha():
            command = token.upper()
            i += 1
            if command == "Z":
                if current:
                    current.append(current[0])
                continue
        if command == "M":
            x, y = take(2)
            current = [(x, y)]
            lines.append(current)
            position = (x, y)
            command = "L"
        elif command == "L":
            x, y = take(2)
            current.append((x, y))
            position = (x, y)
        elif command == "Q":
            x1, y1, x, y = take(4)
            x0, y0 = position
            for step in range(1, curve_steps + 1):
                t = step / curve_steps
                u = 1 - t
                current.append((u * u * x0 + 2 * u * t * x1 + t * t * x, u * u * y0 + 2 * u * t * y1 + t * t * y))
            position = (x, y)
        elif command == "C":
            x1, y1, x2, y2, x, y = take(6)
            x0, y0 = position
            for step in range(1, curve_steps + 1):
                t = step / curve_steps
                current.append((_cubic_point(x0, x1, x2, x, t), _cubic_point(y0, y1, y2, y, t)))
            position = (x, y)
        else:
            raise ValueError("unexpected path data: %r" % token)
    return lines


def path_has_curves(d):
    return bool(re.search(r"[QCqc]", d))


def bounds(polylines):
    xs = [x for line in polylines for x, _ in line]
    ys = [y for line in polylines for _, y in line]
    return min(xs), min(ys), max(xs), max(ys)


def classes(element):
    return element.get("class", "").split()


def index_of(element, prefix):
    for name in classes(element):
        if name.startswith(prefix) and name[len(prefix):].isdigit():
            return int(name[len(prefix):])
    return None


def is_glyph(element):
    """A glyph path: class atom-N and no bond class."""
    return (element.tag == SVG_NS + "path" and index_of(element, "atom-") is not None
            and index_of(element, "bond-") is None)


def is_bond(element):
    return element.tag == SVG_NS + "path" and index_of(element, "bond-") is not None


def read(svg_text):
    ET.register_namespace("", "http://www.w3.org/2000/svg")
    return ET.fromstring(svg_text.encode("latin-1") if isinstance(svg_text, str) else svg_text)


def glyph_paths(root):
    """[(atom index, path data)] in document order."""
    return [(index_of(e, "atom-"), e.get("d")) for e in root if is_glyph(e)]


def bond_paths(root):
    """[(bond index, path data, filled)] in document order."""
    result = []
    for element in root:
        if is_bond(element):
            style = element.get("style", "")
            filled = "fill:none" not in style
            result.append((index_of(element, "bond-"), element.get("d"), filled))
    return result


def label_texts(root):
    """[(atom index, text)] of the text elements in document order."""
    return [(index_of(e, "atom-"), e.text or "") for e in root
            if e.tag == SVG_NS + "text" and index_of(e, "atom-") is not None]


def filtered(svg_text, keep):
    """The SVG with only the background and the elements keep() accepts."""
    root = read(svg_text)
    for element in list(root):
        if element.tag == SVG_NS + "rect":
            continue
        if not keep(element):
            root.remove(element)
    return ET.tostring(root, encoding="unicode")


def glyphs_only(svg_text):
    return filtered(svg_text, lambda e: is_glyph(e) or e.tag == SVG_NS + "text")


def bonds_only(svg_text):
    # Paths without a class are the small joins drawn at atoms: bond ink.
    return filtered(svg_text, lambda e: e.tag == SVG_NS + "path" and not is_glyph(e))
