#!/usr/bin/python3
"""Reads a folder of drawings beside this script with talvo-batch.

  read_drawings.py --set <dots|scans> --program <talvo-batch> --out <folder>

Each drawing must give one record with the molecule drawn (canonical SMILES
by RDKit); exits 1 on any failure.
"""

import argparse
import os
import subprocess
import sys

from rdkit import Chem, RDLogger

RDLogger.DisableLog("rdApp.*")

HERE = os.path.dirname(os.path.abspath(__file__))
SETS = {
    "dots": [("boronic-dot", "OB(O)c1ccccc1")],
    "scans": [
        ("methyl-stroke", "COC(=O)c1ccccc1"),
        ("margin-stripe", "COC(=O)c1ccccc1"),
    ],
}


def main():
    parser = argparse.ArgumentParser(description="Reads a folder of drawings with talvo-batch.")
    parser.add_argument("--set", required=True, choices=sorted(SETS))
    parser.add_argument("--program", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    os.makedirs(os.path.join(args.out, "home"), exist_ok=True)
    env = dict(os.environ, HOME=os.path.join(args.out, "home"), ASAN_OPTIONS="detect_leaks=0")
    failures = 0
    drawings = SETS[args.set]
    for name, smiles in drawings:
        sdf = os.path.join(args.out, name + ".sdf")
        if os.path.exists(sdf):
            os.remove(sdf)
        run = subprocess.run([args.program, "-f", "sdf", "-d", args.out, os.path.join(HERE, args.set, name + ".png")],
                             env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
        records = [m for m in Chem.SDMolSupplier(sdf)] if os.path.exists(sdf) else []
        truth = Chem.MolToSmiles(Chem.MolFromSmiles(smiles))
        got = [Chem.MolToSmiles(m) if m else None for m in records]
        if run.returncode != 0 or got != [truth]:
            failures += 1
            print("  %s: status %d, truth %s, got %s" % (name, run.returncode, truth, " | ".join(str(g) for g in got)))
    print("%s: %d of %d exact" % (args.set, len(drawings) - failures, len(drawings)))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
