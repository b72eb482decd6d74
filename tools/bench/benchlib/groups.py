"""Molecules made for the charges and inline sets: charged groups attached
to a molecule of the split, and chains chosen to be drawn as inline text."""

import json

from rdkit import Chem

from . import molecules
from .molecules import SetError

# Charged groups attached in turn, as (name, SMILES with the attachment
# first). The ammonium hangs on a CH2, as in benzyltrimethylammonium.
ATTACHED_GROUPS = [
    ("nitro", "[N+](=O)[O-]"),
    ("carboxylate", "C(=O)[O-]"),
    ("ammonium", "C[N+](C)(C)C"),
]


def attachment_site(mol):
    """The aromatic CH carbon a group goes on: of those whose ring
    neighbours both carry a hydrogen (nothing drawn beside the group), the one
    of lowest canonical rank; failing that, the lowest ranked aromatic CH."""
    ranks = list(Chem.CanonicalRankAtoms(mol, breakTies=True))
    sites = [a for a in mol.GetAtoms()
             if a.GetIsAromatic() and a.GetSymbol() == "C" and a.GetTotalNumHs() == 1]
    if not sites:
        return None
    free = [a for a in sites
            if all(n.GetTotalNumHs() >= 1 for n in a.GetNeighbors() if n.GetIsAromatic())]
    return min(free or sites, key=lambda a: ranks[a.GetIdx()]).GetIdx()


def attach(mol, site, group_smiles):
    """mol with the group bonded to atom site by the group's first atom."""
    group = Chem.MolFromSmiles(group_smiles)
    combined = Chem.RWMol(Chem.CombineMols(mol, group))
    combined.AddBond(site, mol.GetNumAtoms(), Chem.BondType.SINGLE)
    atom = combined.GetAtomWithIdx(site)
    atom.SetNumExplicitHs(0)
    atom.SetNoImplicit(False)
    result = combined.GetMol()
    Chem.SanitizeMol(result)
    return Chem.MolFromSmiles(Chem.MolToSmiles(result))


def derive_charged(bases, count, skip):
    """Up to count molecules (id, mol): the base molecules in order, each
    with the next group of ATTACHED_GROUPS on its attachment site."""
    result = []
    seen = set()
    turn = 0
    for molecule_id, mol in bases:
        if len(result) >= count:
            break
        site = attachment_site(mol)
        if site is None:
            continue
        name, smiles = ATTACHED_GROUPS[turn % len(ATTACHED_GROUPS)]
        made = attach(mol, site, smiles)
        key = molecules.canonical(made)
        if key in seen or skip(made):
            continue
        seen.add(key)
        turn += 1
        result.append(("%s-%s" % (molecule_id, name), made))
    return result


