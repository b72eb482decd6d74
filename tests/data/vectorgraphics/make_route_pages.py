#!/usr/bin/python3
"""Writes the whole-page inputs of the vector route into this folder.

Needs python3-cairo, python3-rdkit, rsvg-convert (librsvg2-bin) and the
Liberation Sans font. Run with the system interpreter:
/usr/bin/python3 make_route_pages.py

Every bond is a stroke of its own, 0.75 pt wide; text is PDF text.

hexagon-oh.pdf: a hexagon of 30-pt bonds, a seventh bond leaving its right
  vertex and stopping 2 pt short of "OH" (10 pt), and a two-line paragraph
  100 pt below the drawing.
hexagon-n-minus.pdf: a hexagon of 30-pt bonds with "N" (10 pt) at its
  right vertex, the two bonds there stopping short of the letter, and a
  4-pt minus stroke at the letter's upper right.
rectangle-rule.pdf: a 400 x 300-pt rectangle of four strokes and, apart
  from it, a 500-pt horizontal rule.
circle-chain.pdf: twelve touching circles of 7.5 pt, each a closed
  24-point polyline.
hexagon-pages.estream: an engine stream of two pages whose first vector
  buffer holds the hexagon (six lines, 288-dpi units) and whose second
  vector buffer is empty; hexagon-pages.json is its description for
  tools/engine-stream/make_engine_stream.py.
rdkit-<name>.pdf: RDKit drawings in the bench's vector style (0.2-inch
  bonds, no FreeType), turned into PDF by rsvg-convert so that their labels
  stay text: benzene, toluene, pyridine,
  chlorobenzene, fluorobenzene, anisole, benzonitrile, cyclohexene,
  1,4-dioxane, diethyl ether and a 3-(pyrrolylmethylene)oxindole whose
  pyrrole H stands above its N; rdkit-smiles.tsv lists name and SMILES.
outlined-<name>.pdf: the same style drawn with cairo, every label a filled
  glyph outline and no text: chlorobenzene, anisole; outlined-smiles.tsv
  lists name and SMILES.
outlined-menthol.pdf: not written by this script, kept as it came: a
  menthol stereoisomer drawn by a newer RDKit than Debian's as SVG (a 200 x
  152-px canvas: 30-pt bonds, 0.6-pt lines, hashed wedges of 0.3-pt
  strokes, a red OH as glyph outlines), turned into PDF by rsvg-convert on
  an A4 page. Its wedges draw CC(C)[C@H]1CC[C@@H](C)C[C@@H]1O.
cairo-butenylxanthine.pdf: not written by this script, kept as it came:
  the drawing of PubChem 5310000 of the bench's cairovector set (make-set
  cairovector --split tune), Liberation Sans labels as glyph outlines on
  14.4-pt bonds, C/C=C/Cn1c(N(C)Cc2ccccc2)nc2c1c(=O)[nH]c(=O)n2C.
hexagon-far-cl.pdf: a hexagon of 30-pt bonds and a seventh bond leaving its
  right vertex that stops 9 pt short of the text origin of "Cl" (10 pt), as
  Open Babel leaves room around its labels.
five-bond-carbon.pdf: a hexagon of 30-pt bonds whose right vertex carries
  three more 30-pt bonds, a carbon of five bonds; no text.
label-in-ring.pdf: a hexagon of 30-pt bonds with "N" (10 pt) at its
  centre, no bond reaching it.
text-and-outlined.pdf: one page holding two drawings side by side, anisole
  with its label as text and chlorobenzene with its label as outlines.
hexagon-crossed-ethylidene.pdf: a hexagon of 30-pt bonds whose right vertex
  carries a 30-pt double bond drawn as two crossing strokes, each from 2 pt
  beside one atom to 2 pt beside the other on the other side, and a 30-pt
  bond on from its far atom; no text.
obabel-<name>.pdf, obabel-<name>.png: Open Babel's drawing as the bench's
  obabel vector style makes it (its labels as text, O- written as an O with a
  raised underscore), and that PDF as a bilevel 300-dpi picture: a
  nitrobenzoate; obabel-smiles.tsv lists name and SMILES.
crossed-text.pdf, crossed-outlined.pdf: 2-methyl-3,4,5,6-tetrahydro-2H-azepine
  drawn with its C=N as two crossing strokes (geometry left open), its "N"
  as text and as a glyph outline.

Check the text blocks with: pdftotext -bbox-layout <file> -
"""
import json
import math
import os
import struct
import subprocess
import sys

import cairo
from rdkit import Chem

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from make_drawings import stroke  # noqa: E402

