"""For each miss on a real picture, the first page stage whose dump disagrees
with what the reference says the picture shows. Real pictures have no
per-atom truth, so the checks use what the reference gives: its labels
(hetero atoms and abbreviation groups), its drawn bond count and hashed
wedges. A miss that passes every check is put on the structure building."""

import concurrent.futures
import json
import os
import re
import subprocess

from openbabel import openbabel as ob
from openbabel import pybel

from . import realset, stages

# Checks in pipeline order; each names the stage whose output it reads.
STAGES = ("components", "segmentation", "classification", "dashed bonds", "vectors", "labels", "structure tables",
          "structure building", "no dump")
CHARACTER_GROUPS = (0, 10, 11)
LINE_GROUPS = (4, 5, 6)
LINE_VECTOR = 1
# Elements a misread label turns up as; symbols that abbreviations share
# (Ac, Pr) are left out.
LABEL_ELEMENTS = ("N", "O", "S", "P", "F", "Cl", "Br", "I", "B", "Si", "Se", "Na", "K", "Li")
ELEMENT = re.compile(r"([A-Z][a-z]?)(\d*)")


class Reference:
    """What the reference says is drawn: labels outside abbreviation groups,
    the groups' own labels, the bonds between drawn atoms, hashed wedges."""

    def __init__(self, path):
        self.labels, self.bonds, self.hashes = {}, 0, 0
        molecules = list(pybel.readfile(realset.RECORD_SUFFIXES[os.path.splitext(path)[1].lower()], path)) \
            if path else []
        if not molecules:
            return
        mol = molecules[0].OBMol
        hidden, group_labels = abbreviation_groups(path)
        for atom in range(1, mol.NumAtoms() + 1):
            symbol = element_symbol(mol.GetAtom(atom))
            if atom not in hidden and symbol not in ("C", "H"):
                self.labels[symbol] = self.labels.get(symbol, 0) + 1
        for label in group_labels:
            for symbol, number in element_counts(label).items():
                if symbol not in ("C", "H"):
                    self.labels[symbol] = self.labels.get(symbol, 0) + number
        for index in range(mol.NumBonds()):
            bond = mol.GetBond(index)
            if bond.GetBeginAtomIdx() in hidden and bond.GetEndAtomIdx() in hidden:
                continue
            self.bonds += 1
            if bond.IsHash():
                self.hashes += 1


def element_symbol(atom):
    return ob.GetSymbol(atom.GetAtomicNum()) if atom.GetAtomicNum() else "*"


def element_counts(text):
    counts = {}
    for symbol, number in ELEMENT.findall(text):
        counts[symbol] = counts.get(symbol, 0) + int(number or 1)
    return counts


def abbreviation_groups(path):
    """(atoms inside superatom groups, the groups' labels) of a V2000 molfile."""
    kinds, atoms, labels = {}, {}, {}
    try:
        with open(path, encoding="latin-1") as handle:
            lines = handle.read().splitlines()
    except OSError:
        return set(), []
    for line in lines:
        fields = line.split()
        if line.startswith("M  STY"):
            for i in range(3, len(fields) - 1, 2):
                kinds[fields[i]] = fields[i + 1]
        elif line.startswith("M  SAL") and len(fields) > 4:
            atoms.setdefault(fields[2], set()).update(int(a) for a in fields[4:] if a.isdigit())
        elif line.startswith("M  SMT") and len(fields) > 3:
            labels[fields[2]] = fields[3]
    groups = [g for g, kind in kinds.items() if kind == "SUP"]
    hidden = set().union(*[atoms.get(g, set()) for g in groups]) if groups else set()
    return hidden, [labels.get(g, "") for g in groups]


def ink_in_graphics(page):
    """Share of the components' ink (noise left out) in graphical regions."""
    ink = [c for c in page.get("components", []) if c.get("group") != 1]
    total = sum(c.get("surface", 0) for c in ink)
    inside = sum(c.get("surface", 0) for c in ink if c.get("region_kind") == 1)
    return inside / float(total) if total else 0.0


