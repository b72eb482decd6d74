#!/usr/bin/python3
"""Writes the molfiles of the CDX round-trip test into a folder.

Usage: make_molfiles.py OUTDIR

Thirty structures with 2D coordinates: charges -1, +1 and +2, isotopes,
doublet radicals, double and triple bonds, kekule rings, wedged and hashed
stereocentres, and a CO2H superatom group. Needs RDKit.
"""

import os
import sys

from rdkit import Chem
from rdkit.Chem import AllChem

SMILES = [
    "CCO",
    "CC(=O)[O-]",
    "C[NH3+]",
    "[NH4+]",
    "CC(C)=O",
    "CC#N",
    "c1ccccc1",
    "c1ccncc1",
    "[13CH3]O",
    "[2H]C(Cl)(Cl)Cl",
    "[CH2]C",
    "C[CH]C",
    "C[C@H](N)C(=O)O",
    "C[C@@H](O)CC",
    "C[N+](C)(C)C",
    "[O-][N+](=O)c1ccccc1",
    "C/C=C/C",
    "C#CC",
    "OC(=O)C=C",
    "[Ca+2].[Cl-].[Cl-]",
    "N[C@@H](Cc1ccccc1)C(=O)O",
    "C1CCC2CCCCC2C1",
    "O=C1CCCCC1",
    "c1ccc2ccccc2c1",
    "CC(C)(C)OC(=O)N",
    "[15NH4+]",
    "CS(C)(=O)=O",
    "CC[C@](C)(O)c1ccccc1",
    "O[C@H]1CC[C@@H](C(F)(F)F)CC1",
]


def molblock(smiles):
    mol = Chem.MolFromSmiles(smiles)
    AllChem.Compute2DCoords(mol)
    Chem.Kekulize(mol, clearAromaticFlags=True)
    return Chem.MolToMolBlock(mol, kekulize=True)


def superatom_molblock():
    # Benzoic acid with its carboxyl group drawn as "CO2H".
    mol = Chem.MolFromSmiles("c1ccccc1C(=O)O")
    AllChem.Compute2DCoords(mol)
    Chem.Kekulize(mol, clearAromaticFlags=True)
    group = Chem.CreateMolSubstanceGroup(mol, "SUP")
    for idx in (6, 7, 8):
        group.AddAtomWithIdx(idx)
    group.AddBondWithIdx(mol.GetBondBetweenAtoms(5, 6).GetIdx())
    group.SetProp("LABEL", "CO2H")
    return Chem.MolToMolBlock(mol, kekulize=True)


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    outdir = argv[1]
    os.makedirs(outdir, exist_ok=True)
    blocks = [molblock(s) for s in SMILES] + [superatom_molblock()]
    for i, block in enumerate(blocks, 1):
        with open(os.path.join(outdir, "m%02d.mol" % i), "w") as f:
            f.write(block)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
