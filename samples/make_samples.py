#!/usr/bin/python3
"""Draws the shipped sample pictures with RDKit. Run: /usr/bin/python3 samples/make_samples.py"""
import os
from rdkit import Chem
from rdkit.Chem import Draw

here = os.path.dirname(os.path.abspath(__file__))
samples = {
    "benzoic-acid.png": "OC(=O)c1ccccc1",
}
for name, smiles in samples.items():
    mol = Chem.MolFromSmiles(smiles)
    Draw.MolToFile(mol, os.path.join(here, name), size=(400, 300))
