"""Draws one molecule in one style and writes the image, its truth and its components."""

import json
import math
import os
import subprocess
import zlib

import numpy as np
from PIL import Image
from rdkit import Chem
from rdkit.Chem import rdAbbreviations, rdDepictor
from rdkit.Chem.Draw import rdMolDraw2D

from . import components, groups, makers, scanner, svgpaths
from .molecules import SetError, canonical

FONTS = {
    "liberation-sans": "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
    "liberation-serif": "/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf",
    "dejavu-sans": "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "freesans": "/usr/share/fonts/truetype/freefont/FreeSans.ttf",
}

# ImageMagick writes no time stamps, so the same input gives the same bytes.
PNG_CLEAN = ["-strip", "-define", "png:exclude-chunks=date,time"]

DEFAULT_STYLE = {
    "dpi": 300,
    "bond_inch": 0.2,
    "font": None,          # None: RDKit's own font
    "line_width": 2.0,     # at 300 dpi; scaled with the resolution
    "label_ratio": 0.6,    # font size over bond length
    "colour": False,
    "degrade": [],         # in order: scan, speckle, skew, bilevel
    "scanner": [],         # scanner.STEPS, each drawn per image from its seed
    "abbreviations": False,
    "wavy": False,
    "vector": False,       # also a PDF with the labels as text
    "maker": "ours",       # the program whose PDF the vector style writes (makers.MAKERS)
    "crossed": True,       # obabel: a double bond of open stereo drawn crossed, else as laid out
    "legible": False,      # refuse a drawing with an atom or label on another bond (illegible)
}

RDKIT_ABBREVIATIONS = None

# Atom property of the drawn molecule: the index of its atom in the source.
SOURCE_ATOM = "bench_source_atom"


def style_of(entry):
    style = dict(DEFAULT_STYLE)
    style.update(entry)
    unknown = set(style) - set(DEFAULT_STYLE) - {"name"}
    if unknown:
        raise SetError("unknown style keys %s" % sorted(unknown))
    if style["font"] is not None and style["font"] not in FONTS:
        raise SetError("unknown font %s" % style["font"])
    if style["maker"] not in makers.MAKERS:
        raise SetError("unknown maker %s" % style["maker"])
    if style["maker"] != "ours" and not style["vector"]:
        raise SetError("a maker other than ours needs a vector style")
    for step in style["degrade"]:
        if step not in ("scan", "speckle", "skew", "bilevel"):
            raise SetError("unknown degradation %s" % step)
    for step in style["scanner"]:
        if step not in scanner.STEPS:
            raise SetError("unknown scanner step %s" % step)
    if style["scanner"] and style["degrade"]:
        raise SetError("a style degrades by degrade or by scanner, not both")
    return style


def seed_of(name):
    return zlib.crc32(name.encode("utf-8")) % 100000


def run(command, **kwargs):
    env = dict(os.environ, SOURCE_DATE_EPOCH="0", LC_ALL="C")
    result = subprocess.run(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kwargs)
    if result.returncode != 0:
        raise SetError("%s failed: %s" % (command[0], result.stderr.decode(errors="replace").strip()))
    return result.stdout


def _abbreviations():
    global RDKIT_ABBREVIATIONS
    if RDKIT_ABBREVIATIONS is None:
        RDKIT_ABBREVIATIONS = rdAbbreviations.GetDefaultAbbreviations()
    return RDKIT_ABBREVIATIONS