# Chains drawn as one text label between two bonds: (name, SMARTS of the
# chain with its two outside neighbours first and last, label read from
# the first neighbour, label read from the last). Every atom of the match
# but the two neighbours goes into the label. A neighbour is never a carbon
# that would lengthen the chain.
_END = "[!#1;!$([CH2;!R]);!$([CX4;!R](F)(F))]"
LINKERS = [
    ("CH2CH2", _END + "-[CH2;!R]-[CH2;!R]-" + _END, "CH<sub>2</sub>CH<sub>2</sub>", "CH<sub>2</sub>CH<sub>2</sub>"),
    ("OCH2CH2", _END + "-[OX2;!R]-[CH2;!R]-[CH2;!R]-" + _END, "OCH<sub>2</sub>CH<sub>2</sub>",
     "CH<sub>2</sub>CH<sub>2</sub>O"),
    ("CF2O", _END + "-[CX4;!R;!$(C(F)(F)F)](F)(F)-[OX2;!R]-[!#1]", "CF<sub>2</sub>O", "OCF<sub>2</sub>"),
    ("NHCO", "[!#1]-[NH1;!R]-[CX3;!R](=O)-[#6]", "NHCO", "CONH"),
    ("CH2CH2CH2", _END + "-[CH2;!R]-[CH2;!R]-[CH2;!R]-" + _END, "CH<sub>2</sub>CH<sub>2</sub>CH<sub>2</sub>",
     "CH<sub>2</sub>CH<sub>2</sub>CH<sub>2</sub>"),
    ("SO2NH", "[#6]-[SX4;!R](=O)(=O)-[NH1;!R]-[!#1]", "SO<sub>2</sub>NH", "NHSO<sub>2</sub>"),
    ("CH2O", _END + "-[CH2;!R]-[OX2;!R]-[!#1;!$([CH2;!R])]", "CH<sub>2</sub>O", "OCH<sub>2</sub>"),
    ("OCH2O", "[!#1]-[OX2;!R]-[CH2;!R]-[OX2;!R]-[!#1]", "OCH<sub>2</sub>O", "OCH<sub>2</sub>O"),
    ("CH2NH", _END + "-[CH2;!R]-[NH1;!R]-[!#1;!$([CH2;!R])]", "CH<sub>2</sub>NH", "NHCH<sub>2</sub>"),
    ("CH2S", _END + "-[CH2;!R]-[SX2;!R]-[!#1;!$([CH2;!R])]", "CH<sub>2</sub>S", "SCH<sub>2</sub>"),
]
_LINKER_PATTERNS = {name: Chem.MolFromSmarts(smarts) for name, smarts, _, _ in LINKERS}

# Molecule property of a chain to draw inline (JSON): its atoms, its two
# ends (bonded to the first and the last neighbour), the neighbours and the
# label read from each side.
INLINE = "bench_inline"


def _chain(mol, name):
    """The first match of the linker in mol as the INLINE record, or None."""
    pattern = _LINKER_PATTERNS[name]
    for match in mol.GetSubstructMatches(pattern):
        first, last = match[0], match[-1]
        inner = list(match[1:-1])
        # The inner atoms of the SMARTS run along the chain; hydrogens are
        # implicit, so only the chain ends touch the neighbours.
        ends = [inner[0], next(i for i in reversed(inner) if mol.GetBondBetweenAtoms(i, last))]
        outside = [n.GetIdx() for i in inner for n in mol.GetAtomWithIdx(i).GetNeighbors()
                   if n.GetIdx() not in inner]
        if sorted(outside) != sorted([first, last]):
            continue
        forward, backward = next((f, b) for n, _, f, b in LINKERS if n == name)
        return {"name": name, "atoms": inner, "ends": ends, "neighbours": [first, last],
                "labels": [forward, backward]}
    return None


def choose_inline(entries, count, fits=None):
    """Up to count molecules, each with one chain marked to draw inline: the
    linker kinds are taken in turn, each time the first molecule not yet
    taken that holds the kind and, marked, passes fits (the label drawn
    clear of the rest); a kind no molecule left holds is dropped."""
    kinds = [name for name, _, _, _ in LINKERS]
    cursors = {name: 0 for name in kinds}
    used = set()
    result = []
    turn = 0
    while len(result) < count and kinds:
        name = kinds[turn % len(kinds)]
        found = None
        while cursors[name] < len(entries) and found is None:
            index = cursors[name]
            cursors[name] += 1
            if index in used:
                continue
            chain = _chain(entries[index][1], name)
            if chain is None:
                continue
            marked = Chem.Mol(entries[index][1])
            marked.SetProp(INLINE, json.dumps(chain, sort_keys=True))
            if fits is None or fits(marked):
                found = index, marked
        if found is None:
            kinds.remove(name)
            continue
        index, marked = found
        used.add(index)
        result.append((entries[index][0], marked))
        turn += 1
    return result


def inline_chain(mol):
    """The INLINE record of mol, or None."""
    if not mol.HasProp(INLINE):
        return None
    try:
        return json.loads(mol.GetProp(INLINE))
    except ValueError as error:
        raise SetError("bad inline record: %s" % error)
