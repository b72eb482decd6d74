#!/usr/bin/python3
"""Pictures for the single-glyph reader tests, made at test time.

glyph-<font>-<size>-<name>.png: one character drawn whole (all its parts)
on white with cairo, black ink, no antialiasing.
initial-left.png, initial-right.png: a tall capital L before or after the
word "uuuu" on one base line.
rings.png: a fused ring system drawn by RDKit large enough for one
component of several hundred pixels a side, as at 600 dpi.

Usage: render_page_inputs.py <output folder>
"""
import os
import sys

import cairo
from rdkit import Chem
from rdkit.Chem.Draw import rdMolDraw2D

GLYPHS = {"i": "i", "j": "j", "colon": ":", "equals": "="}
FONTS = {"liberation-sans": "Liberation Sans", "liberation-serif": "Liberation Serif"}
SIZES = (40, 64)


def render_glyph(path, family, size, text):
    probe = cairo.ImageSurface(cairo.FORMAT_RGB24, 1, 1)
    ctx = cairo.Context(probe)
    ctx.select_font_face(family, cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_NORMAL)
    ctx.set_font_size(size)
    x_bearing, y_bearing, width, height, _, _ = ctx.text_extents(text)
    pad = 8
    w = int(width) + 2 * pad + 2
    h = int(height) + 2 * pad + 2
    surface = cairo.ImageSurface(cairo.FORMAT_RGB24, w, h)
    ctx = cairo.Context(surface)
    ctx.set_source_rgb(1, 1, 1)
    ctx.paint()
    options = cairo.FontOptions()
    options.set_antialias(cairo.ANTIALIAS_NONE)
    ctx.set_font_options(options)
    ctx.select_font_face(family, cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_NORMAL)
    ctx.set_font_size(size)
    ctx.set_source_rgb(0, 0, 0)
    ctx.move_to(pad - x_bearing, pad - y_bearing)
    ctx.show_text(text)
    surface.write_to_png(path)


def render_initial(path, initial_first):
    family = FONTS["liberation-sans"]
    w, h, baseline = 420, 160, 130
    surface = cairo.ImageSurface(cairo.FORMAT_RGB24, w, h)
    ctx = cairo.Context(surface)
    ctx.set_source_rgb(1, 1, 1)
    ctx.paint()
    options = cairo.FontOptions()
    options.set_antialias(cairo.ANTIALIAS_NONE)
    ctx.set_font_options(options)
    ctx.select_font_face(family, cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_NORMAL)
    ctx.set_source_rgb(0, 0, 0)
    x = 10
    parts = [("L", 120), ("uuuu", 40)] if initial_first else [("uuuu", 40), ("L", 120)]
    for text, size in parts:
        ctx.set_font_size(size)
        ctx.move_to(x, baseline)
        ctx.show_text(text)
        x += ctx.text_extents(text)[4] + 10
    surface.write_to_png(path)


def render_rings(path):
    # A steroid skeleton with a fused benzene ring: one large component.
    mol = Chem.MolFromSmiles("C1CCC2C(C1)CCC1C2CCC2=C1C=CC=C2")
    drawer = rdMolDraw2D.MolDraw2DCairo(1400, 1100)
    options = drawer.drawOptions()
    options.bondLineWidth = 6
    options.fixedBondLength = 200
    drawer.DrawMolecule(mol)
    drawer.FinishDrawing()
    with open(path, "wb") as out:
        out.write(drawer.GetDrawingText())


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for font, family in FONTS.items():
        for size in SIZES:
            for name, text in GLYPHS.items():
                render_glyph(os.path.join(out, "glyph-%s-%d-%s.png" % (font, size, name)), family, size, text)
    render_initial(os.path.join(out, "initial-left.png"), True)
    render_initial(os.path.join(out, "initial-right.png"), False)
    render_rings(os.path.join(out, "rings.png"))


if __name__ == "__main__":
    main()