def prepare(mol, style):
    """The molecule as drawn, with abbreviations condensed, coordinates and wedges."""
    drawn = Chem.Mol(mol)
    drawn.RemoveAllConformers()
    for atom in drawn.GetAtoms():
        atom.SetIntProp(SOURCE_ATOM, atom.GetIdx())
    abbreviations = []
    if style["abbreviations"]:
        drawn = rdAbbreviations.CondenseMolAbbreviations(drawn, _abbreviations(), maxCoverage=0.4)
        by_label = {a.label: Chem.MolToSmiles(a.mol) for a in _abbreviations()}
        for atom in drawn.GetAtoms():
            if atom.HasProp("atomLabel"):
                label = atom.GetProp("atomLabel")
                abbreviations.append({"atom": atom.GetIdx(), "label": label, "smiles": by_label.get(label, "")})
    chain = groups.inline_chain(mol)
    rdDepictor.SetPreferCoordGen(False)
    if chain is None:
        rdDepictor.Compute2DCoords(drawn)
    else:
        # Laid out with the chain's atoms, so that the label finds room.
        rdDepictor.Compute2DCoords(drawn)
        _level(drawn, chain["neighbours"])
        drawn = _condense_chain(drawn, chain)
        abbreviations.append(_label_chain(drawn, chain, mol))
    drawn = rdMolDraw2D.PrepareMolForDrawing(drawn, kekulize=True, addChiralHs=True, wedgeBonds=True)
    return drawn, abbreviations


# Atom property of the drawn molecule: the atom that stands for a chain
# drawn inline.
INLINE_ATOM = "bench_inline_atom"


def _condense_chain(drawn, chain):
    """drawn with the chain's atoms replaced by one atom bonded to both
    neighbours; its label is set once the drawing's left and right are known."""
    edit = Chem.RWMol(drawn)
    label = edit.AddAtom(Chem.Atom(0))
    atom = edit.GetAtomWithIdx(label)
    atom.SetIntProp(SOURCE_ATOM, chain["ends"][0])
    atom.SetIntProp(INLINE_ATOM, 1)
    atom.SetNoImplicit(True)
    for neighbour in chain["neighbours"]:
        edit.AddBond(neighbour, label, Chem.BondType.SINGLE)
    for index in sorted(chain["atoms"], reverse=True):
        edit.RemoveAtom(index)
    condensed = edit.GetMol()
    condensed.UpdatePropertyCache(strict=False)
    return condensed


def _inline_atom(drawn):
    return next((a for a in drawn.GetAtoms() if a.HasProp(INLINE_ATOM)), None)


def _level(drawn, pair):
    """Turns the coordinates so that the two atoms lie level, by the smaller turn."""
    conformer = drawn.GetConformer()
    p = conformer.GetAtomPosition(pair[0])
    q = conformer.GetAtomPosition(pair[1])
    angle = math.atan2(q.y - p.y, q.x - p.x)
    turn = -angle if abs(angle) <= math.pi / 2 else math.pi - angle
    c, s = math.cos(turn), math.sin(turn)
    for i in range(drawn.GetNumAtoms()):
        r = conformer.GetAtomPosition(i)
        conformer.SetAtomPosition(i, (c * r.x - s * r.y, s * r.x + c * r.y, 0.0))


def _label_chain(drawn, chain, mol):
    """Puts the chain's atom halfway between its neighbours, so that both
    bonds meet the text from the sides as a chain written inline is drawn,
    and labels it as read from the left neighbour."""
    atom = _inline_atom(drawn)
    first, last = [n for n in atom.GetNeighbors()]
    # The neighbours kept their source index in SOURCE_ATOM.
    if first.GetIntProp(SOURCE_ATOM) != chain["neighbours"][0]:
        first, last = last, first
    conformer = drawn.GetConformer()
    p = conformer.GetAtomPosition(first.GetIdx())
    q = conformer.GetAtomPosition(last.GetIdx())
    conformer.SetAtomPosition(atom.GetIdx(), ((p.x + q.x) / 2, (p.y + q.y) / 2, 0.0))
    # Drawing coordinates run y down, but x keeps its sense.
    label = chain["labels"][0 if p.x < q.x else 1]
    atom.SetProp("atomLabel", label)
    pieces = Chem.MolFragmentToSmiles(mol, atomsToUse=chain["atoms"])
    return {"atom": atom.GetIdx(), "label": label, "smiles": pieces, "inline": True}


