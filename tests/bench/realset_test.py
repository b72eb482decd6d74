#!/usr/bin/python3
"""Tests of the real-picture scorer (score --real): the InChI rule and miss
classes on fixtures of our own, and the floor on a fixed sample of the real
sets. Run by CTest with TALVO_SOURCE_DIR, TALVO_BINARY_DIR and
TALVO_CMAKE_COMMAND set."""

import os
import re
import subprocess
import sys
import unittest

SOURCE = os.environ.get("TALVO_SOURCE_DIR", os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..")))
TOOLS = os.path.join(SOURCE, "tools", "bench")
PYTHON = "/usr/bin/python3"

sys.dont_write_bytecode = True
sys.path.insert(0, TOOLS)
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from bench_test import install_tree, run, scratch  # noqa: E402
from benchlib import realset, realstages, score  # noqa: E402
from PIL import Image  # noqa: E402
from rdkit import Chem  # noqa: E402
from rdkit.Chem import AllChem  # noqa: E402

SETS = ("USPTO", "UOB", "CLEF", "JPO")
FLOOR_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "realbench_floor.txt")
SUMMARY = re.compile(r"^bench real (\S+): (\d+) pictures, scorable (\d+) \((\d+) references without InChI\), "
                     r"exact (\d+) \(([\d.]+)%\), errors (\d+), crashes (\d+), median ([\d.]+) s, max ([\d.]+) MiB$")


def write_records(path, smiles_list):
    """An SDfile of one record per SMILES (a dot keeps fragments in one record)."""
    writer = Chem.SDWriter(path)
    for smiles in smiles_list:
        mol = Chem.MolFromSmiles(smiles)
        AllChem.Compute2DCoords(mol)
        writer.write(mol)
    writer.close()


def summaries(output):
    result = {}
    for line in output.splitlines():
        match = SUMMARY.match(line)
        if match:
            keys = ("pictures", "scorable", "unscorable", "exact", "share", "errors", "crashes")
            result[match.group(1)] = dict(zip(keys, [float(v) if "." in v else int(v) for v in match.groups()[1:8]]))
    return result


def real_rows(out):
    with open(os.path.join(out, "real.tsv"), encoding="utf-8") as handle:
        lines = handle.read().splitlines()
    header = lines[0].split("\t")
    return [dict(zip(header, line.split("\t"))) for line in lines[1:]]


