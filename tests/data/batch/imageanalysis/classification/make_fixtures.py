#!/usr/bin/python3
"""Draws the classification fixtures with the bench renderer, in the bench's
default style (300 dpi, bilevel), each with its truth (<name>.json) and its
ink components (<name>.cc.tsv).

chain-triple   a propargyl chain on an amide nitrogen: the chain and the
               middle line of the triple bond are one component, a long
               stroke measured one pixel wide and a short one two pixels
               wide meeting at a corner; no reaction arrow
ring-oxygens   a sugar ring with hashed bonds and OH labels: the hash
               pieces outnumber the letters, and every O stays a letter
small-ring     an N-phenyl phenylcyclopropylamine at 150 dpi: the lone
               cyclopropane triangle, about twice a letter's size, is a
               graphic and no o
arrow          a reaction, its arrow drawn with a slender filled head: the
               arrow is the only reaction arrow
ring-halves    a phenylpiperazine turned so that its nitrogens stand one
               above the other: the labels cut the ring into two tall
               halves, '<' and '>', which stay bonds and are no bracket pair
ring-halves-bold
               the same drawn with heavy lines and letters half a bond
               high: the labels shorten the slanted sides of each half to
               little more than half its upright side
thin-oxygens   a glucose pentaacetate in a serif face, each O redrawn as a
               ring one pixel thin, as patent faces draw it: too sparse
               for the letters, the rings are filed with the small
               graphics, and all eleven come back as letters

Needs python3-rdkit, python3-pil, rsvg-convert and ImageMagick's convert.
Run from any directory:
    /usr/bin/python3 tests/data/batch/imageanalysis/classification/make_fixtures.py
"""
import math
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.abspath(os.path.join(HERE, "..", "..", "..", "..", ".."))
sys.path.insert(0, os.path.join(SOURCE, "tools", "bench"))

from PIL import Image, ImageDraw  # noqa: E402
from rdkit import Chem  # noqa: E402
from rdkit.Chem import rdDepictor  # noqa: E402
from rdkit.Chem.Draw import rdMolDraw2D  # noqa: E402

from benchlib import render  # noqa: E402

MOLECULES = {
    "chain-triple": "CC(=O)N(CC#C)C",
    "ring-oxygens": "OC[C@H]1O[C@@H](O)[C@H](O)C1",
}
# Fixtures drawn small, at 150 dpi.
SMALL = {
    "small-ring": "c1ccc(cc1)N[C@@H]1C[C@@H]1c1ccccc1",
}
REACTION = "CCO>>CC=O"
# Drawn with every O a ring one pixel thin.
THIN_OXYGENS = "CC(=O)OCC1OC(OC(C)=O)C(OC(C)=O)C(OC(C)=O)C1OC(C)=O"
SERIF = "/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf"
# Drawn with the axis through the ring's two nitrogens upright.
UPRIGHT = {
    "ring-halves": "CN(C)CCN1CCN(CC1)c1ccccc1",
}


def drawn(mol, width, height, bond_px=None, line_px=2, font_px=None, font=None, drawer=None):
    """The molecule drawn by RDKit in black, lines two pixels wide unless
    told, as a grey picture; in the face of the font file when given, by
    the drawer when given (which keeps the drawing's coordinates)."""
    drawer = drawer or rdMolDraw2D.MolDraw2DCairo(width, height)
    options = drawer.drawOptions()
    options.useBWAtomPalette()
    options.bondLineWidth = line_px
    if bond_px:
        options.fixedBondLength = bond_px
    if font_px:
        options.fixedFontSize = font_px
    if font:
        options.fontFile = font
    drawer.DrawMolecule(mol)
    drawer.FinishDrawing()
    with tempfile.TemporaryDirectory() as scratch:
        raw = os.path.join(scratch, "molecule.png")
        with open(raw, "wb") as out:
            out.write(drawer.GetDrawingText())
        with Image.open(raw) as picture:
            return picture.convert("L")