def _stretch_chain(drawn, svg, coordinates, scaling, bond_px):
    """Moves the parts of the drawing left and right of the inline label
    apart by the same amount, until each neighbour lies at least 0.8 bond
    lengths from the text's edge, so that both bonds show outside the text.
    The label stays halfway between its neighbours, where RDKit centres the
    text on the atom. Returns whether anything moved."""
    atom = _inline_atom(drawn)
    if atom is None:
        return False
    index = atom.GetIdx()
    boxes = [svgpaths.bounds(svgpaths.parse_path(d)) for a, d in svgpaths.glyph_paths(svgpaths.read(svg)) if a == index]
    if not boxes:
        return False
    left, right = sorted(atom.GetNeighbors(), key=lambda n: coordinates[n.GetIdx()][0])
    shift = max(coordinates[left.GetIdx()][0] - (min(b[0] for b in boxes) - 0.8 * bond_px),
                max(b[2] for b in boxes) + 0.8 * bond_px - coordinates[right.GetIdx()][0])
    if shift < 0.5:
        return False
    conformer = drawn.GetConformer()
    for neighbour, sign in ((left, -1), (right, 1)):
        for i in _side(drawn, index, neighbour.GetIdx()):
            r = conformer.GetAtomPosition(i)
            conformer.SetAtomPosition(i, (r.x + sign * shift / scaling, r.y, r.z))
    return True


def inline_fits(mol, style):
    """Whether the molecule's inline label, drawn in the style, stays clear
    of every other atom, label and bond (by a tenth of a bond length)."""
    drawn, _ = prepare(mol, style)
    atom = _inline_atom(drawn)
    if atom is None:
        return True
    svg, _, coordinates = draw(drawn, style)
    index = atom.GetIdx()
    glyphs = [(a, svgpaths.bounds(svgpaths.parse_path(d))) for a, d in svgpaths.glyph_paths(svgpaths.read(svg))]
    own = [b for a, b in glyphs if a == index]
    if not own:
        return False
    margin = 0.1 * style["bond_inch"] * style["dpi"]
    x0 = min(b[0] for b in own) - margin
    y0 = min(b[1] for b in own) - margin
    x1 = max(b[2] for b in own) + margin
    y1 = max(b[3] for b in own) + margin

    def inside(x, y):
        return x0 <= x <= x1 and y0 <= y <= y1

    for a, (u0, v0, u1, v1) in glyphs:
        if a != index and u0 <= x1 and u1 >= x0 and v0 <= y1 and v1 >= y0:
            return False
    for other in drawn.GetAtoms():
        if other.GetIdx() != index and inside(*coordinates[other.GetIdx()]):
            return False
    for bond in drawn.GetBonds():
        if index in (bond.GetBeginAtomIdx(), bond.GetEndAtomIdx()):
            continue
        (px, py), (qx, qy) = coordinates[bond.GetBeginAtomIdx()], coordinates[bond.GetEndAtomIdx()]
        if any(inside(px + (qx - px) * t / 20.0, py + (qy - py) * t / 20.0) for t in range(21)):
            return False
    return True


def _side(drawn, cut, start):
    """The atoms reached from start without passing atom cut."""
    seen = {start}
    pending = [start]
    while pending:
        for neighbour in drawn.GetAtomWithIdx(pending.pop()).GetNeighbors():
            j = neighbour.GetIdx()
            if j != cut and j not in seen:
                seen.add(j)
                pending.append(j)
    return seen


def _drawer(style, free_type, scaling):
    scale = style["dpi"] / 300.0
    drawer = rdMolDraw2D.MolDraw2DSVG(-1, -1, noFreetype=not free_type)
    options = drawer.drawOptions()
    options.prepareMolsBeforeDrawing = False
    # On a canvas that fits the drawing, the scale is pixels per unit of
    # the 2-D coordinates; labels are sized against it.
    options.scalingFactor = scaling
    options.baseFontSize = style["label_ratio"] * 1.5
    options.bondLineWidth = max(1.0, style["line_width"] * scale)
    options.padding = 0.05
    options.minFontSize = max(6, int(round(6 * scale)))
    options.maxFontSize = -1
    if style["font"] and free_type:
        options.fontFile = FONTS[style["font"]]
    if not style["colour"]:
        options.useBWAtomPalette()
    options.unspecifiedStereoIsUnknown = bool(style["wavy"])
    return drawer


