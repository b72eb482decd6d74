"""Vector PDFs as other drawing programs make them: outlined labels, other
fonts, other line styles. Each maker writes <pdf> for one drawn molecule."""

import os
import xml.etree.ElementTree as ET

from rdkit import Chem

from . import svgpaths
from .molecules import SetError

MAKERS = ("ours", "rdkit-outlines", "obabel", "cairo-outlines")

# Makers whose drawing is RDKit's, at RDKit's coordinates: the image and its
# truth geometry are the ones the set draws anyway.
SAME_DRAWING = ("ours", "rdkit-outlines")

# Bond length in the output, pixels per inch of the style.
OBABEL_BOND = 40.0


def obabel_pdf(drawn, style, pdf, run):
    """Open Babel's SVG of the molecule at the drawn coordinates, through
    rsvg-convert: labels as text (bold sans, NH2 and HN as it writes them),
    round line caps, its own bond spacing."""
    block = Chem.MolToMolBlock(drawn, kekulize=True)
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


def svg_size(text_svg):
    root = svgpaths.read(text_svg)
    return float(root.get("width").rstrip("px")), float(root.get("height").rstrip("px"))


def cairo_draw(context, text_svg, style, outlined=True):
    """Draws RDKit's drawing (labels as text elements) on a cairo context in
    the SVG's pixels, the labels set in Liberation Sans: filled glyph
    outlines when outlined, else text."""
    import cairo

    root = svgpaths.read(text_svg)
    context.set_source_rgb(0, 0, 0)
    line_width = max(1.0, style["line_width"] * style["dpi"] / 300.0)
    for _, d, filled in svgpaths.bond_paths(root):
        for line in svgpaths.parse_path(d):
            context.move_to(*line[0])
            for point in line[1:]:
                context.line_to(*point)
        if filled:
            context.fill()
        else:
            context.set_line_width(line_width)
            context.stroke()
    for element in root:
        if element.tag != svgpaths.SVG_NS + "text" or not element.text:
            continue
        size = 0.0
        for item in element.get("style", "").split(";"):
            if item.startswith("font-size:"):
                size = float(item[len("font-size:"):].rstrip("px"))
        context.select_font_face("Liberation Sans", cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_NORMAL)
        context.set_font_size(size * 0.8)
        context.move_to(float(element.get("x")), float(element.get("y")))
        if outlined:
            context.text_path(element.text)
            context.fill()
        else:
            context.show_text(element.text)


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


def write_pdf(maker, drawn, svg, text_svg, style, pdf, run):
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
    else:
        raise SetError("unknown maker %s" % maker)


def rasterise_pdf(pdf, png, dpi, run):
    """The PDF as a grey image at the style's resolution."""
    stem = os.path.splitext(png)[0]
    run(["pdftoppm", "-r", str(dpi), "-gray", "-png", "-singlefile", pdf, stem])
    if not os.path.exists(stem + ".png"):
        raise SetError("pdftoppm wrote no image")