def first_disagreement(reference, page):
    """(stage, detail) of the first check the dump fails."""
    found = page.get("components", [])
    if not found:
        return "components", "no ink component"
    share = ink_in_graphics(page)
    if share < 0.5:
        return "segmentation", "%.0f%% of the ink in graphical regions" % (100 * share)
    sizes = {int(k): v for k, v in page.get("group_sizes", {}).items()}
    characters = sum(sizes.get(g, 0) for g in CHARACTER_GROUPS)
    if reference.labels and not characters:
        return "classification", "no character component; reference labels %s" % " ".join(
            "%s%d" % item for item in sorted(reference.labels.items()))
    if reference.bonds and not sum(sizes.get(g, 0) for g in LINE_GROUPS):
        return "classification", "no line component"
    if reference.hashes and not page.get("dashed_bonds"):
        return "dashed bonds", "no dashed bond; reference hashed wedges %d" % reference.hashes
    lines = sum(1 for c in found if c.get("group") in LINE_GROUPS for v in c.get("vectors", [])
                if v.get("kind") == LINE_VECTOR)
    lines += len(page.get("dashed_bonds", [])) + len(page.get("wavy_bonds", []))
    if lines < 0.75 * reference.bonds:
        return "vectors", "%d line vectors for %d drawn bonds" % (lines, reference.bonds)
    read = {}
    for string in page.get("page_strings", []):
        for symbol, number in element_counts(string.get("recognised") or string.get("text", "")).items():
            read[symbol] = read.get(symbol, 0) + number
    short = ["%s %d of %d" % (s, read.get(s, 0), n) for s, n in sorted(reference.labels.items())
             if read.get(s, 0) < n]
    if short:
        return "labels", "read fewer than drawn: %s" % ", ".join(short)
    extra = sorted(s for s in read if s in LABEL_ELEMENTS and s not in reference.labels)
    if extra:
        return "labels", "read, not in the reference: %s" % " ".join(extra)
    if not page.get("structure_tables", 0):
        return "structure tables", "none built"
    return "structure building", ""


def dump_picture(picture, dump_path, stage_dump, env):
    """The picture's dumped page; None when stage-dump wrote none."""
    with open(dump_path + ".log", "wb") as log:
        subprocess.run(stages.program_command(stage_dump) + ["--until", "13", "--json", dump_path,
                                                             os.path.abspath(picture.image)],
                       stdout=log, stderr=log, env=env, timeout=600)
    if not os.path.exists(dump_path):
        return None
    with open(dump_path, encoding="utf-8") as handle:
        return stages.image_page(json.load(handle))


def name_stages(rows, pictures, out_root, stage_dump, env, jobs, every_picture=False):
    """Fills the "stage" field of every miss of talvo-batch's rows and the
    "rules" field (rule -> times fired) of every row dumped: the misses, or
    with every_picture all of them."""
    by_name = {(p.set_name, p.name): p for p in pictures}
    dumped = [r for r in rows if every_picture or r["verdict"] == "miss"]

    def one(row):
        picture = by_name[(row["set"], row["picture"])]
        dump_path = os.path.join(out_root, row["set"], picture.name, "stages.json")
        if os.path.exists(dump_path):
            os.remove(dump_path)
        page = dump_picture(picture, dump_path, stage_dump, env)
        row["rules"] = stages.fired_rules(page) if page is not None else {}
        if row["verdict"] == "miss":
            stage, detail = ("no dump", "") if page is None else first_disagreement(Reference(picture.reference),
                                                                                      page)
            row["stage"] = stage + (": " + detail if detail else "")

    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, jobs)) as pool:
        list(pool.map(one, dumped))


def rule_totals(rows):
    """The rules fired on the dumped rows, as stages.count_rules adds them."""
    totals = {}
    for r in rows:
        if "rules" in r:
            totals.setdefault("rules_per_picture", []).append((r["picture"], r["rules"]))
            for rule, times in r["rules"].items():
                fires, pictures = totals.setdefault("rules", {}).get(rule, (0, 0))
                totals["rules"][rule] = (fires + times, pictures + 1)
    return totals


def summary(name, rows):
    counts = {}
    for r in rows:
        if r["verdict"] == "miss":
            stage = r["stage"].split(":")[0]
            counts[stage] = counts.get(stage, 0) + 1
    return "  stages %s: %s" % (name, ", ".join("%s %d" % (s, counts[s]) for s in STAGES if s in counts))