def _bond_length(drawer, drawn):
    lengths = []
    for bond in drawn.GetBonds():
        p = drawer.GetDrawCoords(bond.GetBeginAtomIdx())
        q = drawer.GetDrawCoords(bond.GetEndAtomIdx())
        lengths.append(((p.x - q.x) ** 2 + (p.y - q.y) ** 2) ** 0.5)
    lengths.sort()
    return lengths[len(lengths) // 2] if lengths else 0.0


def draw(drawn, style):
    """(SVG of the image, SVG with labels as text, atom draw coordinates)."""
    bond_px = style["bond_inch"] * style["dpi"]
    scaling = bond_px / 1.5
    drawer = _drawer(style, True, scaling)
    drawer.DrawMolecule(drawn)
    drawer.FinishDrawing()
    measured = _bond_length(drawer, drawn)
    if measured > 0 and abs(measured - bond_px) > 0.5:
        scaling *= bond_px / measured
        drawer = _drawer(style, True, scaling)
        drawer.DrawMolecule(drawn)
        drawer.FinishDrawing()
    coordinates = [drawer.GetDrawCoords(i) for i in range(drawn.GetNumAtoms())]
    for _ in range(3):
        if not _stretch_chain(drawn, drawer.GetDrawingText(), [(p.x, p.y) for p in coordinates], scaling, bond_px):
            break
        drawer = _drawer(style, True, scaling)
        drawer.DrawMolecule(drawn)
        drawer.FinishDrawing()
        coordinates = [drawer.GetDrawCoords(i) for i in range(drawn.GetNumAtoms())]
    text_drawer = _drawer(style, False, scaling)
    text_drawer.DrawMolecule(drawn)
    text_drawer.FinishDrawing()
    return drawer.GetDrawingText(), text_drawer.GetDrawingText(), [(p.x, p.y) for p in coordinates]


def rasterise(svg, path):
    run(["rsvg-convert", "-b", "white", "-f", "png", "-o", path], input=svg.encode("latin-1"))


def degrade(source, target, steps, seed, colour):
    """Applies the degradations with ImageMagick; target's extension gives the format."""
    command = ["convert", source, "-alpha", "off"]
    if colour and not steps:
        command += ["-type", "TrueColor"]
    else:
        command += ["-colorspace", "Gray"]
    for step in steps:
        if step == "scan":
            command += ["-seed", str(seed), "-blur", "0x1", "-attenuate", "0.4", "+noise", "Gaussian"]
        elif step == "speckle":
            command += ["-seed", str(seed + 1), "-attenuate", "0.03", "+noise", "Impulse"]
        elif step == "skew":
            command += ["-virtual-pixel", "white", "-distort", "SRT", "1.5"]
        elif step == "bilevel":
            command += ["-threshold", "50%"]
    if "bilevel" in steps:
        command += ["-type", "bilevel"]
    elif not colour or steps:
        command += ["-type", "Grayscale"]
    if target.endswith(".jpg"):
        command += ["-quality", "70", "-strip"]
    else:
        command += PNG_CLEAN
    run(command + [target])


def scan(source, target, values, seed, dpi, scratch):
    """The clean drawing through the scanner steps (scanner.parameters);
    target's extension gives the format."""
    with Image.open(source) as image:
        width, height = image.size
    moved = os.path.splitext(target)[0] + ".moved.png"
    moved = os.path.join(scratch, os.path.basename(moved))
    run(["convert", source, "-alpha", "off", "-colorspace", "Gray"]
        + scanner.geometric_arguments(values, width, height) + PNG_CLEAN + [moved])
    with Image.open(moved) as image:
        width, height = image.size
    command = ["convert", moved] + scanner.photometric_arguments(values, seed, width, height)
    command += ["-colorspace", "Gray", "-type", "Grayscale", "-units", "PixelsPerInch",
                "-density", "%g" % (dpi * scanner.scale(values))]
    if "jpeg" in values:
        command += ["-quality", str(values["jpeg"]), "-strip"]
    else:
        command += PNG_CLEAN
    run(command + [target])


def skew_point(x, y, width, height, degrees=1.5):
    """Where -distort SRT turns a point: about the image centre, clockwise on screen."""
    angle = math.radians(degrees)
    cx, cy = width / 2.0, height / 2.0
    dx, dy = x - cx, y - cy
    return cx + dx * math.cos(angle) - dy * math.sin(angle), cy + dx * math.sin(angle) + dy * math.cos(angle)


class Geometry:
    """Maps drawing coordinates to image pixels (and through the skew)."""

    def __init__(self, width, height, skewed):
        self.width = width
        self.height = height
        self.skewed = skewed

    def moves(self):
        return self.skewed

    def arguments(self):
        return ["-virtual-pixel", "white", "-distort", "SRT", "1.5"]

    def point(self, x, y):
        return skew_point(x, y, self.width, self.height) if self.skewed else (x, y)

    def box(self, x0, y0, x1, y1):
        corners = [self.point(x, y) for x, y in ((x0, y0), (x1, y0), (x0, y1), (x1, y1))]
        xs = [c[0] for c in corners]
        ys = [c[1] for c in corners]
        left = max(0, int(math.floor(min(xs))))
        top = max(0, int(math.floor(min(ys))))
        right = min(self.width - 1, int(math.ceil(max(xs))) - 1)
        bottom = min(self.height - 1, int(math.ceil(max(ys))) - 1)
        return [left, top, max(left, right), max(top, bottom)]


class ScannedGeometry:
    """Maps drawing coordinates to the pixels of a picture the scanner steps made."""

    def __init__(self, width, height, values):
        self.values = values
        self.clean_width = width
        self.clean_height = height
        self.width, self.height = scanner.size(values, width, height)

    def moves(self):
        return any(step in self.values for step in scanner.GEOMETRIC)

    def arguments(self):
        return ["-colorspace", "Gray"] + scanner.geometric_arguments(self.values, self.clean_width,
                                                                     self.clean_height)

    def point(self, x, y):
        return scanner.point(self.values, self.clean_width, self.clean_height, x, y)

    box = Geometry.box


def source_positions(mol, drawn, coordinates):
    """Where each atom of the source molecule is drawn. An atom condensed into
    an abbreviation stands where the abbreviation's label does."""
    positions = [None] * mol.GetNumAtoms()
    for atom in drawn.GetAtoms():
        if atom.HasProp(SOURCE_ATOM):
            positions[atom.GetIntProp(SOURCE_ATOM)] = coordinates[atom.GetIdx()]
    # Spread each label's place over the atoms it hides.
    pending = [i for i, p in enumerate(positions) if p is not None]
    while pending:
        i = pending.pop()
        for neighbour in mol.GetAtomWithIdx(i).GetNeighbors():
            j = neighbour.GetIdx()
            if positions[j] is None:
                positions[j] = positions[i]
                pending.append(j)
    return positions


def drawn_double_bond_stereo(mol, drawn, coordinates, style):
    """The source molecule with the E/Z the drawing shows on every double bond
    whose stereo the source leaves open, as RDKit perceives it from the drawn
    coordinates (no E/Z in a ring of fewer than 8 atoms or where both
    neighbours on one end are alike); the wavy style draws such bonds
    crossed. Other stereo stays as it is."""
    open_bonds = [b.GetIdx() for b in mol.GetBonds()
                  if b.GetBondType() == Chem.BondType.DOUBLE and b.GetStereo() == Chem.BondStereo.STEREONONE]
    if not open_bonds or style["wavy"]:
        return mol
    positions = source_positions(mol, drawn, coordinates)
    if any(p is None for p in positions):
        raise SetError("atoms of the source are not drawn")
    placed = Chem.Mol(mol)
    placed.RemoveAllConformers()
    conformer = Chem.Conformer(placed.GetNumAtoms())
    for i, (x, y) in enumerate(positions):
        # Drawing coordinates run y down: a mirror image, with the same E/Z.
        conformer.SetAtomPosition(i, (float(x), -float(y), 0.0))
    placed.AddConformer(conformer)
    Chem.DetectBondStereochemistry(placed)
    Chem.AssignStereochemistry(placed, cleanIt=True, force=True)
    shown = Chem.Mol(mol)
    # Perceive the source's own stereo now, as writing SMILES would: on a
    # molecule not yet perceived, writing would perceive it afresh and drop
    # the E/Z set here, which no bond directions back.
    Chem.AssignStereochemistry(shown, cleanIt=True, force=False)
    for i in open_bonds:
        perceived = placed.GetBondWithIdx(i).GetStereo()
        if perceived not in (Chem.BondStereo.STEREOE, Chem.BondStereo.STEREOZ):
            continue
        bond = shown.GetBondWithIdx(i)
        # E and Z name the CIP-first neighbours, which are the stereo atoms.
        bond.SetStereoAtoms(*placed.GetBondWithIdx(i).GetStereoAtoms())
        bond.SetStereo(Chem.BondStereo.STEREOTRANS if perceived == Chem.BondStereo.STEREOE
                       else Chem.BondStereo.STEREOCIS)
    return shown


def median_bond(drawn, coordinates):
    lengths = sorted(math.hypot(coordinates[b.GetBeginAtomIdx()][0] - coordinates[b.GetEndAtomIdx()][0],
                                coordinates[b.GetBeginAtomIdx()][1] - coordinates[b.GetEndAtomIdx()][1])
                     for b in drawn.GetBonds())
    return lengths[len(lengths) // 2] if lengths else 0.0


def _round(value):
    return round(float(value), 2)


def truth(source, mol, shown, drawn, abbreviations, svg, text_svg, coordinates, style, geometry, bond_px):
    root = svgpaths.read(svg)
    glyphs = svgpaths.glyph_paths(root)
    texts = svgpaths.label_texts(svgpaths.read(text_svg))
    if [a for a, _ in glyphs] != [a for a, _ in texts]:
        raise SetError("glyphs and label texts differ for %s" % source)
    chars = {}
    for (atom, d), (_, text) in zip(glyphs, texts):
        box = geometry.box(*svgpaths.bounds(svgpaths.parse_path(d)))
        chars.setdefault(atom, []).append({"c": text, "box": box})

    atoms = []
    for atom in drawn.GetAtoms():
        i = atom.GetIdx()
        x, y = geometry.point(*coordinates[i])
        atom_chars = chars.get(i, [])
        atoms.append({"i": i, "x": _round(x), "y": _round(y),
                      "label": "".join(c["c"] for c in atom_chars), "chars": atom_chars})

    segments = {}
    shapes = {}
    for bond, d, filled in svgpaths.bond_paths(root):
        lines = svgpaths.parse_path(d)
        shapes.setdefault(bond, []).append((filled, svgpaths.path_has_curves(d), len(lines)))
        for line in lines:
            for (x0, y0), (x1, y1) in zip(line, line[1:]):
                p0 = geometry.point(x0, y0)
                p1 = geometry.point(x1, y1)
                segments.setdefault(bond, []).append([_round(p0[0]), _round(p0[1]), _round(p1[0]), _round(p1[1])])

    bonds = []
    for bond in drawn.GetBonds():
        i = bond.GetIdx()
        direction = bond.GetBondDir()
        drawn_shapes = shapes.get(i, [])
        if any(curved for _, curved, _ in drawn_shapes):
            stereo = "wavy"
        elif direction == Chem.BondDir.BEGINWEDGE:
            stereo = "wedge"
        elif direction == Chem.BondDir.BEGINDASH:
            stereo = "hash"
        else:
            stereo = "none"
        order = {Chem.BondType.SINGLE: 1, Chem.BondType.DOUBLE: 2, Chem.BondType.TRIPLE: 3,
                 Chem.BondType.AROMATIC: 4}.get(bond.GetBondType(), 0)
        bonds.append({"i": i, "a": bond.GetBeginAtomIdx(), "b": bond.GetEndAtomIdx(), "order": order,
                      "stereo": stereo, "segments": segments.get(i, [])})

    return {
        "source": source,
        "smiles": canonical(shown),
        "smiles_flat": canonical(mol, stereo=False),
        "dpi": style["dpi"],
        "bond_px": _round(bond_px),
        "style": style["name"],
        "width": geometry.width,
        "height": geometry.height,
        "atoms": atoms,
        "bonds": bonds,
        "abbreviations": abbreviations,
    }


def _segment_distance(x, y, x0, y0, x1, y1):
    dx, dy = x1 - x0, y1 - y0
    length = dx * dx + dy * dy
    t = 0.0 if length == 0 else max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / length))
    return math.hypot(x - (x0 + t * dx), y - (y0 + t * dy))