def draw_reaction(path):
    """The two sides drawn by RDKit and, between them, an arrow with a
    filled head as drawing programs make it."""
    left, right = (Chem.MolFromSmiles(s) for s in REACTION.split(">>"))
    page = Image.new("L", (700, 220), 255)
    for mol, x in ((left, 10), (right, 490)):
        page.paste(drawn(mol, 200, 200), (x, 10))
    pen = ImageDraw.Draw(page)
    pen.line([(240, 110), (427, 110)], fill=0, width=3)
    pen.polygon([(470, 110), (425, 100), (425, 120)], fill=0)
    bilevel(page, path)


def bilevel(page, path):
    with tempfile.TemporaryDirectory() as scratch:
        raw = os.path.join(scratch, "raw.png")
        page.save(raw)
        subprocess.run(["convert", raw, "-threshold", "50%", "-type", "bilevel"] + render.PNG_CLEAN + [path],
                       check=True)


def draw_thin_oxygens(path):
    """The molecule drawn by RDKit in a serif face with 70-pixel bonds and
    30-pixel letters; each O painted over and drawn again as an ellipse
    18 x 19 pixels round, one pixel thin."""
    mol = Chem.MolFromSmiles(THIN_OXYGENS)
    drawer = rdMolDraw2D.MolDraw2DCairo(700, 600)
    page = drawn(mol, 700, 600, 70, 2, 30, SERIF, drawer)
    pen = ImageDraw.Draw(page)
    for atom in mol.GetAtoms():
        if atom.GetSymbol() == "O":
            p = drawer.GetDrawCoords(atom.GetIdx())
            pen.rectangle([p.x - 10, p.y - 11, p.x + 10, p.y + 11], fill=255)
            pen.ellipse([p.x - 9, p.y - 10, p.x + 8, p.y + 8], outline=0, width=1)
    bilevel(page, path)


def draw_upright(smiles, path, bold=False):
    """The molecule turned so that the two nitrogens of its ring stand one
    above the other, drawn by RDKit with 60-pixel bonds, or with 100-pixel
    bonds, heavy lines and large letters when bold."""
    mol = Chem.MolFromSmiles(smiles)
    rdDepictor.Compute2DCoords(mol)
    conformer = mol.GetConformer()
    ring = next(r for r in mol.GetRingInfo().AtomRings()
                if sum(mol.GetAtomWithIdx(i).GetSymbol() == "N" for i in r) == 2)
    p, q = (conformer.GetAtomPosition(i) for i in ring if mol.GetAtomWithIdx(i).GetSymbol() == "N")
    turn = math.pi / 2 - math.atan2(q.y - p.y, q.x - p.x)
    cos, sin = math.cos(turn), math.sin(turn)
    for i in range(mol.GetNumAtoms()):
        r = conformer.GetAtomPosition(i)
        conformer.SetAtomPosition(i, (r.x * cos - r.y * sin, r.x * sin + r.y * cos, 0.0))
    if bold:
        bilevel(drawn(mol, 600, 800, 100, 8, 65), path)
    else:
        bilevel(drawn(mol, 400, 500, 60), path)


def main():
    style = render.style_of({"name": "default", "degrade": ["bilevel"]})
    with tempfile.TemporaryDirectory() as scratch:
        for name, smiles in MOLECULES.items():
            render.make_image(HERE, name, "fixture", Chem.MolFromSmiles(smiles), style, scratch)
        small = render.style_of({"name": "small", "dpi": 150, "bond_inch": 0.2, "font": "liberation-sans",
                                 "degrade": ["bilevel"]})
        for name, smiles in SMALL.items():
            render.make_image(HERE, name, "fixture", Chem.MolFromSmiles(smiles), small, scratch)
    draw_reaction(os.path.join(HERE, "arrow.png"))
    draw_thin_oxygens(os.path.join(HERE, "thin-oxygens.png"))
    for name, smiles in UPRIGHT.items():
        draw_upright(smiles, os.path.join(HERE, name + ".png"))
        draw_upright(smiles, os.path.join(HERE, name + "-bold.png"), bold=True)


if __name__ == "__main__":
    main()
