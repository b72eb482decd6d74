"""Vector PDFs as other drawing programs make them: outlined labels, other
fonts, other line styles. Each maker writes <pdf> for one drawn molecule."""

import os
import re
import shutil
import xml.etree.ElementTree as ET

from rdkit import Chem

from . import svgpaths
from .molecules import SetError

MAKERS = ("ours", "rdkit-outlines", "obabel", "cairo-outlines", "office")

# Makers whose drawing is RDKit's, at RDKit's coordinates: the image and its
# truth geometry are the ones the set draws anyway.
SAME_DRAWING = ("ours", "rdkit-outlines")

# Makers that run one program for every drawing of a set (its start costs
# far more than a drawing): make_set has batch_pdfs write them all first.
BATCHED = ("office",)

# Bond length in the output, pixels per inch of the style.
OBABEL_BOND = 40.0

# Labels set in Liberation Sans: its capitals stand taller than RDKit's
# font at the same size.
LABEL_FONT = "Liberation Sans"
LABEL_SCALE = 0.8


def obabel_pdf(drawn, style, pdf, run):
    """Open Babel's SVG of the molecule at the drawn coordinates, through
    rsvg-convert: labels as text (bold sans, NH2 and HN as it writes them),
    round line caps, its own bond spacing."""
    block = Chem.MolToMolBlock(drawn, kekulize=True)
    if not style["crossed"]:
        block = plain_double_bonds(block)
    svg = run(["obabel", "-imol", "-osvg", "-xu", "-xC"], input=block.encode("ascii")).decode("utf-8")
    ET.register_namespace("", "http://www.w3.org/2000/svg")
    root = ET.fromstring(svg)
    inner = root.find(".//" + svgpaths.SVG_NS + "svg")
    if inner is None:
        raise SetError("obabel wrote no drawing")
    box = [float(v) for v in inner.get("viewBox").split()]
    scale = style["bond_inch"] * style["dpi"] / OBABEL_BOND
    for key in ("x", "y"):
        inner.attrib.pop(key, None)
    inner.set("width", "%.1fpx" % (box[2] * scale))
    inner.set("height", "%.1fpx" % (box[3] * scale))
    body = ET.tostring(inner, encoding="unicode")
    run(["rsvg-convert", "-f", "pdf", "--dpi-x", str(style["dpi"]), "--dpi-y", str(style["dpi"]), "-o", pdf],
        input=body.encode("utf-8"))


def plain_double_bonds(block):
    """The molfile with no double bond marked as either (drawn crossed): each
    is drawn as laid out, with the E/Z of its coordinates."""
    lines = block.split("\n")
    counts = lines[3]
    atoms, bonds = int(counts[0:3]), int(counts[3:6])
    for i in range(4 + atoms, 4 + atoms + bonds):
        line = lines[i]
        if line[6:9].strip() == "2" and line[9:12].strip() == "3":
            lines[i] = line[:9] + "  0" + line[12:]
    return "\n".join(lines)


def svg_size(text_svg):
    root = svgpaths.read(text_svg)
    return float(root.get("width").rstrip("px")), float(root.get("height").rstrip("px"))


def line_width(style):
    """Bond line width in the style's pixels."""
    return max(1.0, style["line_width"] * style["dpi"] / 300.0)


def labels(root):
    """[(text, x, y, font size)] of the label text elements of RDKit's
    drawing, the size that of LABEL_FONT."""
    result = []
    for element in root:
        if element.tag != svgpaths.SVG_NS + "text" or not element.text:
            continue
        size = 0.0
        for item in element.get("style", "").split(";"):
            if item.startswith("font-size:"):
                size = float(item[len("font-size:"):].rstrip("px"))
        result.append((element.text, float(element.get("x")), float(element.get("y")), size * LABEL_SCALE))
    return result


def cairo_draw(context, text_svg, style, outlined=True):
    """Draws RDKit's drawing (labels as text elements) on a cairo context in
    the SVG's pixels, the labels set in LABEL_FONT: filled glyph outlines
    when outlined, else text."""
    import cairo

    root = svgpaths.read(text_svg)
    context.set_source_rgb(0, 0, 0)
    for _, d, filled in svgpaths.bond_paths(root):
        for line in svgpaths.parse_path(d):
            context.move_to(*line[0])
            for point in line[1:]:
                context.line_to(*point)
        if filled:
            context.fill()
        else:
            context.set_line_width(line_width(style))
            context.stroke()
    for text, x, y, size in labels(root):
        context.select_font_face(LABEL_FONT, cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_NORMAL)
        context.set_font_size(size)
        context.move_to(x, y)
        if outlined:
            context.text_path(text)
            context.fill()
        else:
            context.show_text(text)


