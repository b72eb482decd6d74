#!/usr/bin/python3
"""The superatom database builder: reproducible files, their headers, the
fixed codes, the RDKit round trip of every entry, and refused source lists.

Usage: superatom_db_tool_test.py SOURCE_DIR BINARY_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from rdkit import Chem

SOURCE_DIR, BINARY_DIR = sys.argv[1], sys.argv[2]
TOOL = os.path.join(BINARY_DIR, "bin", "superatom-db")
SCRIPT = os.path.join(SOURCE_DIR, "tools", "superatom-db", "superatom_tables.py")
ELEMENTS = os.path.join(SOURCE_DIR, "data", "elements.tsv")
SUPERATOMS = os.path.join(SOURCE_DIR, "data", "superatoms.tsv")
PERIODIC = os.path.join(SOURCE_DIR, "data", "PeriodicTable.txt")
FILES = ["SuperAtom.dat"] + ["SuperAtom.ind%d" % i for i in range(7)]

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(SCRIPT))
import superatom_tables  # noqa: E402


def run(*args, check=True):
    result = subprocess.run(list(args), capture_output=True, text=True)
    if check and result.returncode != 0:
        raise AssertionError("%s failed: %s" % (args, result.stderr))
    return result


def source_entries():
    entries = []
    for _number, fields in superatom_tables.read_tsv(SUPERATOMS, 9):
        entries.append(dict(code=int(fields[0]), item=fields[1], nature=fields[2], smiles=fields[3],
                            equivalent=fields[4]))
    return entries


def canonical(smiles):
    mol = Chem.MolFromSmiles(smiles)
    for atom in mol.GetAtoms():
        atom.SetIsotope(0)
    return Chem.MolToSmiles(mol)


class BuiltDatabase(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not os.path.exists(TOOL):
            raise unittest.SkipTest("superatom-db is not built")
        cls.work = tempfile.mkdtemp(prefix="superatom-db-test-")
        cls.tables = os.path.join(cls.work, "tables.txt")
        run("/usr/bin/python3", SCRIPT, ELEMENTS, SUPERATOMS, cls.tables)
        cls.folders = []
        for name in ("first", "second"):
            folder = os.path.join(cls.work, name)
            os.mkdir(folder)
            run(TOOL, "build", cls.tables, PERIODIC, folder)
            cls.folders.append(folder)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def read(self, name, folder=None):
        with open(os.path.join(folder or self.folders[0], name), "rb") as handle:
            return handle.read()

    def test_two_runs_give_identical_bytes_and_match_the_shipped_files(self):
        shipped = os.path.join(BINARY_DIR, "data")
        for name in FILES:
            self.assertEqual(self.read(name), self.read(name, self.folders[1]), name)
            self.assertEqual(self.read(name), self.read(name, shipped), name)

    def test_index_headers(self):
        for name in ("SuperAtom.ind2", "SuperAtom.ind3", "SuperAtom.ind5"):
            self.assertEqual(bytes.fromhex("0000000800000000"), self.read(name), name)
        index = self.read("SuperAtom.ind0")
        length = int.from_bytes(index[0:4], "big")
        n = int.from_bytes(index[4:8], "big")
        self.assertEqual(8 + 4 * n, length)
        self.assertEqual(length, len(index))
        self.assertLessEqual(n, 1198)
        for name in ("SuperAtom.ind1", "SuperAtom.ind4", "SuperAtom.ind6"):
            self.assertEqual(index[:8], self.read(name)[:8], name)
        data = self.read("SuperAtom.dat")
        self.assertEqual(len(data), int.from_bytes(data[0:4], "big"))

    def test_code_listing_has_the_fixed_entries(self):
        listing = run(TOOL, "codes", self.folders[0], PERIODIC).stdout.splitlines()
        pairs = dict(line.split("\t", 1) for line in listing)
        self.assertEqual(len(pairs), len(listing), "codes are unique")
        for code, item in (("6", "C"), ("1059", "CH"), ("1089", "CH2"), ("1105", "CH3"), ("4000", "R"),
                           ("18", "Argon"), ("1", "H")):
            self.assertEqual(item, pairs.get(code), code)
        self.assertNotIn("560", pairs)
        self.assertNotIn("?", pairs.values())
        self.assertEqual([str(z) for z in range(1, 119)], [c for c in pairs if int(c) < 1000])

    def test_every_entry_round_trips_through_card(self):
        dump = os.path.join(self.work, "dump.txt")
        with open(dump, "w") as handle:
            handle.write(run(TOOL, "dump", self.folders[0], PERIODIC).stdout)
        cards = {record["code"]: record for record in superatom_tables.read_tables(dump)}
        entries = source_entries()
        by_item = {entry["item"]: entry for entry in entries}
        for entry in entries:
            card = cards[entry["code"]]
            self.assertEqual(entry["item"], card["item"])
            smiles = entry["smiles"] or (by_item[entry["equivalent"]]["smiles"] if entry["equivalent"] else "")
            if not smiles:
                self.assertEqual([], card["atoms"], entry["item"])
                continue
            self.assertEqual(canonical(smiles), superatom_tables.table_smiles(card), entry["item"])

    def test_card_editor_adds_a_record_at_the_free_code_and_remove_takes_it_out(self):
        folder = os.path.join(self.work, "edited")
        shutil.copytree(self.folders[0], folder)
        free = run(TOOL, "freecode", folder, PERIODIC).stdout.strip()
        # item, name, nature 3, connections 1, known equivalent, charges, letter
        editor = subprocess.run([TOOL, "add", folder, PERIODIC], input="Qq quux 3 1 OMe 0 0 1\n",
                                capture_output=True, text=True)
        self.assertEqual(0, editor.returncode, editor.stderr)
        self.assertIn(" \n\n Item?", editor.stdout)
        pairs = dict(line.split("\t", 1) for line in run(TOOL, "codes", folder, PERIODIC).stdout.splitlines())
        self.assertEqual("Qq", pairs[free])
        again = subprocess.run([TOOL, "add", folder, PERIODIC], input="Qq Zz quux 3 1 OMe 0 0 1\n",
                               capture_output=True, text=True)
        self.assertIn("This Item is already in the database", again.stdout)
        run(TOOL, "remove", folder, "Qq", PERIODIC)
        run(TOOL, "remove", folder, "Zz", PERIODIC)
        self.assertEqual(self.read("SuperAtom.dat")[4:],
                         self.read("SuperAtom.dat", folder)[4:len(self.read("SuperAtom.dat"))])
        self.assertEqual(self.read("SuperAtom.dat")[:4], self.read("SuperAtom.dat", folder)[:4])


class RefusedSource(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="superatom-db-bad-")
        with open(SUPERATOMS) as handle:
            self.lines = handle.read().splitlines()

    def tearDown(self):
        shutil.rmtree(self.work, ignore_errors=True)

    def build(self, lines):
        source = os.path.join(self.work, "superatoms.tsv")
        with open(source, "w") as handle:
            handle.write("\n".join(lines) + "\n")
        return run("/usr/bin/python3", SCRIPT, ELEMENTS, source, os.path.join(self.work, "t.txt"), check=False)

    def line_of(self, item):
        return next(i for i, line in enumerate(self.lines) if line.split("\t")[1:2] == [item])

    def test_bad_sources_are_refused(self):
        me = self.lines[self.line_of("Me")].split("\t")
        cases = [
            ("duplicate item", self.lines + ["2999\tMe\tsuperatom_mnemo\t*C\t\t0\tmethyl\t\t"], "duplicate item"),
            ("duplicate code", self.lines + [me[0] + "\tMeX\tsuperatom_mnemo\t*C\t\t0\tmethyl\t\t"],
             "duplicate code"),
            ("code out of range", self.lines + ["4001\tZq\tsuperatom_mnemo\t*C\t\t0\tx\t\t"], "outside 1000-3999"),
            ("code 560", self.lines + ["560\tZq\tsuperatom_mnemo\t*C\t\t0\tx\t\t"], "outside 1000-3999"),
            ("missing CH2", [l for i, l in enumerate(self.lines) if i != self.line_of("CH2")], "CH2"),
            ("item ?", self.lines + ["2998\t?\tsuperatom_general\t\t\t0\tx\t\t1"], "not allowed"),
            ("long item", self.lines + ["2998\t" + "A" * 39 + "\tsuperatom_mnemo\t*C\t\t0\tx\t\t"], "longer"),
            ("no star", self.lines + ["2998\tZq\tsuperatom_mnemo\tCC\t\t0\tx\t\t"], "no '*'"),
        ]
        for what, lines, message in cases:
            result = self.build(lines)
            self.assertNotEqual(0, result.returncode, what)
            self.assertIn(message, result.stderr, what)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
