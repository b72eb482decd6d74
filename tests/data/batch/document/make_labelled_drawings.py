#!/usr/bin/python3
"""make_labelled_drawings.py OUT: eight drawings whose groups are atom labels.

OH and NH2 are drawn as RDKit labels them; CO2Me and NHBoc are condensed into
labels of their own. Writes OUT/<name>.png and OUT/drawings.tsv (name, SMILES
of the drawn molecule). The same bytes every run.
"""

import os
import sys

from rdkit import Chem
from rdkit.Chem import rdAbbreviations, rdDepictor
from rdkit.Chem.Draw import rdMolDraw2D

LABELS = rdAbbreviations.ParseAbbreviations("CO2Me *C(=O)OC\nNHBoc *NC(=O)OC(C)(C)C\n")

DRAWINGS = [
    ("hydroxymethyl-ester", "OCc1ccc(C(=O)OC)cc1"),
    ("amino-ester", "Nc1ccc(C(=O)OC)cc1"),
    ("boc-amino-acetate", "CC(=O)OC1CC(NC(=O)OC(C)(C)C)CC1"),
    ("boc-tyrosine-ester", "Oc1ccc(CC(NC(=O)OC(C)(C)C)C(=O)OC)cc1"),
    ("tyramine", "NCCc1ccc(O)cc1"),
    ("hydroxypiperidine-carbamate", "OC1CCN(CC1)C(=O)OC"),
    ("boc-phenylenediamine", "Nc1cccc(NC(=O)OC(C)(C)C)c1"),
    ("hydroxybutanoate", "OCCCC(=O)OC"),
]


def draw(smiles, path):
    mol = Chem.MolFromSmiles(smiles)
    drawn = rdAbbreviations.CondenseMolAbbreviations(mol, LABELS, maxCoverage=0.6)
    rdDepictor.SetPreferCoordGen(False)
    rdDepictor.Compute2DCoords(drawn)
    drawer = rdMolDraw2D.MolDraw2DCairo(-1, -1)
    options = drawer.drawOptions()
    options.scalingFactor = 40
    options.useBWAtomPalette()
    options.bondLineWidth = 2
    options.baseFontSize = 0.9
    drawer.DrawMolecule(drawn)
    drawer.FinishDrawing()
    with open(path, "wb") as handle:
        handle.write(drawer.GetDrawingText())


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "drawings.tsv"), "w", encoding="utf-8") as table:
        for name, smiles in DRAWINGS:
            draw(smiles, os.path.join(out, name + ".png"))
            table.write("%s\t%s\n" % (name, smiles))
    return 0


if __name__ == "__main__":
    sys.exit(main())