class RealScorer(unittest.TestCase):
    """The Standard InChI rule and the miss classes, on molecules of our own."""

    def judge(self, root, reference, records):
        ref_path, out_path = os.path.join(root, "ref.sdf"), os.path.join(root, "records.sdf")
        write_records(ref_path, [reference])
        write_records(out_path, records)
        picture = realset.Picture("fixture", "ref", None, ref_path)
        verdict, kind, detail, _ = realset.judge(picture, realset.reference_inchi(picture),
                                                 realset.read_molecules(out_path) if records else [])
        return verdict, kind, detail

    def test_records_taken_together_against_the_reference(self):
        root = scratch("real-classes")
        cases = [
            ("the reference", "CCO", ["CCO"], ("exact", "", "")),
            ("a salt's two ions as two records", "CC(=O)[O-].[Na+]", ["CC(=O)[O-]", "[Na+]"], ("exact", "", "")),
            ("nothing written", "CCO", [], ("miss", "none", "")),
            ("a molecule split into two records", "CCCCO", ["CC", "CO"], ("miss", "split", None)),
            ("a molecule split in one record", "CCCCO", ["CC.CO"], ("miss", "split", None)),
            ("the reference and an extra record", "CCCCO", ["CCCCO", "C"], ("miss", "split", None)),
            ("a label misread", "CCCN", ["CCCO"], ("miss", "formula", "N-1 O+1")),
            ("a carbon lost", "CCCCO", ["CCCO"], ("miss", "carbons", "C-1")),
            ("a double bond moved", "CC=CC", ["C=CCC"], ("miss", "bonds", "H+0")),
            ("a ring opened", "C1CCCCC1", ["CCCCCC"], ("miss", "bonds", "H+2")),
            ("a charge lost", "CC(=O)[O-]", ["CC(=O)O"], ("miss", "charges", "")),
            ("stereo inverted", "C[C@H](N)O", ["C[C@@H](N)O"], ("miss", "stereo", "")),
            ("stereo lost", "C[C@H](N)O", ["CC(N)O"], ("miss", "stereo", "")),
            ("a reference with an atom *", "*CCO", ["CCCO"], ("unscorable", "", "reference without InChI")),
        ]
        for name, reference, records, expected in cases:
            with self.subTest(case=name):
                verdict, kind, detail = self.judge(root, reference, records)
                self.assertEqual((verdict, kind), expected[:2])
                if expected[2] is not None:
                    self.assertEqual(detail, expected[2])

    def fixture_set(self, root, molecules):
        """A set folder of blank pictures and reference molfiles, and an
        answer folder the fake program copies from."""
        images, refs, answers = (os.path.join(root, n) for n in ("images", "refs", "answers"))
        for folder in (images, refs, answers):
            os.makedirs(folder)
        for name, smiles in molecules.items():
            Image.new("1", (40, 20), 1).save(os.path.join(images, name + ".png"))
            mol = Chem.MolFromSmiles(smiles)
            AllChem.Compute2DCoords(mol)
            Chem.MolToMolFile(mol, os.path.join(refs, name + ".mol"))
        return images, refs, answers

    def program(self, root, name, answers):
        """Called as: program -x yes -d <out> <picture>; writes the picture's
        answer, when there is one, as <out>/<picture>.sdf."""
        path = os.path.join(root, name + ".sh")
        with open(path, "w", encoding="utf-8") as handle:
            handle.write('#!/bin/sh\nname=$(basename "${5%%.*}")\n'
                         '[ -f "%s/$name.sdf" ] && cp "%s/$name.sdf" "$4/$name.sdf"\nexit 0\n' % (answers, answers))
        os.chmod(path, 0o755)
        return path

    def score(self, out, images, refs, program, *extra):
        result = run([PYTHON, os.path.join(TOOLS, "score"), "--images", images, "--refs", refs, "--name", "fixture",
                      "--out", out, "--program", program] + list(extra))
        self.assertEqual(result.returncode, 0, result.stderr)
        return summaries(result.stdout)["fixture"], {r["picture"]: r for r in real_rows(out)}, result.stdout

    def test_a_split_record_is_a_split_miss(self):
        root = scratch("real-split")
        images, refs, answers = self.fixture_set(root, {"whole": "OCCc1ccccc1", "split": "OCCc1ccccc1"})
        write_records(os.path.join(answers, "whole.sdf"), ["OCCc1ccccc1"])
        write_records(os.path.join(answers, "split.sdf"), ["CO", "Cc1ccccc1"])
        summary, rows, output = self.score(os.path.join(root, "out"), images, refs,
                                           self.program(root, "answers", answers), "-j", "2")
        self.assertEqual((summary["pictures"], summary["scorable"], summary["exact"]), (2, 2, 1))
        self.assertEqual((rows["whole"]["verdict"], rows["split"]["verdict"], rows["split"]["class"]),
                         ("exact", "miss", "split"))
        self.assertEqual(rows["split"]["records"], "2")
        self.assertIn("misses fixture: none 0, split 1,", output)

    def test_files_of_an_earlier_run_are_not_counted(self):
        root = scratch("real-stale")
        images, refs, answers = self.fixture_set(root, {"drawing": "OCCc1ccccc1"})
        write_records(os.path.join(answers, "drawing.sdf"), ["OCCc1ccccc1"])
        out = os.path.join(root, "out")
        summary, _, _ = self.score(out, images, refs, self.program(root, "answers", answers))
        self.assertEqual(summary["exact"], 1)
        # An earlier run's file, and one planted beside it, stay out of the next run.
        write_records(os.path.join(out, "fixture", "drawing", "planted.sdf"), ["OCCc1ccccc1"])
        silent = os.path.join(root, "nothing")
        os.makedirs(silent)
        summary, rows, _ = self.score(out, images, refs, self.program(root, "silent", silent))
        self.assertEqual((summary["exact"], rows["drawing"]["records"], rows["drawing"]["class"]), (0, "0", "none"))
        self.assertEqual(sorted(f for f in os.listdir(os.path.join(out, "fixture", "drawing")) if f.endswith(".sdf")),
                         [])

    def test_first_stage_that_disagrees_with_the_reference(self):
        root = scratch("real-stages")
        path = os.path.join(root, "ref.mol")
        mol = Chem.MolFromSmiles("CCCN")
        AllChem.Compute2DCoords(mol)
        Chem.MolToMolFile(mol, path)
        reference = realstages.Reference(path)
        self.assertEqual((reference.labels, reference.bonds, reference.hashes), ({"N": 1}, 3, 0))

        def component(group, vectors=0, region=1):
            return {"group": group, "surface": 100, "region_kind": region,
                    "vectors": [{"kind": 1, "ends": [0, 0, 9, 9]}] * vectors}

        def page(components, strings=("N",), tables=1):
            sizes = {}
            for c in components:
                sizes[str(c["group"])] = sizes.get(str(c["group"]), 0) + 1
            return {"components": components, "group_sizes": sizes, "structure_tables": tables,
                    "page_strings": [{"text": t, "recognised": t} for t in strings]}

        drawn = [component(4, 3), component(11)]
        cases = [
            ("no ink", page([]), "components"),
            ("the drawing outside graphical regions", page([component(4, 3, 0), component(11, 0, 0)]),
             "segmentation"),
            ("the label taken for a line", page([component(4, 3), component(5, 1)]), "classification"),
            ("a line lost", page([component(4, 1), component(11)]), "vectors"),
            ("N read as O", page(drawn, ("O",)), "labels"),
            ("an extra label read", page(drawn, ("N", "S")), "labels"),
            ("nothing built", page(drawn, tables=0), "structure tables"),
            ("every check passes", page(drawn), "structure building"),
        ]
        for name, dump, stage in cases:
            with self.subTest(case=name):
                self.assertEqual(realstages.first_disagreement(reference, dump)[0], stage)

    def test_unsanitisable_records_are_counted_with_their_fault_marks(self):
        root = scratch("real-sanitize")
        out = os.path.join(root, "out")

        def block(smiles, mark=False):
            mol = Chem.MolFromSmiles(smiles, sanitize=False)
            mol.UpdatePropertyCache(strict=False)
            AllChem.Compute2DCoords(mol)
            text = Chem.MolToMolBlock(mol, kekulize=False)
            if mark:
                text = text.replace("M  END", "M  STY  1   1 DAT\nM  SLB  1   1   1\nM  SAL   1  1   2\n"
                                    "M  SDT   1 TalvoValenceViolatedAtom\nM  END")
            return text

        records = {
            ("fixture", "good"): [block("CCO")],
            # A five-bonded carbon with and without the mark, in one SDfile.
            ("fixture", "carbon"): [block("CC(C)(C)(C)C", mark=True), block("CC(C)(C)(C)C")],
            ("fixture", "hydrogen"): [block("C[H]C")],
            ("other", "good"): [block("c1ccccc1")],
        }
        for (set_name, picture), blocks in records.items():
            folder = os.path.join(out, set_name, picture)
            os.makedirs(folder)
            with open(os.path.join(folder, picture + ".sdf"), "w", encoding="utf-8") as handle:
                handle.write("".join(b + "$$$$\n" for b in blocks))
        # The peer's folder is no picture of ours.
        os.makedirs(os.path.join(out, "fixture", "osra", "good"))
        result = run([PYTHON, os.path.join(TOOLS, "sanitize"), out, "--list"])
        self.assertEqual(result.returncode, 1, result.stderr)
        lines = result.stdout.splitlines()
        self.assertIn("sanitize fixture: 3 pictures, 4 records, 3 fail sanitisation, 1 of them marked, 2 unmarked",
                      lines)
        self.assertIn("sanitize other: 1 pictures, 1 records, 0 fail sanitisation, 0 of them marked, 0 unmarked", lines)
        unmarked = [line.split(":")[0].strip() for line in lines if line.startswith("  ")]
        self.assertEqual(unmarked, ["fixture/carbon carbon.sdf#1", "fixture/hydrogen hydrogen.sdf#0"])
        result = run([PYTHON, os.path.join(TOOLS, "sanitize"), out, "--set", "other"])
        self.assertEqual(result.returncode, 0, result.stdout)

    def test_sample_is_fixed_by_its_seed(self):
        pictures = [realset.Picture("s", "p%03d" % i, None, None) for i in range(100)]
        first = [p.name for p in realset.sample(pictures, 10, 3)]
        self.assertEqual(first, [p.name for p in realset.sample(pictures, 10, 3)])
        self.assertNotEqual(first, [p.name for p in realset.sample(pictures, 10, 4)])
        self.assertEqual(first, sorted(first))
        self.assertEqual(len(realset.sample(pictures, 0, 3)), 100)

    def test_folds_keep_each_document_whole(self):
        cases = [  # set, pictures (document, count)
            ("USPTO", [("US07314576-20080101-C%05d", 7), ("US07315002-20080101-C%05d", 3),
                       ("US07316999-20080101-C%05d", 4), ("US07317001-20080101-C%05d", 1)]),
            ("CLEF", [("US20030130506A1_p%04d_c1", 5), ("US20040002201A1_p%04d_c1", 2),
                      ("US20050004444A1_p%04d_c1", 2)]),
            ("JPO", [("2008001854_%d_chem", 3), ("2008007377_%d_chem", 2), ("2008007515_%d_chem", 3)]),
            ("UOB", [("maybridge-0001-%d", 6)]),
        ]
        for set_name, documents in cases:
            pictures = [realset.Picture(set_name, pattern % i, None, None)
                        for pattern, count in documents for i in range(count)]
            folds = {name: realset.fold(pictures, name) for name in realset.FOLDS}
            with self.subTest(set_name):
                self.assertEqual(sorted(p.name for f in folds.values() for p in f), sorted(p.name for p in pictures))
                docs = {name: {realset.document_of(set_name, p.name) for p in f} for name, f in folds.items()}
                self.assertFalse(docs["A"] & docs["B"])
                self.assertTrue(folds["A"] and folds["B"])
                self.assertEqual([p.name for p in folds["A"]],
                                 [p.name for p in realset.fold(list(reversed(pictures)), "A")])
        uob = [realset.Picture("UOB", "maybridge-0001-%d" % i, None, None) for i in range(6)]
        self.assertEqual(len(realset.fold(uob, "A")), 3)


