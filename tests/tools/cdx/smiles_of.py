#!/usr/bin/python3
"""Prints RDKit's canonical isomeric SMILES of each molfile or SMILES given,
one line each ("NONE" when it does not parse).

Usage: smiles_of.py FILE.mol|SMILES ...   (arguments ending in .mol are files)
"""

import sys

from rdkit import Chem, RDLogger


def main(argv):
    RDLogger.DisableLog("rdApp.*")
    for arg in argv[1:]:
        if arg.endswith(".mol"):
            mol = Chem.MolFromMolFile(arg)
        else:
            mol = Chem.MolFromSmiles(arg)
        print(Chem.MolToSmiles(mol) if mol is not None else "NONE")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