def _box_meets_segment(box, segment, steps=24):
    x0, y0, x1, y1 = segment
    return any(box[0] <= x0 + (x1 - x0) * t / steps <= box[2] and box[1] <= y0 + (y1 - y0) * t / steps <= box[3]
               for t in range(steps + 1))


def illegible(record):
    """Why a reader could not tell the drawing's atoms (None when it can): a
    carbon drawn with its letter, two atoms within 0.4 bond lengths (0.6 when
    one has a label), an atom within 0.2 bond lengths of a bond it is not
    on, or a label's letters on a bond of another atom. Bonds may cross."""
    bond = record["bond_px"]
    atoms = record["atoms"]
    for a in atoms:
        # RDKit writes the C of a carbon drawn on top of another atom.
        if a["label"] == "C":
            return "carbon %d drawn with its letter" % a["i"]
    for i, a in enumerate(atoms):
        for b in atoms[i + 1:]:
            near = 0.6 if a["label"] or b["label"] else 0.4
            if math.hypot(a["x"] - b["x"], a["y"] - b["y"]) < near * bond:
                return "atoms %d and %d overlap" % (a["i"], b["i"])
    by_index = {a["i"]: a for a in atoms}
    for bond_record in record["bonds"]:
        ends = (bond_record["a"], bond_record["b"])
        p, q = by_index[ends[0]], by_index[ends[1]]
        for a in atoms:
            if a["i"] in ends:
                continue
            if _segment_distance(a["x"], a["y"], p["x"], p["y"], q["x"], q["y"]) < 0.2 * bond:
                return "atom %d lies on bond %d" % (a["i"], bond_record["i"])
            for char in a["chars"]:
                box = [char["box"][0] - 1, char["box"][1] - 1, char["box"][2] + 1, char["box"][3] + 1]
                if any(_box_meets_segment(box, s) for s in bond_record["segments"]):
                    return "label of atom %d lies on bond %d" % (a["i"], bond_record["i"])
    return None


