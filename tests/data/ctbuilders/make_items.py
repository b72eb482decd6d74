#!/usr/bin/python3
"""Writes items.txt: molecules laid out as the item store of a drawing.

Run with Debian's python3-rdkit: /usr/bin/python3 make_items.py > items.txt

Each molecule is RDKit's 2-D layout scaled to 40-pixel bonds (y downwards).
Heteroatoms become labels of 12 x 16 px character boxes centred on the atom;
every bond becomes one line (single), two lines 6 px apart (double; in a ring
without labels at its ends the second line lies inside the ring and is
shortened) or three (triple).
Lines stop 2 px short of label boxes. An end is free at a label, at a chain
end and on the inner line of a ring double bond.

With --perturb, writes instead the first --count molecules with one fault
drawn in (seeded, so the output is the same on every run):
  specks  20 specks of 2 to 4 px, both ends free, at least 8 px from every
          line and label;
  split   the first single bond between two junctions, 30 px or longer,
          drawn as two collinear lines meeting end to end at its middle;
  gap     the same bond drawn as two collinear lines with free ends about
          2 px apart at its middle (a stroke cut by a light pixel);
  speckcut the same bond cut twice near one end, with free ends, by light
          pixels 2 px wide: an 8-px piece at the end, a 1-px speck (a dash
          record) between the cuts and the long piece;
  hash    molecules with one stereo bond, drawn as a hashed wedge of six
          strokes whose middle stroke is a plain short line;
  hollow  molecules with one stereo bond, drawn as a wedge outline: two
          side lines from the stereo centre closed by an 8-px stroke;
  cross   a chain-end carbon moved so that its bond crosses a single bond
          (a ring bond where one fits, never one to a chain end) at its
          middle, clear of every other
          atom and line; the crossed bond is drawn as two lines with free
          ends 8 px apart at the crossing.
The stereo layouts carry the expected isomeric SMILES (the drawn wedge
read on the drawn coordinates) as the molecule record's last field.

Records:
  molecule <index> <source> <heavy atoms> [<isomeric SMILES>]
  label <id> <atomic number> <text> <xMin> <yMax> <xMax> <yMin> then one
        <xMin> <yMax> <xMax> <yMin> per character
  line <id> <x1> <y1> <x2> <y2> <startFree> <endFree> <bond> <order>
       <startAtom> <endAtom> <startKind> <endKind> <startLabel> <startChar>
       <endLabel> <endChar>
       kinds: J junction, E chain end, L label, I inner line end
  dash <x1> <y1> <x2> <y2>  one stroke of a hashed wedge
  end
"""

import argparse
import math
import os
import random
import sys

from rdkit import Chem, RDLogger
from rdkit.Chem import rdDepictor

RDLogger.DisableLog("rdApp.*")

SOURCES = ["/usr/share/RDKit/Projects/DbCLI/testData/pubchem.200.sdf",
           "/usr/share/RDKit/Projects/DbCLI/testData/bzr.sdf"]
PER_SOURCE = 25
ELEMENTS = {"C", "N", "O", "S", "F", "Cl", "Br"}
BOND_PX = 40.0
CHAR_W, CHAR_H = 12, 16
GAP = 2
SPACING = 6
INNER_CUT = 6
MARGIN = 60


def acceptable(mol):
    if mol is None or len(Chem.GetMolFrags(mol)) != 1:
        return False
    if not 6 <= mol.GetNumHeavyAtoms() <= 25:
        return False
    for atom in mol.GetAtoms():
        if atom.GetSymbol() not in ELEMENTS or atom.GetFormalCharge() or atom.GetNumRadicalElectrons():
            return False
    return True


def layout(mol):
    mol = Chem.RemoveHs(mol)
    Chem.Kekulize(mol, clearAromaticFlags=True)
    rdDepictor.Compute2DCoords(mol)
    conf = mol.GetConformer()
    pts = [(conf.GetAtomPosition(i).x, -conf.GetAtomPosition(i).y) for i in range(mol.GetNumAtoms())]
    lengths = [math.dist(pts[b.GetBeginAtomIdx()], pts[b.GetEndAtomIdx()]) for b in mol.GetBonds()]
    scale = BOND_PX / (sum(lengths) / len(lengths))
    xs = [p[0] * scale for p in pts]
    ys = [p[1] * scale for p in pts]
    dx, dy = MARGIN - min(xs), MARGIN - min(ys)
    return mol, [(x + dx, y + dy) for x, y in zip(xs, ys)]