ROOT = os.path.abspath(os.path.join(HERE, "..", "..", ".."))
BOND_WIDTH = 0.75

MOLECULES = [
    ("benzene", "c1ccccc1"),
    ("toluene", "Cc1ccccc1"),
    ("pyridine", "c1ccncc1"),
    ("chlorobenzene", "Clc1ccccc1"),
    ("fluorobenzene", "Fc1ccccc1"),
    ("anisole", "COc1ccccc1"),
    ("benzonitrile", "N#Cc1ccccc1"),
    ("cyclohexene", "C1=CCCCC1"),
    ("dioxane", "C1COCCO1"),
    ("diethylether", "CCOCC"),
    # The H drawn above the pyrrole N, past the extension of a ring bond.
    ("pyrrolylmethylene-oxindole", "O=C1Nc2ccccc2/C1=C/c1ccc[nH]1"),
]


def out(name):
    return os.path.join(HERE, name)


def pdf(name, width, height):
    surface = cairo.PDFSurface(out(name), width, height)
    # Fixed metadata so that every run gives the same bytes.
    surface.set_metadata(cairo.PDFMetadata.CREATE_DATE, "2026-01-01T00:00:00Z")
    surface.set_metadata(cairo.PDFMetadata.MOD_DATE, "2026-01-01T00:00:00Z")
    ctx = cairo.Context(surface)
    ctx.set_source_rgb(0, 0, 0)
    ctx.set_line_width(BOND_WIDTH)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.select_font_face("Liberation Sans", cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_NORMAL)
    return surface, ctx


def hexagon_points(cx, cy, side):
    return [(cx + side * math.cos(math.pi / 3 * k), cy + side * math.sin(math.pi / 3 * k)) for k in range(6)]


def hexagon(ctx, cx, cy):
    """Strokes a ring of 30 pt sides and returns its corners, the right
    vertex first."""
    corners = hexagon_points(cx, cy, 30)
    for k in range(6):
        stroke(ctx, [corners[k], corners[(k + 1) % 6]])
    return corners


def bond_to_the_right(ctx, corners):
    """Strokes a 30 pt bond from the ring's right vertex; returns its ends."""
    start = corners[0]
    end = (start[0] + 30, start[1])
    stroke(ctx, [start, end])
    return start, end


def hexagon_oh():
    surface, ctx = pdf("hexagon-oh.pdf", 400, 400)
    corners = hexagon(ctx, 150, 150)
    start, end = bond_to_the_right(ctx, corners)
    ctx.set_font_size(10)
    extents = ctx.text_extents("OH")
    # The label's ink starts 2 pt after the bond and is centred on it.
    ctx.move_to(end[0] + 2 - extents.x_bearing, start[1] - extents.y_bearing - extents.height / 2)
    ctx.show_text("OH")
    below = start[1] + 30 * math.sin(math.pi / 3) + 100
    ctx.move_to(60, below)
    ctx.show_text("The compound was dissolved in water")
    ctx.move_to(60, below + 12)
    ctx.show_text("and stirred for two hours at room temperature.")
    surface.finish()


def hexagon_n_minus():
    surface, ctx = pdf("hexagon-n-minus.pdf", 300, 300)
    corners = hexagon_points(150, 150, 30)
    nitrogen = corners[0]  # the right vertex

    def towards(point, target, distance):
        dx, dy = target[0] - point[0], target[1] - point[1]
        length = math.hypot(dx, dy)
        return (point[0] + dx * distance / length, point[1] + dy * distance / length)

    for k in range(6):
        start, end = corners[k], corners[(k + 1) % 6]
        # The two bonds at N stop 6.5 pt from its centre, short of the letter.
        if k == 0:
            start = towards(start, end, 6.5)
        if (k + 1) % 6 == 0:
            end = towards(end, start, 6.5)
        stroke(ctx, [start, end])
    ctx.set_font_size(10)
    extents = ctx.text_extents("N")
    left = nitrogen[0] - extents.x_bearing - extents.width / 2
    baseline = nitrogen[1] - extents.y_bearing - extents.height / 2
    ctx.move_to(left, baseline)
    ctx.show_text("N")
    # A minus sign at the letter's upper right: a 4-pt stroke 1 pt beyond
    # its ink, level with its top.
    right = nitrogen[0] + extents.width / 2
    top = nitrogen[1] - extents.height / 2
    stroke(ctx, [(right + 1, top), (right + 5, top)])
    surface.finish()


