#!/usr/bin/python3
"""Draws the raster fixtures of the image analysis tests.

clean.png   caffeine, 1000 x 800, black on white, bond lines 3 wide
colour.png  the same drawing in RDKit's default atom colours
small.png   the black-and-white drawing at 500 x 400
scan.jpg    clean.png made grey, blurred, noisy and JPEG-compressed
scan150.jpg not drawn here: egfr-ZINC00007282-scan150.jpg of
            `tools/bench/make-set degraded --split tune`, a 150-dpi drawing
            blurred and JPEG-compressed, whose bonds come out grey
scan150s.jpg not drawn here: pubchem.200-3244766-scan150.jpg of
            `tools/bench/make-set degraded --split tune`, a blurred 150-dpi
            drawing whose S labels have light ends
scan150pale.jpg not drawn here: pubchem.200-2055778-scan150.jpg of
            `tools/bench/make-set degraded --split tune`, a blurred 150-dpi
            drawing in pale grey ink
scan150joint.jpg not drawn here: pubchem.200-5748605-scan150.jpg of
            `tools/bench/make-set degraded --split tune`, a blurred 150-dpi
            drawing whose bonds meet in a dark spot at (159, 88)
scan150h.jpg not drawn here: egfr-ZINC03815196-scan150.jpg of
            `tools/bench/make-set degraded --split tune`, a blurred 150-dpi
            drawing whose H of NH at (107, 82) has a faint bar
hashscan.jpg not drawn here: egfr-ZINC03815356-scan.jpg of
            `tools/bench/make-set stereostyles --split tune`, a 300-dpi
            scan whose hashed bond, from (146, 63) to (119, 13), is grey
letterscan.jpg not drawn here: egfr-ZINC04617798-scan.jpg of
            `tools/bench/make-set stereostyles --split tune`, a 300-dpi
            scan whose N labels stand a few pixels from their bond lines
blur300.png not drawn here: egfr-ZINC02640583-blur-rdkit.png of
            `tools/bench/make-set scans --split tune`, a 300-dpi drawing
            blurred by 0.57 px whose B of Br, in (285, 104)-(297, 121),
            stands 2 px from its bond

Needs python3-rdkit and ImageMagick's convert. Run from any directory:
    /usr/bin/python3 tests/data/batch/imageanalysis/make_fixtures.py
"""
import os
import subprocess

from rdkit import Chem
from rdkit.Chem import AllChem
from rdkit.Chem.Draw import rdMolDraw2D

HERE = os.path.dirname(os.path.abspath(__file__))
CAFFEINE = "CN1C=NC2=C1C(=O)N(C(=O)N2C)C"


def draw(path, width, height, black_and_white):
    mol = Chem.MolFromSmiles(CAFFEINE)
    AllChem.Compute2DCoords(mol)
    drawer = rdMolDraw2D.MolDraw2DCairo(width, height)
    options = drawer.drawOptions()
    if black_and_white:
        options.useBWAtomPalette()
    options.bondLineWidth = 3
    drawer.DrawMolecule(mol)
    drawer.FinishDrawing()
    with open(path, "wb") as out:
        out.write(drawer.GetDrawingText())


def main():
    clean = os.path.join(HERE, "clean.png")
    draw(clean, 1000, 800, True)
    draw(os.path.join(HERE, "colour.png"), 1000, 800, False)
    draw(os.path.join(HERE, "small.png"), 500, 400, True)
    subprocess.run(["convert", clean, "-colorspace", "Gray", "-blur", "0x1", "-attenuate", "0.4",
                    "+noise", "Gaussian", "-quality", "70", os.path.join(HERE, "scan.jpg")],
                   check=True)


if __name__ == "__main__":
    main()