def seg_dist(p, a, b):
    ax, ay = b[0] - a[0], b[1] - a[1]
    t = max(0.0, min(1.0, ((p[0] - a[0]) * ax + (p[1] - a[1]) * ay) / (ax * ax + ay * ay)))
    return math.dist(p, (a[0] + t * ax, a[1] + t * ay))


def clean(mol, pts):
    """No atom near a bond it is not on; non-adjacent bonds well apart."""
    bonds = [(b.GetBeginAtomIdx(), b.GetEndAtomIdx()) for b in mol.GetBonds()]
    for i in range(len(pts)):
        for j in range(i + 1, len(pts)):
            if math.dist(pts[i], pts[j]) < 0.75 * BOND_PX:
                return False
    for a, b in bonds:
        for k in range(len(pts)):
            if k not in (a, b) and seg_dist(pts[k], pts[a], pts[b]) < 0.6 * BOND_PX:
                return False
    return True


def label_boxes(text, centre):
    cx, cy = int(round(centre[0])), int(round(centre[1]))
    left = cx - CHAR_W * len(text) // 2
    boxes = [(left + CHAR_W * i, cy + CHAR_H // 2 - 1, left + CHAR_W * (i + 1) - 1, cy - CHAR_H // 2)
             for i in range(len(text))]
    whole = (boxes[0][0], boxes[0][1], boxes[-1][2], boxes[0][3])
    return whole, boxes


def clip(point, unit, box):
    """Moves point along unit until it leaves box widened by GAP."""
    xmin, ymax, xmax, ymin = box
    t = 0.0
    for i in range(200):
        x, y = point[0] + unit[0] * t, point[1] + unit[1] * t
        if not (xmin - GAP <= x <= xmax + GAP and ymin - GAP <= y <= ymax + GAP):
            return (x, y)
        t += 0.25
    return (point[0] + unit[0] * t, point[1] + unit[1] * t)


def point_box_distance(p, box):
    xmin, ymax, xmax, ymin = box
    dx = xmin - p[0] if p[0] < xmin else (p[0] - xmax if p[0] > xmax else 0)
    dy = ymin - p[1] if p[1] < ymin else (p[1] - ymax if p[1] > ymax else 0)
    return max(dx, dy)


def nearest_char(p, boxes):
    best, index = None, -1
    for i, box in enumerate(boxes):
        d = point_box_distance(p, box)
        if best is None or d < best:
            best, index = d, i
    return index


def describe(number, source, mol, pts, out, wedge=None, truth=None):
    """wedge: (bond index, kind) of a stereo bond drawn as "hash" or
    "hollow" from its begin atom."""
    labels = {}
    out.append("molecule %d %s %d%s" % (number, source, mol.GetNumHeavyAtoms(), " " + truth if truth else ""))
    for atom in mol.GetAtoms():
        if atom.GetSymbol() == "C":
            continue
        whole, boxes = label_boxes(atom.GetSymbol(), pts[atom.GetIdx()])
        labels[atom.GetIdx()] = (len(labels), whole, boxes)
        out.append("label %d %d %s %s" % (len(labels) - 1, atom.GetAtomicNum(), atom.GetSymbol(),
                                          " ".join(str(v) for v in whole + tuple(c for b in boxes for c in b))))
    ring_info = mol.GetRingInfo()
    line_id = 0
    for bond in mol.GetBonds():
        a, b = bond.GetBeginAtomIdx(), bond.GetEndAtomIdx()
        pa, pb = pts[a], pts[b]
        length = math.dist(pa, pb)
        unit = ((pb[0] - pa[0]) / length, (pb[1] - pa[1]) / length)
        normal = (-unit[1], unit[0])
        order = int(bond.GetBondTypeAsDouble())
        kinds = []
        for atom in (a, b):
            if atom in labels:
                kinds.append("L")
            elif mol.GetAtomWithIdx(atom).GetDegree() == 1:
                kinds.append("E")
            else:
                kinds.append("J")
        if wedge and wedge[0] == bond.GetIdx():
            start, end = pa, pb
            if a in labels:
                start = clip(start, unit, labels[a][1])
            if b in labels:
                end = clip(end, (-unit[0], -unit[1]), labels[b][1])
            line_id = draw_wedge(wedge[1], start, end, normal, line_id, bond.GetIdx(), a, b, out)
            continue
        offsets = [(0.0, False)]
        if order == 2:
            rings = [r for r in ring_info.BondRings() if bond.GetIdx() in r]
            # Beside a label an inner line would pass by the label box: such
            # ring bonds are drawn centred, like chain double bonds.
            if rings and a not in labels and b not in labels:
                ring = min(rings, key=len)
                atoms = {mol.GetBondWithIdx(i).GetBeginAtomIdx() for i in ring}
                centre = (sum(pts[i][0] for i in atoms) / len(atoms), sum(pts[i][1] for i in atoms) / len(atoms))
                mid = ((pa[0] + pb[0]) / 2, (pa[1] + pb[1]) / 2)
                side = 1.0 if (centre[0] - mid[0]) * normal[0] + (centre[1] - mid[1]) * normal[1] > 0 else -1.0
                offsets = [(0.0, False), (side * SPACING, True)]
            else:
                offsets = [(-SPACING / 2, False), (SPACING / 2, False)]
        elif order == 3:
            offsets = [(-SPACING, False), (0.0, False), (SPACING, False)]
        for offset, inner in offsets:
            start = (pa[0] + normal[0] * offset, pa[1] + normal[1] * offset)
            end = (pb[0] + normal[0] * offset, pb[1] + normal[1] * offset)
            if a in labels:
                start = clip(start, unit, labels[a][1])
            if b in labels:
                end = clip(end, (-unit[0], -unit[1]), labels[b][1])
            line_kinds = list(kinds)
            if inner:
                start = (start[0] + unit[0] * INNER_CUT, start[1] + unit[1] * INNER_CUT)
                end = (end[0] - unit[0] * INNER_CUT, end[1] - unit[1] * INNER_CUT)
                line_kinds = ["I" if k == "J" else k for k in kinds]
            s = (int(round(start[0])), int(round(start[1])))
            e = (int(round(end[0])), int(round(end[1])))
            ends = []
            for atom, p in ((a, s), (b, e)):
                if atom in labels:
                    ends += [labels[atom][0], nearest_char(p, labels[atom][2])]
                else:
                    ends += [-1, -1]
            free = [0 if k == "J" else 1 for k in line_kinds]
            out.append("line %d %d %d %d %d %d %d %d %d %d %d %s %s %d %d %d %d" % (
                line_id, s[0], s[1], e[0], e[1], free[0], free[1], bond.GetIdx(), order, a, b,
                line_kinds[0], line_kinds[1], ends[0], ends[1], ends[2], ends[3]))
            line_id += 1
    out.append("end")


HASH_STROKES = 6
WEDGE_WIDTH = 8


def draw_wedge(kind, apex, wide, normal, line_id, bond, a, b, out):
    """Writes a stereo bond from apex to wide; returns the next line id."""
    def point(t, half):
        return (int(round(apex[0] + (wide[0] - apex[0]) * t + normal[0] * half)),
                int(round(apex[1] + (wide[1] - apex[1]) * t + normal[1] * half)))

    if kind == "hash":
        for i in range(HASH_STROKES):
            t = 0.1 + 0.8 * i / (HASH_STROKES - 1)
            half = 1.0 + (WEDGE_WIDTH / 2.0 - 1.0) * i / (HASH_STROKES - 1)
            s, e = point(t, -half), point(t, half)
            if i == HASH_STROKES // 2:
                out.append("line %d %d %d %d %d 1 1 -1 0 -1 -1 E E -1 -1 -1 -1" % (line_id, s[0], s[1], e[0], e[1]))
                line_id += 1
            else:
                out.append("dash %d %d %d %d" % (s[0], s[1], e[0], e[1]))
        return line_id
    # The outline is closed: its corners are joined ends.
    tip = point(0.0, 0.0)
    left, right = point(1.0, -WEDGE_WIDTH / 2.0), point(1.0, WEDGE_WIDTH / 2.0)
    for s, e in ((tip, left), (tip, right), (left, right)):
        out.append("line %d %d %d %d %d 0 0 %d 1 %d %d J J -1 -1 -1 -1" % (line_id, s[0], s[1], e[0], e[1], bond, a, b))
        line_id += 1
    return line_id


CROSS_OVERHANG = 25
CROSS_GAP = 8


def seg_seg_dist(p, q, a, b):
    """Distance of two segments that do not cross (sampled along pq)."""
    return min(seg_dist((p[0] + (q[0] - p[0]) * k / 20.0, p[1] + (q[1] - p[1]) * k / 20.0), a, b)
               for k in range(21))


def find_crossing(mol, pts):
    """(chain-end atom, its new point, crossed bond index) or None."""
    ring_info = mol.GetRingInfo()
    bonds = sorted(mol.GetBonds(), key=lambda b: (not ring_info.NumBondRings(b.GetIdx()), b.GetIdx()))
    for q_atom in mol.GetAtoms():
        if q_atom.GetSymbol() != "C" or q_atom.GetDegree() != 1:
            continue
        q = q_atom.GetIdx()
        r = q_atom.GetNeighbors()[0].GetIdx()
        for bond in bonds:
            u, v = bond.GetBeginAtomIdx(), bond.GetEndAtomIdx()
            if bond.GetBondTypeAsDouble() != 1.0 or {u, v} & {r, q}:
                continue
            if any(mol.GetAtomWithIdx(i).GetSymbol() != "C" for i in (u, v)):
                continue
            # Cut at its middle, a bond to a chain end leaves a lone stroke
            # of letter size beyond the gap, which reads as an I.
            if any(mol.GetAtomWithIdx(i).GetDegree() == 1 for i in (u, v)):
                continue
            m = ((pts[u][0] + pts[v][0]) / 2, (pts[u][1] + pts[v][1]) / 2)
            d = math.dist(pts[r], m)
            if not 30 <= d <= 120:
                continue
            ray = ((m[0] - pts[r][0]) / d, (m[1] - pts[r][1]) / d)
            along = ((pts[v][0] - pts[u][0]) / math.dist(pts[u], pts[v]),
                     (pts[v][1] - pts[u][1]) / math.dist(pts[u], pts[v]))
            if abs(ray[0] * along[0] + ray[1] * along[1]) > math.cos(math.radians(40)):
                continue
            end = (pts[r][0] + ray[0] * (d + CROSS_OVERHANG), pts[r][1] + ray[1] * (d + CROSS_OVERHANG))
            others = [k for k in range(len(pts)) if k not in (r, q)]
            if any(math.dist(end, pts[k]) < 0.6 * BOND_PX for k in others):
                continue
            if any(seg_dist(pts[k], pts[r], end) < 18 for k in others if k not in (u, v)):
                continue
            clear = True
            for other in mol.GetBonds():
                i, j = other.GetBeginAtomIdx(), other.GetEndAtomIdx()
                if other.GetIdx() == bond.GetIdx() or r in (i, j):
                    continue
                if seg_seg_dist(pts[r], end, pts[i], pts[j]) < 12:
                    clear = False
                    break
            if clear:
                return q, end, bond.GetIdx()
    return None


def cut_crossed_bond(block, bond_index, end):
    """Draws the crossed bond as two lines with a gap where the moved bond
    passes."""
    out = []
    next_id = len(line_records(block))
    for record in block:
        fields = record.split()
        if fields[0] == "line" and fields[8] == str(bond_index):
            x1, y1, x2, y2 = (int(v) for v in fields[2:6])
            length = math.dist((x1, y1), (x2, y2))
            ux, uy = (x2 - x1) / length, (y2 - y1) / length
            mx, my = (x1 + x2) / 2.0, (y1 + y2) / 2.0
            near = (int(round(mx - ux * CROSS_GAP / 2)), int(round(my - uy * CROSS_GAP / 2)))
            far = (int(round(mx + ux * CROSS_GAP / 2)), int(round(my + uy * CROSS_GAP / 2)))
            out.append(" ".join(fields[:4] + [str(near[0]), str(near[1]), fields[6], "1"] + fields[8:]))
            out.append(" ".join(["line", str(next_id), str(far[0]), str(far[1])] + fields[4:6] + ["1", fields[7]] +
                                fields[8:]))
            next_id += 1
            continue
        out.append(record)
    return out


def stereo_bond(mol):
    """The one wedged bond RDKit picks for the layout, begin atom at the
    stereo centre; None unless there is exactly one."""
    if not Chem.FindMolChiralCenters(mol):
        return None
    Chem.WedgeMolBonds(mol, mol.GetConformer())
    wedged = [b for b in mol.GetBonds() if b.GetBondDir() != Chem.BondDir.NONE]
    for bond in mol.GetBonds():
        bond.SetBondDir(Chem.BondDir.NONE)
    return wedged[0].GetIdx() if len(wedged) == 1 else None


def drawn_smiles(mol, pts, bond_index, kind):
    """The isomeric SMILES the drawing means: the wedge read on the drawn
    coordinates (y upwards again)."""
    drawn = Chem.RWMol(mol)
    conf = drawn.GetConformer()
    for i, (x, y) in enumerate(pts):
        conf.SetAtomPosition(i, (x, -y, 0.0))
    for atom in drawn.GetAtoms():
        atom.SetChiralTag(Chem.ChiralType.CHI_UNSPECIFIED)
    bond = drawn.GetBondWithIdx(bond_index)
    bond.SetBondDir(Chem.BondDir.BEGINDASH if kind == "hash" else Chem.BondDir.BEGINWEDGE)
    Chem.AssignChiralTypesFromBondDirs(drawn)
    Chem.AssignStereochemistry(drawn, cleanIt=True, force=True)
    # Read again so that rings are aromatic, as in a read molfile.
    return Chem.MolToSmiles(Chem.MolFromSmiles(Chem.MolToSmiles(drawn)))


SPECKS = 20
SPECK_CLEARANCE = 8
SPLIT_MIN_LENGTH = 30


def line_records(block):
    return [r.split() for r in block if r.startswith("line ")]


def add_specks(block, rng):
    lines = [[int(v) for v in r[2:6]] for r in line_records(block)]
    boxes = [[int(v) for v in r.split()[4:8]] for r in block if r.startswith("label ")]
    xs = [v for l in lines for v in (l[0], l[2])]
    ys = [v for l in lines for v in (l[1], l[3])]
    next_id = len(lines)
    out = list(block[:-1])
    added = 0
    while added < SPECKS:
        length = rng.uniform(2.0, 4.0)
        angle = rng.uniform(0.0, math.pi)
        x = rng.uniform(min(xs) - 30, max(xs) + 30)
        y = rng.uniform(min(ys) - 30, max(ys) + 30)
        s = (int(round(x)), int(round(y)))
        e = (int(round(x + length * math.cos(angle))), int(round(y + length * math.sin(angle))))
        if s == e:
            continue
        probes = (s, e, ((s[0] + e[0]) / 2, (s[1] + e[1]) / 2))
        if any(seg_dist(p, (l[0], l[1]), (l[2], l[3])) < SPECK_CLEARANCE for p in probes for l in lines):
            continue
        if any(point_box_distance(p, b) < SPECK_CLEARANCE for p in probes for b in boxes):
            continue
        out.append("line %d %d %d %d %d 1 1 -1 0 -1 -1 E E -1 -1 -1 -1" % (next_id, s[0], s[1], e[0], e[1]))
        next_id += 1
        added += 1
    out.append("end")
    return out


def redraw_first_chain_bond(block, redraw):
    """Replaces the first single bond between two junctions, SPLIT_MIN_LENGTH
    or longer, by the records redraw(fields, length, next line id) gives."""
    out = []
    done = False
    next_id = len(line_records(block))
    for record in block:
        fields = record.split()
        if not done and fields[0] == "line" and fields[9] == "1" and fields[12:14] == ["J", "J"]:
            x1, y1, x2, y2 = (int(v) for v in fields[2:6])
            length = math.dist((x1, y1), (x2, y2))
            if length >= SPLIT_MIN_LENGTH:
                out += redraw(fields, length, next_id)
                done = True
                continue
        out.append(record)
    return out if done else None


def split_line(block, gap=False):
    def redraw(fields, length, next_id):
        x1, y1, x2, y2 = (int(v) for v in fields[2:6])
        mx, my = (x1 + x2) // 2, (y1 + y2) // 2
        ex, ey, sx, sy, free = mx, my, mx, my, "0"
        if gap:
            # One pixel back and one on along the line: a gap of about 2 px.
            dx, dy = round((x2 - x1) / length), round((y2 - y1) / length)
            ex, ey, sx, sy, free = mx - dx, my - dy, mx + dx, my + dy, "1"
        return [" ".join(fields[:4] + [str(ex), str(ey), fields[6], free] + fields[8:]),
                " ".join(["line", str(next_id), str(sx), str(sy)] + fields[4:6] + [free, fields[7]] + fields[8:])]

    return redraw_first_chain_bond(block, redraw)


def speck_cut_line(block):
    """Draws the bond that split_line takes as a long piece, a speck stroke
    and an 8-px piece, with 2-px gaps between them."""
    def redraw(fields, length, next_id):
        x1, y1, x2, y2 = (int(v) for v in fields[2:6])
        ux, uy = (x2 - x1) / length, (y2 - y1) / length

        def at(d):
            return int(round(x2 - ux * d)), int(round(y2 - uy * d))

        piece_end, speck, piece_start = at(8), at(11), at(14)
        return [" ".join(fields[:4] + [str(piece_start[0]), str(piece_start[1]), fields[6], "1"] + fields[8:]),
                "dash %d %d %d %d" % (speck[0], speck[1], speck[0], speck[1]),
                " ".join(["line", str(next_id), str(piece_end[0]), str(piece_end[1])] + fields[4:6] +
                         ["1", fields[7]] + fields[8:])]

    return redraw_first_chain_bond(block, redraw)


def main():
    parser = argparse.ArgumentParser(description="Writes item layouts of RDKit's DbCLI test molecules.")
    parser.add_argument("--perturb", choices=["specks", "split", "gap", "speckcut", "hash", "hollow", "cross"])
    parser.add_argument("--count", type=int, default=10)
    args = parser.parse_args()
    out = ["# Made by make_items.py from RDKit's DbCLI test molecules; do not edit."]
    if args.perturb:
        out = ["# Made by make_items.py --perturb %s from RDKit's DbCLI test molecules." % args.perturb]
    number = 0
    for path in SOURCES:
        taken = 0
        for index, mol in enumerate(Chem.SDMolSupplier(path)):
            if taken == PER_SOURCE or (args.perturb and number == args.count):
                break
            if not acceptable(mol):
                continue
            mol, pts = layout(mol)
            orders = {b.GetBondTypeAsDouble() for b in mol.GetBonds()}
            if not orders <= {1.0, 2.0, 3.0} or not clean(mol, pts):
                continue
            block = []
            wedge, truth = None, None
            if args.perturb in ("hash", "hollow"):
                bond_index = stereo_bond(mol)
                if bond_index is None:
                    continue
                wedge = (bond_index, args.perturb)
                truth = drawn_smiles(mol, pts, bond_index, args.perturb)
            crossing = None
            if args.perturb == "cross":
                crossing = find_crossing(mol, pts)
                if crossing is None:
                    continue
                pts[crossing[0]] = crossing[1]
            describe(number, "%s:%d" % (os.path.basename(path), index), mol, pts, block, wedge, truth)
            if crossing:
                block = cut_crossed_bond(block, crossing[2], crossing[1])
            if args.perturb == "specks":
                block = add_specks(block, random.Random(number))
            elif args.perturb in ("split", "gap", "speckcut"):
                if args.perturb == "speckcut":
                    block = speck_cut_line(block)
                else:
                    block = split_line(block, args.perturb == "gap")
                if block is None:
                    continue
            out += block
            number += 1
            taken += 1
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