def rectangle_rule():
    surface, ctx = pdf("rectangle-rule.pdf", 612, 792)
    left, top, right, bottom = 100, 100, 500, 400
    stroke(ctx, [(left, top), (right, top)])
    stroke(ctx, [(right, top), (right, bottom)])
    stroke(ctx, [(right, bottom), (left, bottom)])
    stroke(ctx, [(left, bottom), (left, top)])
    stroke(ctx, [(56, 600), (556, 600)])
    surface.finish()


def circle_chain():
    surface, ctx = pdf("circle-chain.pdf", 300, 200)
    radius = 7.5 / 2
    for k in range(12):
        cx = 50 + 2 * radius * k
        circle = [(cx + radius * math.cos(2 * math.pi / 24 * i), 100 + radius * math.sin(2 * math.pi / 24 * i))
                  for i in range(24)]
        stroke(ctx, circle, close=True)
    surface.finish()


def hexagon_stream():
    # Six lines of a hexagon of side 120 units: the record is kind byte,
    # point count, then x and y as floats.
    corners = hexagon_points(400, 400, 120)
    records = [struct.pack("<Bi4f", 0, 2, *corners[k], *corners[(k + 1) % 6]) for k in range(6)]
    buffer = struct.pack("<i", len(records)) + b"".join(records)
    description = {
        "source": "hexagon-pages.pdf",
        "pages": [
            {"id": 0, "width": 612, "height": 792, "vectors": {"hex": buffer.hex()}},
            {"id": 1, "width": 612, "height": 792, "vectors": None},
        ],
    }
    with open(out("hexagon-pages.json"), "w") as f:
        json.dump(description, f, indent=1)
        f.write("\n")
    tool = os.path.join(ROOT, "tools", "engine-stream", "make_engine_stream.py")
    subprocess.run([sys.executable, tool, out("hexagon-pages.json"), out("hexagon-pages.estream")], check=True)


def rdkit_pages():
    # The bench renderer's vector style (tools/bench/benchlib): bond lengths
    # and label sizes as on a printed page, labels as PDF text.
    sys.path.insert(0, os.path.join(ROOT, "tools", "bench"))
    from benchlib import render

    style = render.style_of({"vector": True})
    with open(out("rdkit-smiles.tsv"), "w") as table:
        for name, smiles in MOLECULES:
            table.write(f"{name}\t{smiles}\n")
            drawn, _ = render.prepare(Chem.MolFromSmiles(smiles), style)
            _, text_svg, _ = render.draw(drawn, style)
            # A fixed creation date so that every run gives the same bytes.
            environment = dict(os.environ, SOURCE_DATE_EPOCH="1767225600")
            dpi = str(style["dpi"])
            subprocess.run(["rsvg-convert", "-f", "pdf", "--dpi-x", dpi, "--dpi-y", dpi, "-o", out(f"rdkit-{name}.pdf")],
                           input=text_svg.encode("latin-1"), check=True, env=environment)


OBABEL_MOLECULES = [
    ("nitrobenzoate", "O=C([O-])c1ccc([N+](=O)[O-])cc1"),
]


def obabel_pages():
    sys.path.insert(0, os.path.join(ROOT, "tools", "bench"))
    import tempfile
    from benchlib import render

    style = render.style_of({"name": "obabel", "vector": True, "maker": "obabel", "degrade": ["bilevel"]})
    with open(out("obabel-smiles.tsv"), "w") as table, tempfile.TemporaryDirectory() as scratch:
        for name, smiles in OBABEL_MOLECULES:
            table.write(f"{name}\t{smiles}\n")
            render.make_image(scratch, name, "route pages", Chem.MolFromSmiles(smiles), style, scratch)
            for extension in (".pdf", ".png"):
                os.replace(os.path.join(scratch, name + extension), out(f"obabel-{name}{extension}"))


def five_bond_carbon():
    surface, ctx = pdf("five-bond-carbon.pdf", 300, 300)
    corners = hexagon(ctx, 120, 150)
    x, y = corners[0]
    for degrees in (-60, 0, 60):
        angle = math.radians(degrees)
        stroke(ctx, [(x, y), (x + 30 * math.cos(angle), y + 30 * math.sin(angle))])
    surface.finish()


def label_in_ring():
    surface, ctx = pdf("label-in-ring.pdf", 300, 300)
    hexagon(ctx, 120, 150)
    ctx.set_font_size(10)
    extents = ctx.text_extents("N")
    ctx.move_to(120 - extents.x_bearing - extents.width / 2, 150 - extents.y_bearing - extents.height / 2)
    ctx.show_text("N")
    surface.finish()


