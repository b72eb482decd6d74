#!/usr/bin/python3
"""Writes the turned-page fixtures into this folder (needs RDKit,
rsvg-convert, qpdf and Open Babel):

sideways.pdf    three RDKit drawings with outlined labels, side by side on a
                landscape page, the page given /Rotate 90: a viewer shows it
                (and the program reads it) turned a quarter clockwise.
turned-270.pdf  the same drawings drawn turned a quarter counter-clockwise
                on an upright page.
expected.txt    the Standard InChI of each drawing, in the order the drawings
                are read (left to right, top to bottom as shown).
"""

import os
import subprocess
import tempfile

from rdkit import Chem
from rdkit.Chem import rdDepictor
from rdkit.Chem.Draw import rdMolDraw2D

SMILES = ["CNC(=O)c1ccc(Cl)cc1", "Nc1ccccc1C(=O)O", "OCC(O)CO"]
PANEL = (250, 200)
HERE = os.path.dirname(os.path.abspath(__file__))


def grid_svg():
    molecules = [Chem.MolFromSmiles(s) for s in SMILES]
    for molecule in molecules:
        rdDepictor.Compute2DCoords(molecule)
    drawer = rdMolDraw2D.MolDraw2DSVG(PANEL[0] * len(molecules), PANEL[1], PANEL[0], PANEL[1])
    drawer.drawOptions().clearBackground = True
    drawer.DrawMolecules(molecules)
    drawer.FinishDrawing()
    return drawer.GetDrawingText()


def turned_svg(svg, width, height):
    # The drawing turned a quarter counter-clockwise on a page as tall as it
    # was wide.
    body = svg[svg.index(">", svg.index("<svg")) + 1:svg.rindex("</svg>")]
    return ('<?xml version="1.0"?>\n<svg xmlns="http://www.w3.org/2000/svg" '
            'xmlns:rdkit="http://www.rdkit.org/xml" xmlns:xlink="http://www.w3.org/1999/xlink" '
            'width="%dpx" height="%dpx" viewBox="0 0 %d %d">\n<g transform="translate(0 %d) rotate(-90)">%s</g>\n'
            '</svg>\n' % (height, width, height, width, width, body))


def to_pdf(svg, path):
    with tempfile.NamedTemporaryFile("w", suffix=".svg", delete=False) as handle:
        handle.write(svg)
        name = handle.name
    try:
        subprocess.run(["rsvg-convert", "-f", "pdf", "-o", path, name], check=True)
    finally:
        os.unlink(name)


def main():
    svg = grid_svg()
    width, height = PANEL[0] * len(SMILES), PANEL[1]
    with tempfile.TemporaryDirectory() as scratch:
        upright = os.path.join(scratch, "upright.pdf")
        to_pdf(svg, upright)
        subprocess.run(["qpdf", "--deterministic-id", "--rotate=+90", upright, os.path.join(HERE, "sideways.pdf")],
                       check=True)
    to_pdf(turned_svg(svg, width, height), os.path.join(HERE, "turned-270.pdf"))
    inchis = []
    for smiles in SMILES:
        out = subprocess.run(["obabel", "-:" + smiles, "-oinchi"], check=True, capture_output=True, text=True)
        inchis.append(out.stdout.split()[0])
    with open(os.path.join(HERE, "expected.txt"), "w", encoding="utf-8") as handle:
        handle.write("\n".join(inchis) + "\n")


if __name__ == "__main__":
    main()
