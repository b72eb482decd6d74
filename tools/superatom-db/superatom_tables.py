#!/usr/bin/python3
"""Turns the abbreviation list into structure tables for superatom-db.

Usage: superatom_tables.py ELEMENTS_TSV SUPERATOMS_TSV OUTPUT
       superatom_tables.py --smiles TABLES   (prints code<TAB>canonical SMILES)

Output, one block per record in storage order (elements 1-118 first):
  record<TAB>code<TAB>nature<TAB>connections<TAB>is_chemical_formula<TAB>item<TAB>name<TAB>equivalent<TAB>forms
  atom<TAB>element<TAB>isotope<TAB>charge<TAB>hydrogens<TAB>x<TAB>y
  bond<TAB>row<TAB>row<TAB>order          (rows 1-based)
  letters<TAB>row row ...                 (rows that bore a '*', in '*' order)
  end
"""
import sys

from rdkit import Chem
from rdkit.Chem import AllChem, rdDepictor

BOND_LENGTH = 100
NATURES = ("atom", "superatom_atom", "superatom_group", "superatom_mnemo", "superatom_general")
MAX_RECORDS = 1198
MAX_TEXT = 38


def fail(message):
    sys.stderr.write("superatom_tables: %s\n" % message)
    sys.exit(1)


def read_tsv(path, columns):
    rows = []
    with open(path, encoding="utf-8") as handle:
        header_seen = False
        for number, line in enumerate(handle, 1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            fields = line.split("\t")
            if not header_seen:
                header_seen = True
                continue
            if len(fields) < columns:
                fields += [""] * (columns - len(fields))
            rows.append((number, fields))
    return rows


def structure(smiles, where):
    mol = Chem.MolFromSmiles(smiles)
    if mol is None:
        fail("%s: unreadable SMILES %r" % (where, smiles))
    Chem.Kekulize(mol, clearAromaticFlags=True)
    rdDepictor.SetPreferCoordGen(False)
    AllChem.Compute2DCoords(mol)
    conformer = mol.GetConformer()
    lengths = [(conformer.GetAtomPosition(b.GetBeginAtomIdx()) - conformer.GetAtomPosition(b.GetEndAtomIdx())).Length()
               for b in mol.GetBonds()]
    scale = BOND_LENGTH / (sum(lengths) / len(lengths)) if lengths else BOND_LENGTH
    rows = {}
    atoms = []
    stars = []
    for atom in mol.GetAtoms():
        if atom.GetAtomicNum() == 0:
            stars.append(atom)
            continue
        rows[atom.GetIdx()] = len(atoms) + 1
        position = conformer.GetAtomPosition(atom.GetIdx())
        atoms.append((atom.GetAtomicNum(), atom.GetIsotope(), atom.GetFormalCharge(), atom.GetTotalNumHs(),
                      int(round(position.x * scale)), int(round(-position.y * scale))))
    if not atoms:
        fail("%s: structure without atoms" % where)
    bonds = []
    for bond in mol.GetBonds():
        a, b = bond.GetBeginAtomIdx(), bond.GetEndAtomIdx()
        if a in rows and b in rows:
            order = int(bond.GetBondTypeAsDouble())
            if order not in (1, 2, 3):
                fail("%s: bond order %s" % (where, bond.GetBondType()))
            bonds.append((rows[a], rows[b], order))
    letters = []
    for star in stars:
        neighbours = star.GetNeighbors()
        if len(neighbours) != 1 or neighbours[0].GetAtomicNum() == 0 or star.GetBonds()[0].GetBondTypeAsDouble() != 1:
            fail("%s: each '*' needs one single bond to an atom" % where)
        letters.append(rows[neighbours[0].GetIdx()])
    if not letters:
        fail("%s: no '*' attachment point" % where)
    if len(letters) > 10:
        fail("%s: more than 10 attachment points" % where)
    return atoms, bonds, letters


def check_text(text, what, where):
    if len(text.encode("utf-8")) > MAX_TEXT:
        fail("%s: %s %r longer than %d characters" % (where, what, text, MAX_TEXT))
    if "\t" in text or "\n" in text:
        fail("%s: %s has a tab or line break" % (where, what))


def build(elements_path, superatoms_path, output_path):
    elements = []
    for number, fields in read_tsv(elements_path, 9):
        z = int(fields[0])
        if 1 <= z <= 118:
            valences = fields[8].split(",")[0].strip()
            elements.append((z, fields[1], fields[2], int(valences) if valences.isdigit() else 0))
    if [e[0] for e in elements] != list(range(1, 119)):
        fail("%s: elements 1-118 are not all there" % elements_path)

    entries = []
    for number, fields in read_tsv(superatoms_path, 9):
        where = "%s:%d" % (superatoms_path, number)
        code_text, item, nature, smiles, equivalent, formula, name, forms, connections = fields[:9]
        if not code_text.strip().lstrip("-").isdigit():
            fail("%s: code %r is not a number" % (where, code_text))
        entries.append(dict(where=where, code=int(code_text), item=item.strip(), nature=nature.strip(),
                            smiles=smiles.strip(), equivalent=equivalent.strip(), formula=formula.strip() or "0",
                            name=name.strip(), forms=[f for f in forms.split("|") if f],
                            connections=connections.strip()))

    items = {}
    codes = {}
    for entry in entries:
        where = entry["where"]
        if entry["item"] in items:
            fail("%s: duplicate item %r" % (where, entry["item"]))
        items[entry["item"]] = entry
        if entry["code"] in codes:
            fail("%s: duplicate code %d" % (where, entry["code"]))
        codes[entry["code"]] = entry
        if entry["item"] == "R":
            if entry["code"] != 4000:
                fail("%s: R must have code 4000" % where)
        elif not 1000 <= entry["code"] <= 3999:
            fail("%s: code %d outside 1000-3999" % (where, entry["code"]))
        if entry["item"] in ("", "?"):
            fail("%s: item %r is not allowed" % (where, entry["item"]))
        if entry["nature"] not in NATURES[1:]:
            fail("%s: nature %r" % (where, entry["nature"]))
        if entry["formula"] not in ("0", "1"):
            fail("%s: is_chemical_formula must be 0 or 1" % where)
        if len(entry["forms"]) > 15:
            fail("%s: more than 15 input forms" % where)
        for what in ("item", "name", "equivalent"):
            check_text(entry[what], what, where)
        for form in entry["forms"]:
            check_text(form, "input form", where)
    for item, code in (("CH", 1059), ("CH2", 1089), ("CH3", 1105), ("R", 4000)):
        if item not in items or items[item]["code"] != code:
            fail("fixed entry %s with code %d is missing" % (item, code))
    if 560 in codes:
        fail("code 560 must stay unused")
    if len(entries) + len(elements) > MAX_RECORDS:
        fail("%d records, at most %d" % (len(entries) + len(elements), MAX_RECORDS))

    blocks = []
    renamed = []
    for z, symbol, element_name, valence in elements:
        item = symbol
        if symbol in items:
            item = element_name
            renamed.append((symbol, element_name))
        blocks.append("record\t%d\tatom\t%d\t0\t%s\t%s\t\t\n" % (z, valence, item, element_name)
                      + "letters\t1\nend\n")
    for entry in entries:
        smiles = entry["smiles"]
        if not smiles and entry["equivalent"]:
            target = items.get(entry["equivalent"])
            if target is None:
                fail("%s: equivalent %r is not an item" % (entry["where"], entry["equivalent"]))
            smiles = target["smiles"]
        if smiles:
            atoms, bonds, letters = structure(smiles, entry["where"])
            connections = len(letters)
        else:
            atoms, bonds, letters = [], [], []
            if not entry["connections"].isdigit():
                fail("%s: an entry without a structure needs a connection count" % entry["where"])
            connections = int(entry["connections"])
        lines = ["record\t%d\t%s\t%d\t%s\t%s\t%s\t%s\t%s" % (entry["code"], entry["nature"], connections,
                                                          entry["formula"], entry["item"], entry["name"],
                                                          entry["equivalent"], "|".join(entry["forms"]))]
        lines += ["atom\t%d\t%d\t%d\t%d\t%d\t%d" % atom for atom in atoms]
        lines += ["bond\t%d\t%d\t%d" % bond for bond in bonds]
        if letters:
            lines.append("letters\t" + " ".join(str(r) for r in letters))
        lines.append("end")
        blocks.append("\n".join(lines) + "\n")
    with open(output_path, "w", encoding="utf-8", newline="\n") as handle:
        handle.write("".join(blocks))
    for symbol, element_name in renamed:
        sys.stdout.write("element %s is stored as %r; the abbreviation keeps %r\n" % (symbol, element_name, symbol))


def read_tables(path):
    records = []
    current = None
    with open(path, encoding="utf-8") as handle:
        for line in handle:
            fields = line.rstrip("\n").split("\t")
            if fields[0] == "record":
                current = dict(code=int(fields[1]), item=fields[5], atoms=[], bonds=[], letters=[])
            elif fields[0] == "atom":
                current["atoms"].append(tuple(int(v) for v in fields[1:7]))
            elif fields[0] == "bond":
                current["bonds"].append(tuple(int(v) for v in fields[1:4]))
            elif fields[0] == "letters":
                current["letters"] = [int(v) for v in fields[1].split()] if len(fields) > 1 else []
            elif fields[0] == "end":
                records.append(current)
    return records


def table_smiles(record):
    """Canonical SMILES of a table with a '*' on each bonded letter; isotopes dropped."""
    if not record["atoms"]:
        return ""
    mol = Chem.RWMol()
    for element, _isotope, charge, hydrogens, _x, _y in record["atoms"]:
        atom = Chem.Atom(element)
        atom.SetFormalCharge(charge)
        atom.SetNumExplicitHs(hydrogens)
        atom.SetNoImplicit(True)
        mol.AddAtom(atom)
    orders = {1: Chem.BondType.SINGLE, 2: Chem.BondType.DOUBLE, 3: Chem.BondType.TRIPLE}
    for a, b, order in record["bonds"]:
        mol.AddBond(a - 1, b - 1, orders[order])
    for row in record["letters"]:
        star = mol.AddAtom(Chem.Atom(0))
        mol.AddBond(row - 1, star, Chem.BondType.SINGLE)
    mol = mol.GetMol()
    Chem.SanitizeMol(mol)
    return Chem.MolToSmiles(mol)


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--smiles":
        for record in read_tables(sys.argv[2]):
            sys.stdout.write("%d\t%s\t%s\n" % (record["code"], record["item"], table_smiles(record)))
    elif len(sys.argv) == 4:
        build(sys.argv[1], sys.argv[2], sys.argv[3])
    else:
        sys.stderr.write(__doc__)
        sys.exit(2)
