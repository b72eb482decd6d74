"""Molecule sources of the bench, the held-out refusal and the set filters."""

import csv
import os

from rdkit import Chem, RDLogger

RDKIT_DATA = "/usr/share/RDKit"
BENCH_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Never used to build, tune or test; only read to refuse a set that holds
# one of their molecules.
HELD_OUT = [
    ("smi", "Data/NCI/first_5K.smi"),
    ("sdf", "Data/NCI/first_200.props.sdf"),
    ("smi", "Contrib/fraggle/data/ChEMBL_11265_actives.smi"),
]

RDLogger.DisableLog("rdApp.*")


class SetError(Exception):
    pass


def _source_path(name):
    if name.startswith("lists/"):
        return os.path.join(BENCH_DIR, name)
    return os.path.join(RDKIT_DATA, name)


def _read_smi(path):
    """(id, mol) of a SMILES file: SMILES first, an optional id second."""
    result = []
    with open(path, encoding="utf-8", errors="replace") as handle:
        for number, line in enumerate(handle, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            fields = line.replace("\t", " ").split()
            mol = Chem.MolFromSmiles(fields[0])
            if mol is None:
                continue
            result.append((fields[1] if len(fields) > 1 else str(number), mol))
    return result


# Columns of the CSV sources: (SMILES, id) pairs, by name or number, and
# whether the first row is a header.
CSV_COLUMNS = {
    "wehi_mols.csv": ([(0, 1)], False),
    "SubstructureFilter_HitTriaging_wPubChemExamples.csv":
        ([("EX%d" % n, "CID_Ex%d" % n) for n in range(1, 5)], True),
}


def _read_csv(path):
    name = os.path.basename(path)
    if name not in CSV_COLUMNS:
        raise SetError("no column table for %s" % name)
    columns, header = CSV_COLUMNS[name]
    result = []
    with open(path, encoding="utf-8", errors="replace", newline="") as handle:
        rows = list(csv.reader(handle))
    names = rows[0] if header else []
    for number, row in enumerate(rows[1:] if header else rows, 2 if header else 1):
        for smiles_column, id_column in columns:
            fields = [names.index(c) if isinstance(c, str) else c for c in (smiles_column, id_column)]
            if max(fields) >= len(row) or not row[fields[0]].strip():
                continue
            mol = Chem.MolFromSmiles(row[fields[0]].strip())
            if mol is None:
                continue
            result.append((row[fields[1]].strip() or str(number), mol))
    return result


def _read_sdf(path):
    result = []
    supplier = Chem.SDMolSupplier(path, sanitize=True, removeHs=True)
    for number, mol in enumerate(supplier, 1):
        if mol is None:
            continue
        name = mol.GetProp("_Name").strip() if mol.HasProp("_Name") else ""
        result.append((name or str(number), mol))
    return result


def read_source(name):
    path = _source_path(name)
    if not os.path.exists(path):
        raise SetError("missing source %s" % path)
    if name.endswith(".sdf"):
        return _read_sdf(path)
    if name.endswith(".csv"):
        return _read_csv(path)
    return _read_smi(path)


def canonical(mol, stereo=True):
    mol = Chem.Mol(mol)
    if not stereo:
        Chem.RemoveStereochemistry(mol)
    return Chem.MolToSmiles(mol, isomericSmiles=stereo)


def largest_fragment(mol):
    fragments = Chem.GetMolFrags(mol, asMols=True)
    return max(fragments, key=lambda m: m.GetNumHeavyAtoms()) if fragments else mol


_held_out_cache = None


def held_out_smiles():
    """Flat canonical SMILES of every held-out molecule, and of its largest fragment."""
    global _held_out_cache
    if _held_out_cache is None:
        found = set()
        for kind, name in HELD_OUT:
            path = os.path.join(RDKIT_DATA, name)
            if not os.path.exists(path):
                continue
            molecules = _read_sdf(path) if kind == "sdf" else _read_smi(path)
            for _, mol in molecules:
                found.add(canonical(mol, stereo=False))
                found.add(canonical(largest_fragment(mol), stereo=False))
        _held_out_cache = found
    return _held_out_cache


def refuse_held_out(entries):
    """Raises SetError when a molecule of entries [(id, mol)] is held out."""
    held = held_out_smiles()
    for molecule_id, mol in entries:
        if canonical(mol, stereo=False) in held:
            raise SetError("refused: %s (%s) is a held-out molecule" % (molecule_id, canonical(mol)))


_split_cache = {}


def split_smiles(sources):
    """Flat canonical SMILES of every molecule of the sources, and of its largest fragment."""
    key = tuple(sources)
    if key not in _split_cache:
        found = set()
        for source in sources:
            for _, mol in read_source(source):
                found.add(canonical(mol, stereo=False))
                found.add(canonical(largest_fragment(mol), stereo=False))
        _split_cache[key] = found
    return _split_cache[key]


def refuse_split(entries, taken, split):
    """Raises SetError when a molecule of entries [(id, mol)] is one of taken
    (flat SMILES of a split's molecules, as split_smiles gives them)."""
    for molecule_id, mol in entries:
        for form in (mol, largest_fragment(mol)):
            if canonical(form, stereo=False) in taken:
                raise SetError("refused: %s (%s) is a molecule of the %s split" % (molecule_id, canonical(mol), split))


def stereo_centres(mol):
    """(assigned, unassigned) tetrahedral centre counts."""
    centres = Chem.FindMolChiralCenters(mol, includeUnassigned=True, useLegacyImplementation=False)
    assigned = sum(1 for _, label in centres if label != "?")
    return assigned, len(centres) - assigned


SIMPLE_ELEMENTS = {"C", "N", "O", "S", "F", "Cl", "Br"}


def passes(filter_name, mol, whole=None):
    """Whether mol passes the filter; whole is the molecule before its
    largest fragment was taken (mol itself when not given)."""
    if not filter_name:
        return True
    if filter_name == "simple":
        whole = mol if whole is None else whole
        if len(Chem.GetMolFrags(whole)) != 1:
            return False
        atoms = list(mol.GetAtoms())
        if any(a.GetSymbol() not in SIMPLE_ELEMENTS or a.GetFormalCharge() for a in atoms):
            return False
        return 6 <= mol.GetNumHeavyAtoms() <= 25 and any(a.GetSymbol() != "C" for a in atoms)
    if filter_name == "stereo":
        assigned, unassigned = stereo_centres(mol)
        return 1 <= assigned <= 3 and unassigned == 0
    if filter_name == "unassigned":
        return stereo_centres(mol)[1] >= 1
    if filter_name == "labels":
        return sum(1 for a in mol.GetAtoms() if a.GetSymbol() != "C") >= 2
    if filter_name in ("plain", "charged", "triple", "bridged"):
        if any(a.GetSymbol() not in PLAIN_ELEMENTS for a in mol.GetAtoms()):
            return False
        if filter_name == "charged":
            return charged_groups(mol)
        if any(a.GetFormalCharge() for a in mol.GetAtoms()):
            return False
        if filter_name == "plain":
            return True
        return has_triple_bond(mol) if filter_name == "triple" else has_bridged_rings(mol)
    raise SetError("unknown filter %s" % filter_name)


# Elements of the charges, inline, triple and bridged sets: the set is about the
# group, bond or ring, not rarer labels.
PLAIN_ELEMENTS = SIMPLE_ELEMENTS | {"P", "I"}

CHARGED_GROUPS = [Chem.MolFromSmarts(s) for s in (
    "[N+](=O)[O-]",           # nitro, drawn N+ and O-
    "[CX3](=O)[O-]",          # carboxylate
    "[NX4+]",                 # ammonium: quaternary or protonated
)]


def charged_groups(mol):
    """Whether every charged atom of mol lies in a nitro, carboxylate or
    ammonium group, and there is one."""
    charged = {a.GetIdx() for a in mol.GetAtoms() if a.GetFormalCharge()}
    covered = set()
    for pattern in CHARGED_GROUPS:
        for match in mol.GetSubstructMatches(pattern):
            covered.update(i for i in match if i in charged)
    return bool(charged) and covered == charged


def has_triple_bond(mol):
    """A C#C or C#N bond."""
    return any(b.GetBondType() == Chem.BondType.TRIPLE and b.GetBeginAtom().GetSymbol() in ("C", "N")
               and b.GetEndAtom().GetSymbol() in ("C", "N")
               and "C" in (b.GetBeginAtom().GetSymbol(), b.GetEndAtom().GetSymbol())
               for b in mol.GetBonds())


def has_bridged_rings(mol):
    """Two rings of at most 8 atoms sharing three or more atoms: a bridged
    bicycle (norbornane, quinuclidine, adamantane), not a fused one."""
    rings = [set(r) for r in mol.GetRingInfo().AtomRings() if len(r) <= 8]
    return any(len(rings[i] & rings[j]) >= 3 for i in range(len(rings)) for j in range(i + 1, len(rings)))


def alternate(entries, patterns, count):
    """Up to count entries, the SMARTS patterns taken in turn: each time the
    first entry left that holds the pattern; a pattern none left holds is
    dropped."""
    left = list(entries)
    queries = [Chem.MolFromSmarts(p) for p in patterns]
    if any(q is None for q in queries):
        raise SetError("bad SMARTS in %s" % patterns)
    result = []
    turn = 0
    while len(result) < count and queries:
        query = queries[turn % len(queries)]
        found = next((e for e in left if e[1].HasSubstructMatch(query)), None)
        if found is None:
            queries.remove(query)
            continue
        left.remove(found)
        result.append(found)
        turn += 1
    return result


def select(sources, filter_name, limit, max_atoms, skip=None):
    """Molecules of the sources passing the filter: (id, mol), at most limit
    per source. A molecule for which skip(mol) holds is passed over."""
    entries = []
    seen = set()
    names = set()
    for source in sources:
        taken = 0
        prefix = os.path.splitext(os.path.basename(source))[0]
        for molecule_id, whole in read_source(source):
            mol = largest_fragment(whole)
            if max_atoms and mol.GetNumHeavyAtoms() > max_atoms:
                continue
            if not passes(filter_name, mol, whole):
                continue
            key = canonical(mol)
            if key in seen:
                continue
            if skip is not None and skip(mol):
                continue
            seen.add(key)
            name = safe_id(molecule_id) if source.startswith("lists/") else "%s-%s" % (prefix, safe_id(molecule_id))
            # bzr.sdf and bzr.smi share a prefix: a second molecule of one
            # name must not overwrite the first one's files.
            base, count = name, 1
            while name in names:
                count += 1
                name = "%s_%d" % (base, count)
            names.add(name)
            entries.append((name, mol))
            taken += 1
            if limit and taken >= limit:
                break
    return entries


def safe_id(text):
    kept = "".join(c if c.isalnum() or c in "-_" else "_" for c in text)
    return kept[:40] or "x"