def realbench_dir():
    """The real sets: TALVO_REALBENCH_DIR, else ../shared/realbench from the project root."""
    return os.environ.get("TALVO_REALBENCH_DIR") or os.path.normpath(os.path.join(SOURCE, "..", "shared",
                                                                                   "realbench"))


def read_floor():
    with open(FLOOR_FILE, encoding="utf-8") as handle:
        values = [line.split("#")[0].strip() for line in handle]
    return {key: float(value) for key, value in (line.split() for line in values if line)}


class RealBenchFloor(unittest.TestCase):
    """The installed program on a fixed sample of each fold of every real set, beside its floor."""

    def test_exact_share_on_the_fixed_sample_stays_above_the_floor(self):
        folder = realbench_dir()
        missing = [s for s in SETS if not os.path.isdir(os.path.join(folder, s, "images"))]
        if missing:
            message = "the real sets are missing: no %s under %s (set TALVO_REALBENCH_DIR)" % (
                ", ".join(missing), folder)
            if os.environ.get("TALVO_REALBENCH_REQUIRED") == "1":
                self.fail(message)
            self.skipTest(message)
        floor = read_floor()
        # TALVO_REALBENCH_PROGRAM scores another program tree's talvo-batch.
        root, program = install_tree("realbench")
        program = os.environ.get("TALVO_REALBENCH_PROGRAM") or program
        # Each fold of documents has its own floor: fold B, never studied,
        # tells whether what was made on fold A holds.
        for fold in realset.FOLDS:
            with self.subTest(fold=fold):
                out = os.path.join(root, "out-" + fold)
                command = [PYTHON, os.path.join(TOOLS, "score"), "--out", out, "--program", program,
                           "--home", os.path.join(root, "home"), "--fold", fold,
                           "--sample", str(int(floor["sample"])), "--seed", str(int(floor["seed"])),
                           "-j", os.environ.get("TALVO_REALBENCH_JOBS", "2")]
                for name in SETS:
                    command += ["--real", os.path.join(folder, name)]
                result = run(command)
                self.assertEqual(result.returncode, 0, result.stderr)
                print(result.stdout)
                found = summaries(result.stdout)
                self.assertEqual(found["all"]["pictures"], len(SETS) * int(floor["sample"]))
                crashed = [r["set"] + "/" + r["picture"] for r in real_rows(out)
                           if not r["status"].isdigit() or int(r["status"]) not in score.DOCUMENTED_STATUSES]
                self.assertEqual(found["all"]["crashes"], 0, "crashed: %s (see %s/<set>/<picture>/stderr.txt)" % (
                    crashed, out))
                self.assertGreaterEqual(found["all"]["share"], floor["exact_percent_" + fold],
                                        "see %s/real.tsv" % out)


if __name__ == "__main__":
    unittest.main()
