"""Records that RDKit cannot sanitise, and whether the program marked them:
a record whose valences are impossible should carry the data group the
program writes on a valence-violated or unrecognised atom."""

import os

from rdkit import Chem, RDLogger

from . import realset

RDLogger.DisableLog("rdApp.*")

# The molfile data groups that say the program found the atom faulty.
FAULT_MARKS = ("TalvoValenceViolatedAtom", "TalvoUnrecognizedAtom")


def record_blocks(path):
    """The non-empty records of a molfile or SDfile, as molfile texts."""
    if realset.RECORD_SUFFIXES.get(os.path.splitext(path)[1].lower()) is None or not os.path.isfile(path):
        return []
    with open(path, encoding="latin-1") as handle:
        text = handle.read()
    blocks, lines = [], []
    for line in text.splitlines() + ["$$$$"]:
        if line.rstrip() != "$$$$":
            lines.append(line)
            continue
        if len(lines) >= 4 and lines[3][:3].strip() not in ("", "0"):
            blocks.append("\n".join(lines) + "\n")
        lines = []
    return blocks


def marked(block):
    """True when the record carries a fault mark of an atom."""
    return any(line.startswith("M  SDT") and line[11:].strip() in FAULT_MARKS for line in block.splitlines())


def sanitisation_error(block):
    """RDKit's complaint about the record, or "" when it sanitises."""
    mol = Chem.MolFromMolBlock(block, sanitize=False, removeHs=False)
    if mol is None:
        return "not read"
    try:
        Chem.SanitizeMol(mol)
    except Exception as error:  # RDKit raises several kinds, all of them a failure here
        return str(error).strip().splitlines()[0] if str(error).strip() else type(error).__name__
    return ""


def check_records(out_dir):
    """[(file, record index, error, marked)] of every record in a run's folder."""
    results = []
    for entry in sorted(os.listdir(out_dir)) if os.path.isdir(out_dir) else []:
        for index, block in enumerate(record_blocks(os.path.join(out_dir, entry))):
            results.append((entry, index, sanitisation_error(block), marked(block)))
    return results


def check_run(out_root, set_name):
    """{picture: results} for every picture folder of a set in a score --real output."""
    base = os.path.join(out_root, set_name)
    pictures = {}
    for name in sorted(os.listdir(base)) if os.path.isdir(base) else []:
        folder = os.path.join(base, name)
        if os.path.isdir(folder) and name not in ("osra",):
            pictures[name] = check_records(folder)
    return pictures


def counts(pictures):
    """(records, failing sanitisation, of them marked, of them unmarked)."""
    rows = [r for results in pictures.values() for r in results]
    failing = [r for r in rows if r[2]]
    marked_count = sum(1 for r in failing if r[3])
    return len(rows), len(failing), marked_count, len(failing) - marked_count
