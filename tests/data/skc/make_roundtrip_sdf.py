#!/usr/bin/python3
"""Writes the round-trip SDfile: 2D molecules with charges, isotopes,
radicals and wedge and hash bonds, made by RDKit from SMILES."""
import sys

from rdkit import Chem
from rdkit.Chem import AllChem

SMILES = [
    "CCO",
    "C[C@H](N)C(=O)O",
    "C[C@@H](O)[C@H](N)C",
    "[NH4+].[O-]C(=O)c1ccccc1",
    "C[N+](C)(C)CC(=O)[O-]",
    "[13CH3]C(=O)O",
    "[2H]C([2H])([2H])Cl",
    "C[CH2]",
    "C[CH]C",
    "O=C1CC[C@@H](Br)CC1",
    "F[C@](Cl)(Br)I",
    "C#N",
]


def main(path):
    writer = Chem.SDWriter(path)
    writer.SetKekulize(True)
    for smiles in SMILES:
        molecule = Chem.MolFromSmiles(smiles)
        AllChem.Compute2DCoords(molecule)
        Chem.WedgeMolBonds(molecule, molecule.GetConformer())
        molecule.SetProp("_Name", smiles)
        writer.write(molecule)
    writer.close()


if __name__ == "__main__":
    main(sys.argv[1])