def cairo_pdf(text_svg, style, pdf):
    """RDKit's drawing drawn again with cairo, its labels as filled glyph outlines."""
    import cairo

    width, height = svg_size(text_svg)
    points = 72.0 / style["dpi"]
    surface = cairo.PDFSurface(pdf, width * points, height * points)
    surface.set_metadata(cairo.PDFMetadata.CREATE_DATE, "2000-01-01T00:00:00Z")
    surface.set_metadata(cairo.PDFMetadata.CREATOR, "bench")
    context = cairo.Context(surface)
    context.scale(points, points)
    cairo_draw(context, text_svg, style)
    surface.finish()


def office_svg(text_svg, style):
    """RDKit's drawing as an SVG for the office program's drawing import: the
    bonds as stroked or filled paths, the labels as text in LABEL_FONT, the
    page in points so that the style's resolution holds."""
    root = svgpaths.read(text_svg)
    width, height = svg_size(text_svg)
    points = 72.0 / style["dpi"]
    out = ET.Element(svgpaths.SVG_NS + "svg", {"version": "1.1", "width": "%.2fpt" % (width * points),
                                                "height": "%.2fpt" % (height * points),
                                                "viewBox": "0 0 %.1f %.1f" % (width, height)})
    stroke = "fill:none;stroke:#000000;stroke-width:%.2f;stroke-linecap:butt" % line_width(style)
    for _, d, filled in svgpaths.bond_paths(root):
        ET.SubElement(out, svgpaths.SVG_NS + "path", {"d": d, "style": "fill:#000000;stroke:none" if filled else stroke})
    for text, x, y, size in labels(root):
        element = ET.SubElement(out, svgpaths.SVG_NS + "text", {
            "x": "%.1f" % x, "y": "%.1f" % y,
            "style": "font-family:%s;font-size:%.2fpx;fill:#000000" % (LABEL_FONT, size)})
        element.text = text
    ET.register_namespace("", "http://www.w3.org/2000/svg")
    return ET.tostring(out, encoding="unicode")


def office_pdfs(svgs, folder, run):
    """Converts every {name: SVG} to <folder>/<name>.pdf in one run of the
    office program in the background, on a profile of its own in folder (so
    that it never meets another office run), and takes the dates and
    document ids out of the PDFs so that the same drawing gives the same
    bytes."""
    if not svgs:
        return
    drawings = os.path.join(folder, "drawings")
    os.makedirs(drawings, exist_ok=True)
    inputs = []
    for name, text in sorted(svgs.items()):
        path = os.path.join(drawings, name + ".svg")
        with open(path, "w", encoding="utf-8") as handle:
            handle.write(text)
        inputs.append(path)
    profile = "file://" + os.path.abspath(os.path.join(folder, "profile"))
    run(["soffice", "-env:UserInstallation=" + profile, "--headless", "--norestore",
         "--convert-to", "pdf:draw_pdf_Export", "--outdir", folder] + inputs, timeout=1800)
    for name in svgs:
        path = os.path.join(folder, name + ".pdf")
        if not os.path.exists(path):
            continue
        with open(path, "rb") as handle:
            data = handle.read()
        # Fixed-length stand-ins keep the cross-reference offsets right.
        data = re.sub(rb"/(CreationDate|ModDate)\(D:\d{14}", rb"/\1(D:20000101000000", data)
        data = re.sub(rb"<[0-9A-F]{32}>", b"<" + b"0" * 32 + b">", data)
        data = re.sub(rb"/DocChecksum /[0-9A-F]{32}", b"/DocChecksum /" + b"0" * 32, data)
        with open(path, "wb") as handle:
            handle.write(data)


def write_pdf(maker, drawn, svg, text_svg, style, pdf, run, made=None):
    """made: the PDF a batched maker's set run wrote for this drawing."""
    if maker == "ours":
        run(["rsvg-convert", "-f", "pdf", "--dpi-x", str(style["dpi"]), "--dpi-y", str(style["dpi"]), "-o", pdf],
            input=text_svg.encode("latin-1"))
    elif maker == "rdkit-outlines":
        # RDKit's FreeType drawing: every glyph is a filled path.
        run(["rsvg-convert", "-f", "pdf", "--dpi-x", str(style["dpi"]), "--dpi-y", str(style["dpi"]), "-o", pdf],
            input=svg.encode("latin-1"))
    elif maker == "obabel":
        obabel_pdf(drawn, style, pdf, run)
    elif maker == "cairo-outlines":
        cairo_pdf(text_svg, style, pdf)
    elif maker in BATCHED:
        if made is None or not os.path.exists(made):
            raise SetError("%s wrote no PDF" % maker)
        shutil.copyfile(made, pdf)
    else:
        raise SetError("unknown maker %s" % maker)


def rasterise_pdf(pdf, png, dpi, run):
    """The PDF as a grey image at the style's resolution."""
    stem = os.path.splitext(png)[0]
    run(["pdftoppm", "-r", str(dpi), "-gray", "-png", "-singlefile", pdf, stem])
    if not os.path.exists(stem + ".png"):
        raise SetError("pdftoppm wrote no image")