def ink_mask(path):
    """Ink of an image: a pixel with any channel below 50 %, so that light
    colours (cyan F, yellow S) still count; for grey images the grey level."""
    with Image.open(path) as image:
        channels = np.asarray(image.convert("RGB"))
    return channels.min(axis=2) < 128


def batch_folder(scratch):
    return os.path.join(scratch, "batch")


def batch_pdfs(drawings, scratch):
    """Runs the batched makers once for all (name, mol, style) drawings; each
    PDF lands in batch_folder(scratch) for make_image."""
    svgs = {}
    for name, mol, style in drawings:
        if style["maker"] not in makers.BATCHED:
            continue
        try:
            drawn, _ = prepare(mol, style)
            _, text_svg, _ = draw(drawn, style)
        except SetError:
            continue  # make_image skips it with the reason
        svgs[name] = makers.office_svg(text_svg, style)
    makers.office_pdfs(svgs, batch_folder(scratch), run)


def make_image(out_dir, name, source, mol, style, scratch):
    """Writes <name>.png/.jpg, <name>.json and <name>.cc.tsv (and <name>.pdf for vector styles)."""
    drawn, abbreviations = prepare(mol, style)
    svg, text_svg, coordinates = draw(drawn, style)
    made = os.path.join(batch_folder(scratch), name + ".pdf")
    # Another program's drawing: the image is its PDF rasterised, and the
    # truth keeps the molecule only, since RDKit's geometry is not drawn.
    own_drawing = style["maker"] in makers.SAME_DRAWING
    pdf = os.path.join(out_dir, name + ".pdf")
    clean = os.path.join(scratch, name + ".clean.png")
    if own_drawing:
        rasterise(svg, clean)
    else:
        makers.write_pdf(style["maker"], drawn, svg, text_svg, style, pdf, run, made)
        makers.rasterise_pdf(pdf, clean, style["dpi"], run)
    with Image.open(clean) as image:
        width, height = image.size

    steps = style["degrade"]
    seed = seed_of(name)
    scanned = scanner.parameters(style["scanner"], seed)
    if scanned:
        extension = ".jpg" if "jpeg" in scanned else ".png"
        image_path = os.path.join(out_dir, name + extension)
        scan(clean, image_path, scanned, seed, style["dpi"], scratch)
        geometry = ScannedGeometry(width, height, scanned)
    else:
        extension = ".jpg" if "scan" in steps and "bilevel" not in steps else ".png"
        image_path = os.path.join(out_dir, name + extension)
        degrade(clean, image_path, steps, seed, style["colour"])
        geometry = Geometry(width, height, "skew" in steps)
    shown = drawn_double_bond_stereo(mol, drawn, coordinates, style)
    record = truth(source, mol, shown, drawn, abbreviations, svg, text_svg, coordinates, style, geometry,
                   median_bond(drawn, coordinates))
    record["image"] = os.path.basename(image_path)
    if scanned:
        record["scanner"] = scanned
        record["dpi"] = _round(style["dpi"] * scanner.scale(scanned))
        record["bond_px"] = _round(record["bond_px"] * scanner.scale(scanned))
    if style["legible"]:
        reason = illegible(record)
        if reason:
            os.remove(image_path)
            raise SetError("illegible drawing: %s" % reason)

    if own_drawing:
        # Glyph-only and bond-only ink, moved like the image.
        masks = []
        for kind, part in (("glyphs", svgpaths.glyphs_only(svg)), ("bonds", svgpaths.bonds_only(svg))):
            raw = os.path.join(scratch, "%s.%s.png" % (name, kind))
            rasterise(part, raw)
            if geometry.moves():
                moved = os.path.join(scratch, "%s.%s.moved.png" % (name, kind))
                run(["convert", raw] + geometry.arguments() + PNG_CLEAN + [moved])
                raw = moved
            masks.append(ink_mask(raw))
        degraded = bool(set(steps) & {"scan", "speckle", "skew"}) or bool(scanned)
        rows = components.analyse(ink_mask(image_path), masks[0], masks[1], record,
                                  tolerance=2 if degraded else 0)
    else:
        record["atoms"] = []
        record["bonds"] = []
        record["maker"] = style["maker"]
        rows = []
    components.write_tsv(os.path.join(out_dir, name + ".cc.tsv"), rows)

    with open(os.path.join(out_dir, name + ".json"), "w", encoding="utf-8") as handle:
        json.dump(record, handle, indent=1, sort_keys=True)
        handle.write("\n")

    if style["vector"] and own_drawing:
        makers.write_pdf(style["maker"], drawn, svg, text_svg, style, pdf, run)
    return record
