#!/usr/bin/python3
"""Compares a source molfile with the molfile the peer program wrote back from
our CDX file.

Usage: peer_check.py SOURCE.mol PEER.mol [SOURCE.mol PEER.mol ...]

Before comparing, the peer's molfile is mended for two habits of the peer's
CDX reader: the valence column of its atom block (characters 49-51) is
zeroed, since atoms without a hydrogen count come back with a fixed valence,
and charges of 128 and above in "M  CHG" lines (a one-byte charge read
unsigned) become value - 256. Prints both canonical isomeric SMILES, a line
per pair; exit status 0 when every pair is equal, 1 when one is not, 2 when
a file does not parse. Many pairs in one call load RDKit once.
"""

import sys

from rdkit import Chem, RDLogger


def mend_peer(text):
    lines = text.split("\n")
    if len(lines) < 4:
        return text
    counts = lines[3]
    try:
        atoms = int(counts[0:3])
    except ValueError:
        return text
    for i in range(4, min(4 + atoms, len(lines))):
        line = lines[i]
        if len(line) >= 51:
            lines[i] = line[:48] + "  0" + line[51:]
    for i, line in enumerate(lines):
        if not line.startswith("M  CHG"):
            continue
        fields = line[6:].split()
        if not fields:
            continue
        pairs = fields[1:]
        mended = []
        for k in range(0, len(pairs) - 1, 2):
            value = int(pairs[k + 1])
            if value >= 128:
                value -= 256
            mended.append((int(pairs[k]), value))
        lines[i] = "M  CHG%3d" % len(mended) + "".join(" %3d %3d" % p for p in mended)
    return "\n".join(lines)


def smiles_of(block):
    mol = Chem.MolFromMolBlock(block, removeHs=True)
    if mol is None:
        return None
    return Chem.MolToSmiles(mol, isomericSmiles=True)


def compare(source_path, peer_path):
    with open(source_path) as f:
        source = smiles_of(f.read())
    with open(peer_path) as f:
        peer = smiles_of(mend_peer(f.read()))
    print("%s\t%s" % (source, peer))
    if source is None or peer is None:
        return 2
    return 0 if source == peer else 1


def main(argv):
    if len(argv) < 3 or len(argv) % 2 == 0:
        sys.stderr.write(__doc__)
        return 2
    RDLogger.DisableLog("rdApp.*")
    worst = 0
    for k in range(1, len(argv), 2):
        worst = max(worst, compare(argv[k], argv[k + 1]))
    return worst


if __name__ == "__main__":
    sys.exit(main(sys.argv))
