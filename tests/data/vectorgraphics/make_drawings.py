#!/usr/bin/python3
"""Writes the PDF drawings of the vector-graphics tests into this folder.

Needs python3-cairo, python3-rdkit and rsvg-convert (librsvg2-bin). Run with
the system interpreter: /usr/bin/python3 make_drawings.py

The page buffers are in 288-dpi units: one point is 4 units.

drawings.pdf, one shape per page:
  1. a hexagon of side 30 units, one closed path of 7 points
  2. a filled triangle from a tip to a 24-unit base 100 units away
  3. a closed 24-point polyline on a circle of diameter 30 units
  4. a 3-point polyline with legs of about 300 units
  5. a 100-unit line drawn twice
benzene.pdf: RDKit's SVG of benzene turned into a PDF by rsvg-convert. The
  SVG keeps only RDKit's bond paths: the short three-point joins it also draws
  at each ring atom lie on top of the bonds.
"""
import math
import os
import subprocess
import tempfile

import cairo
from rdkit import Chem
from rdkit.Chem.Draw import rdMolDraw2D

HERE = os.path.dirname(os.path.abspath(__file__))
UNIT = 0.25  # points per buffer unit


def out(name):
    return os.path.join(HERE, name)


def stroke(ctx, points, close=False):
    ctx.move_to(*points[0])
    for point in points[1:]:
        ctx.line_to(*point)
    if close:
        ctx.close_path()
    ctx.stroke()


def drawings():
    surface = cairo.PDFSurface(out("drawings.pdf"), 200, 150)
    ctx = cairo.Context(surface)
    ctx.set_line_width(0.5)
    ctx.set_source_rgb(0, 0, 0)

    side = 30 * UNIT
    hexagon = [(50 + side * math.cos(math.pi / 3 * k), 50 + side * math.sin(math.pi / 3 * k)) for k in range(6)]
    stroke(ctx, hexagon, close=True)
    surface.show_page()

    tip = (20, 50)
    base = 100 * UNIT
    half = 12 * UNIT
    ctx.move_to(*tip)
    ctx.line_to(tip[0] + base, tip[1] - half)
    ctx.line_to(tip[0] + base, tip[1] + half)
    ctx.close_path()
    ctx.fill()
    surface.show_page()

    radius = 15 * UNIT
    circle = [(60 + radius * math.cos(2 * math.pi / 24 * k), 60 + radius * math.sin(2 * math.pi / 24 * k))
              for k in range(24)]
    stroke(ctx, circle, close=True)
    surface.show_page()

    # Legs of about 301 units; the box stays below 200 units high.
    stroke(ctx, [(20, 20), (20 + 290 * UNIT, 20 + 80 * UNIT), (20, 20 + 160 * UNIT)])
    surface.show_page()

    line = [(30, 40), (30 + 100 * UNIT, 40)]
    stroke(ctx, line)
    stroke(ctx, line)
    surface.show_page()
    surface.finish()


def benzene():
    drawer = rdMolDraw2D.MolDraw2DSVG(300, 300)
    drawer.DrawMolecule(Chem.MolFromSmiles("c1ccccc1"))
    drawer.FinishDrawing()
    with tempfile.TemporaryDirectory() as folder:
        svg = os.path.join(folder, "benzene.svg")
        lines = drawer.GetDrawingText().splitlines()
        with open(svg, "w") as f:
            f.write("\n".join(line for line in lines if not line.startswith("<path") or "class='bond-" in line))
        subprocess.run(["rsvg-convert", "-f", "pdf", "-o", out("benzene.pdf"), svg], check=True)


if __name__ == "__main__":
    drawings()
    benzene()
