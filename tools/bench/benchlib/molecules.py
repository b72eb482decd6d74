"""Molecule sources of the bench, the held-out refusal and the set filters."""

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


def refuse_split(entries, sources, split):
    """Raises SetError when a molecule of entries [(id, mol)] is one of the sources'."""
    taken = split_smiles(sources)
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
    raise SetError("unknown filter %s" % filter_name)


def select(sources, filter_name, limit, max_atoms):
    """Molecules of the sources passing the filter: (id, mol), at most limit per source."""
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
