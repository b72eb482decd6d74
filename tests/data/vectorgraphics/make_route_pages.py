#!/usr/bin/python3
"""Writes the whole-page inputs of the vector route into this folder.

Needs python3-cairo, python3-rdkit, rsvg-convert (librsvg2-bin) and the
Liberation Sans font. Run with the system interpreter:
/usr/bin/python3 make_route_pages.py

Every bond is a stroke of its own, 0.75 pt wide; text is PDF text.

hexagon-oh.pdf: a hexagon of 30-pt bonds, a seventh bond leaving its right
  vertex and stopping 2 pt short of "OH" (10 pt), and a two-line paragraph
  100 pt below the drawing.
rectangle-rule.pdf: a 400 x 300-pt rectangle of four strokes and, apart
  from it, a 500-pt horizontal rule.
circle-chain.pdf: twelve touching circles of 7.5 pt, each a closed
  24-point polyline.
hexagon-pages.estream: an engine stream of two pages whose first vector
  buffer holds the hexagon (six lines, 288-dpi units) and whose second
  vector buffer is empty; hexagon-pages.json is its description for
  tools/engine-stream/make_engine_stream.py.
rdkit-<name>.pdf: RDKit drawings without FreeType, turned into PDF by
  rsvg-convert so that their labels stay text: benzene, toluene, pyridine,
  chlorobenzene, fluorobenzene, anisole, benzonitrile, cyclohexene,
  1,4-dioxane and diethyl ether; rdkit-smiles.tsv lists name and SMILES.

Check the text blocks with: pdftotext -bbox-layout <file> -
"""
import json
import math
import os
import struct
import subprocess
import sys
import tempfile

import cairo
from rdkit import Chem
from rdkit.Chem.Draw import rdMolDraw2D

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


def hexagon_oh():
    surface, ctx = pdf("hexagon-oh.pdf", 400, 400)
    corners = hexagon_points(150, 150, 30)
    for k in range(6):
        stroke(ctx, [corners[k], corners[(k + 1) % 6]])
    start = corners[0]  # the right vertex
    end = (start[0] + 30, start[1])
    stroke(ctx, [start, end])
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
    with open(out("rdkit-smiles.tsv"), "w") as table:
        for name, smiles in MOLECULES:
            table.write(f"{name}\t{smiles}\n")
            drawer = rdMolDraw2D.MolDraw2DSVG(300, 300, -1, -1, True)  # no FreeType: labels stay text
            drawer.drawOptions().bondLineWidth = 1
            drawer.DrawMolecule(Chem.MolFromSmiles(smiles))
            drawer.FinishDrawing()
            with tempfile.TemporaryDirectory() as folder:
                svg = os.path.join(folder, name + ".svg")
                with open(svg, "w") as f:
                    f.write(drawer.GetDrawingText())
                # A fixed creation date so that every run gives the same bytes.
                environment = dict(os.environ, SOURCE_DATE_EPOCH="1767225600")
                subprocess.run(["rsvg-convert", "-f", "pdf", "-o", out(f"rdkit-{name}.pdf"), svg], check=True,
                               env=environment)


if __name__ == "__main__":
    hexagon_oh()
    rectangle_rule()
    circle_chain()
    hexagon_stream()
    rdkit_pages()
