#!/usr/bin/python3
"""Bridged bicyclics whose bridge crosses a ring bond, through talvo-batch.

  crossings.py --program <root>/bin/talvo-batch --out <folder>

crossings.sdf holds the molecules with hand-placed coordinates: one bridge
bond runs across a ring bond (adamantane on the coordinates the renderer
gives it, halved: a long bond passes over a short one without a gap). Each is drawn by RDKit on those coordinates
(black on white, 90 px per unit), read by talvo-batch, and its SDfile must
give the source's canonical SMILES with no atom of four bonds (the crossing
read as an atom would make one). Exits 1 on any failure.
"""

import argparse
import os
import subprocess
import sys

from rdkit import Chem, RDLogger
from rdkit.Chem.Draw import rdMolDraw2D

RDLogger.DisableLog("rdApp.*")

HERE = os.path.dirname(os.path.abspath(__file__))


def draw(mol, path):
    drawer = rdMolDraw2D.MolDraw2DCairo(-1, -1)
    options = drawer.drawOptions()
    options.scalingFactor = 90
    options.bondLineWidth = 3
    options.padding = 0.1
    options.useBWAtomPalette()
    drawer.DrawMolecule(mol)
    drawer.FinishDrawing()
    with open(path, "wb") as out:
        out.write(drawer.GetDrawingText())


def main():
    parser = argparse.ArgumentParser(description="Reads drawings of crossing bridges with talvo-batch.")
    parser.add_argument("--program", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    os.makedirs(os.path.join(args.out, "home"), exist_ok=True)
    env = dict(os.environ, HOME=os.path.join(args.out, "home"), ASAN_OPTIONS="detect_leaks=0")
    failures = 0
    total = 0
    for mol in Chem.SDMolSupplier(os.path.join(HERE, "crossings.sdf")):
        name = mol.GetProp("_Name")
        image = os.path.join(args.out, name + ".png")
        draw(mol, image)
        run = subprocess.run([args.program, "-x", "yes", "-d", args.out, image], env=env,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
        sdf = os.path.join(args.out, name + ".sdf")
        records = [m for m in Chem.SDMolSupplier(sdf)] if os.path.exists(sdf) else []
        truth = Chem.MolToSmiles(mol)
        got = [Chem.MolToSmiles(m) if m else None for m in records]
        crowded = any(a.GetDegree() >= 4 for m in records if m for a in m.GetAtoms())
        total += 1
        if run.returncode != 0 or got != [truth] or crowded:
            failures += 1
            print("  %s: status %d, truth %s, got %s" % (name, run.returncode, truth, " | ".join(str(g) for g in got)))
    print("crossings: %d of %d exact" % (total - failures, total))
    if failures or not total:
        sys.exit(1)


if __name__ == "__main__":
    main()