def hexagon_far_cl():
    surface, ctx = pdf("hexagon-far-cl.pdf", 300, 300)
    corners = hexagon(ctx, 120, 150)
    start, end = bond_to_the_right(ctx, corners)
    ctx.set_font_size(10)
    extents = ctx.text_extents("Cl")
    ctx.move_to(end[0] + 9, start[1] - extents.y_bearing - extents.height / 2)
    ctx.show_text("Cl")
    surface.finish()


OUTLINED = [("chlorobenzene", "Clc1ccccc1"), ("anisole", "COc1ccccc1")]


def outlined_pages():
    # Labels as filled outlines, as drawing programs that write no text do.
    sys.path.insert(0, os.path.join(ROOT, "tools", "bench"))
    from benchlib import makers, render

    style = render.style_of({"vector": True})
    points = 72.0 / style["dpi"]

    def drawing(smiles):
        drawn, _ = render.prepare(Chem.MolFromSmiles(smiles), style)
        return render.draw(drawn, style)[1]

    with open(out("outlined-smiles.tsv"), "w") as table:
        for name, smiles in OUTLINED:
            table.write(f"{name}\t{smiles}\n")
            text_svg = drawing(smiles)
            width, height = makers.svg_size(text_svg)
            surface, ctx = pdf(f"outlined-{name}.pdf", width * points, height * points)
            ctx.scale(points, points)
            makers.cairo_draw(ctx, text_svg, style, outlined=True)
            surface.finish()

    left, right = drawing("COc1ccccc1"), drawing("Clc1ccccc1")
    (left_width, left_height), (right_width, right_height) = makers.svg_size(left), makers.svg_size(right)
    gap = 300.0
    surface, ctx = pdf("text-and-outlined.pdf", (left_width + gap + right_width) * points,
                       max(left_height, right_height) * points)
    ctx.scale(points, points)
    makers.cairo_draw(ctx, left, style, outlined=False)
    ctx.translate(left_width + gap, 0)
    makers.cairo_draw(ctx, right, style, outlined=True)
    surface.finish()


def hexagon_crossed_ethylidene():
    surface, ctx = pdf("hexagon-crossed-ethylidene.pdf", 300, 300)
    corners = hexagon(ctx, 120, 150)
    p = corners[0]  # the right vertex
    q = (p[0] + 30, p[1])
    # As Open Babel draws a double bond of open geometry: each stroke runs
    # from 2 pt beside one atom to 2 pt beside the other, on the other side.
    stroke(ctx, [(p[0], p[1] - 2), (q[0], q[1] + 2)])
    stroke(ctx, [(p[0], p[1] + 2), (q[0], q[1] - 2)])
    angle = math.radians(-60)
    stroke(ctx, [q, (q[0] + 30 * math.cos(angle), q[1] + 30 * math.sin(angle))])
    surface.finish()


CROSSED_SMILES = "CC1=NCCCCC1"


def crossed_pages():
    # A ring C=N whose geometry the drawing leaves open, drawn as two
    # crossing strokes: once with its label as text, once as an outline.
    sys.path.insert(0, os.path.join(ROOT, "tools", "bench"))
    from benchlib import makers, render

    style = render.style_of({"vector": True})
    mol = Chem.MolFromSmiles(CROSSED_SMILES)
    mol.GetBondBetweenAtoms(1, 2).SetStereo(Chem.BondStereo.STEREOANY)
    drawn, _ = render.prepare(mol, style)
    text_svg = render.draw(drawn, style)[1]
    environment = dict(os.environ, SOURCE_DATE_EPOCH="1767225600")
    dpi = str(style["dpi"])
    subprocess.run(["rsvg-convert", "-f", "pdf", "--dpi-x", dpi, "--dpi-y", dpi, "-o", out("crossed-text.pdf")],
                   input=text_svg.encode("latin-1"), check=True, env=environment)
    points = 72.0 / style["dpi"]
    width, height = makers.svg_size(text_svg)
    surface, ctx = pdf("crossed-outlined.pdf", width * points, height * points)
    ctx.scale(points, points)
    makers.cairo_draw(ctx, text_svg, style, outlined=True)
    surface.finish()


if __name__ == "__main__":
    hexagon_oh()
    hexagon_n_minus()
    rectangle_rule()
    circle_chain()
    hexagon_stream()
    rdkit_pages()
    obabel_pages()
    outlined_pages()
    five_bond_carbon()
    hexagon_far_cl()
    label_in_ring()
    crossed_pages()
    hexagon_crossed_ethylidene()
