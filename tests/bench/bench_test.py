#!/usr/bin/python3
"""Tests of the recognition bench: the committed smoke set, its generator,
the scorer and stage-dump. Run by CTest with TALVO_SOURCE_DIR,
TALVO_BINARY_DIR and TALVO_CMAKE_COMMAND set."""

import csv
import filecmp
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.environ.get("TALVO_SOURCE_DIR", os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..")))
BINARY = os.environ.get("TALVO_BINARY_DIR", "")
CMAKE = os.environ.get("TALVO_CMAKE_COMMAND", "cmake")
TOOLS = os.path.join(SOURCE, "tools", "bench")
SMOKE = os.path.join(SOURCE, "tests", "data", "bench", "smoke")
PYTHON = "/usr/bin/python3"

sys.dont_write_bytecode = True
sys.path.insert(0, TOOLS)

from benchlib import calibration, components, groups, molecules, render, score, sets, stages  # noqa: E402
from rdkit import Chem  # noqa: E402

SUMMARY = re.compile(r"^bench (\S+): (\d+) images, exact (\d+) \(([\d.]+)%\), stereo-blind or better (\d+) "
                     r"\(([\d.]+)%\), truth with extra records (\d+), no structure (\d+), crashes (\d+), "
                     r"median ([\d.]+) s, max ([\d.]+) MiB$")


def scratch(name):
    root = os.path.join(BINARY or tempfile.gettempdir(), "tests", "bench", name)
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(root)
    return root


def run(command, **kwargs):
    return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, universal_newlines=True, **kwargs)


def smoke_images():
    with open(os.path.join(SMOKE, "images.txt"), encoding="utf-8") as handle:
        return [line.strip() for line in handle if line.strip()]


def truth_of(image):
    with open(os.path.join(SMOKE, os.path.splitext(image)[0] + ".json"), encoding="utf-8") as handle:
        return json.load(handle)


def summary_of(output):
    lines = [line for line in output.splitlines() if line.startswith("bench ")]
    match = SUMMARY.match(lines[-1]) if lines else None
    if not match:
        raise AssertionError("no summary line in:\n" + output)
    keys = ("set", "images", "exact", "exact_share", "blind", "blind_share", "extra", "none", "crashes", "median",
            "peak")
    values = dict(zip(keys, match.groups()))
    for key in ("images", "exact", "blind", "extra", "none", "crashes"):
        values[key] = int(values[key])
    for key in ("exact_share", "blind_share"):
        values[key] = float(values[key])
    return values


def report_rows(out):
    with open(os.path.join(out, "report.tsv"), encoding="utf-8") as handle:
        lines = handle.read().splitlines()
    return lines[0].split("\t"), [line.split("\t") for line in lines[1:]]


def overlap(a, b):
    return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]


def install_tree(name):
    """The program tree from cmake --install, as users get it."""
    root = scratch(name)
    tree = os.path.join(root, "tree")
    result = run([CMAKE, "--install", BINARY, "--prefix", tree])
    if result.returncode != 0:
        raise AssertionError("cmake --install failed:\n" + result.stdout + result.stderr)
    program = os.path.join(tree, "bin", "talvo-batch")
    if not os.path.exists(program):
        raise AssertionError("no talvo-batch in the installed tree")
    return root, program


class SetSelection(unittest.TestCase):
    """Manifest filters and keys that choose a set's molecules."""

    def test_simple_filter(self):
        cases = [
            ("Oc1ccccc1", True, "phenol"),
            ("c1ccccc1C", False, "no heteroatom"),
            ("CCO", False, "three heavy atoms"),
            ("C" * 24 + "O", True, "25 heavy atoms"),
            ("C" * 25 + "O", False, "26 heavy atoms"),
            ("C[N+](C)(C)Cc1ccccc1", False, "charged"),
            ("Ic1ccccc1O", False, "iodine"),
            ("Brc1ccc(Cl)cc1F", True, "halogens"),
            ("CS(=O)(=O)c1ccccc1", True, "sulphur"),
        ]
        for smiles, want, name in cases:
            mol = Chem.MolFromSmiles(smiles)
            self.assertEqual(molecules.passes("simple", mol), want, name)
        whole = Chem.MolFromSmiles("Oc1ccccc1.Cl")
        self.assertFalse(molecules.passes("simple", molecules.largest_fragment(whole), whole))

    def test_sources_choose_files_of_the_split_and_stereo_can_go(self):
        manifest = {"name": "t", "filter": "stereo", "limit": 3, "sources": {"check": ["bzr.sdf"]},
                    "drop_stereo": True, "styles": []}
        entries = sets.entries_of(manifest, "check")
        self.assertEqual(len(entries), 3)
        for name, mol in entries:
            self.assertTrue(name.startswith("bzr-"), name)
            self.assertNotIn("@", Chem.MolToSmiles(mol), name)
        manifest["sources"] = {"check": ["pubchem.200.sdf"]}
        with self.assertRaises(molecules.SetError):
            sets.entries_of(manifest, "check")

    def test_molecules_of_one_name_from_two_sources_keep_apart(self):
        manifest = {"name": "t", "sources": {"check": ["bzr.sdf", "bzr.smi"]}, "styles": []}
        names = [name for name, _ in sets.entries_of(manifest, "check")]
        self.assertEqual(len(names), len(set(names)))
        self.assertIn("bzr-Clorazepate", names)
        self.assertIn("bzr-Clorazepate_2", names)

    def test_filters_of_the_group_sets(self):
        cases = [
            ("O=[N+]([O-])c1ccccc1", "charged", True, "nitro"),
            ("O=C([O-])Cc1ccccc1", "charged", True, "carboxylate"),
            ("C[N+](C)(C)Cc1ccccc1", "charged", True, "quaternary ammonium"),
            ("C[n+]1ccccc1", "charged", False, "pyridinium is no group of the set"),
            ("Oc1ccccc1", "charged", False, "neutral"),
            ("C#Cc1ccccc1", "triple", True, "alkyne"),
            ("N#Cc1ccccc1", "triple", True, "nitrile"),
            ("[C-]#[O+]", "triple", False, "charged"),
            ("C=Cc1ccccc1", "triple", False, "no triple bond"),
            ("C1CC2CCC1C2", "bridged", True, "norbornane"),
            ("C1CN2CCC1CC2", "bridged", True, "quinuclidine"),
            ("C1CC2CC3CC1CC(C2)C3", "bridged", True, "adamantane"),
            ("c1ccc2ccccc2c1", "bridged", False, "fused"),
            ("C1CCC2(C1)CCCC2", "bridged", False, "spiro"),
            ("C1CC2CCC1C2[Si](C)(C)C", "bridged", False, "silicon"),
        ]
        for smiles, name, want, case in cases:
            self.assertEqual(molecules.passes(name, Chem.MolFromSmiles(smiles)), want, case)

    def test_charged_groups_go_on_a_free_aromatic_ch_in_turn(self):
        bases = [("a", Chem.MolFromSmiles("Clc1cccc(OC)c1")), ("b", Chem.MolFromSmiles("CC(=O)Nc1ccccc1")),
                 ("c", Chem.MolFromSmiles("CCCC")), ("d", Chem.MolFromSmiles("Fc1cccnc1"))]
        made = groups.derive_charged(bases, 10, lambda mol: False)
        self.assertEqual([name for name, _ in made], ["a-nitro", "b-carboxylate", "d-ammonium"])
        for (name, mol), (_, base) in zip(made, [bases[0], bases[1], bases[3]]):
            self.assertTrue(molecules.passes("charged", mol), name)
            self.assertTrue(mol.HasSubstructMatch(base), name)
            self.assertEqual(mol.GetNumHeavyAtoms() - base.GetNumHeavyAtoms(), {"nitro": 3, "carboxylate": 3,
                                                                                 "ammonium": 5}[name[2:]], name)
        # Both ring neighbours of the site carry a hydrogen: never beside Cl or OMe.
        site = made[0][1].GetSubstructMatch(Chem.MolFromSmarts("c[N+](=O)[O-]"))[0]
        neighbours = [n for n in made[0][1].GetAtomWithIdx(site).GetNeighbors() if n.GetIsAromatic()]
        self.assertTrue(all(n.GetTotalNumHs() == 1 for n in neighbours))
        again = groups.derive_charged(bases, 10, lambda mol: False)
        self.assertEqual([Chem.MolToSmiles(m) for _, m in made], [Chem.MolToSmiles(m) for _, m in again])

    def test_inline_label_reads_from_its_left_neighbour_and_lies_between_its_bonds(self):
        cases = [("FC(F)(Oc1ccccc1)c1ccc(Cl)cc1", "CF2O", {"CF<sub>2</sub>O", "OCF<sub>2</sub>"}),
                 ("CC(=O)Nc1ccc(Br)cc1", "NHCO", {"NHCO", "CONH"}),
                 ("c1ccccc1CCc1ccncc1", "CH2CH2", {"CH<sub>2</sub>CH<sub>2</sub>"})]
        style = render.style_of({"name": "t", "degrade": ["bilevel"]})
        for smiles, kind, labels in cases:
            [(_, mol)] = groups.choose_inline([("m", Chem.MolFromSmiles(smiles))], 1)
            chain = groups.inline_chain(mol)
            self.assertEqual(chain["name"], kind)
            drawn, abbreviations = render.prepare(mol, style)
            svg, _, coordinates = render.draw(drawn, style)
            [record] = abbreviations
            self.assertIn(record["label"], labels, kind)
            self.assertTrue(render.inline_fits(mol, style), kind)
            atom = drawn.GetAtomWithIdx(record["atom"])
            left, right = sorted(atom.GetNeighbors(), key=lambda n: coordinates[n.GetIdx()][0])
            # The label names first the chain atom bonded to the left neighbour.
            first = chain["ends"][chain["neighbours"].index(left.GetIntProp(render.SOURCE_ATOM))]
            symbol = mol.GetAtomWithIdx(first).GetSymbol()
            self.assertTrue(record["label"].startswith(symbol), (kind, record["label"], symbol))
            # Both bonds are level and show beside the text.
            x, y = coordinates[record["atom"]]
            self.assertAlmostEqual(coordinates[left.GetIdx()][1], y, delta=0.5)
            self.assertAlmostEqual(coordinates[right.GetIdx()][1], y, delta=0.5)
            text = [svgpaths_box for svgpaths_box in glyph_boxes(svg, record["atom"])]
            self.assertLess(coordinates[left.GetIdx()][0], min(b[0] for b in text) - 0.7 * 60, kind)
            self.assertGreater(coordinates[right.GetIdx()][0], max(b[2] for b in text) + 0.7 * 60, kind)
        # A molecule without any of the chains is passed over.
        self.assertEqual(groups.choose_inline([("m", Chem.MolFromSmiles("c1ccccc1C(=O)O"))], 1), [])

    def test_named_files_are_drawn_only_when_named_and_the_splits_stay_apart(self):
        self.assertNotIn("Data/Pains/test_data/wehi_mols.csv", sets.split_sources("check"))
        self.assertIn("Data/Pains/test_data/wehi_mols.csv", sets.split_sources("check", named=True))
        manifest = {"name": "t", "filter": "triple", "count": 400, "max_atoms": 40,
                    "sources": {"check": ["wehi_mols.csv"]}, "styles": []}
        drawn = {molecules.canonical(m, stereo=False) for _, m in sets.entries_of(manifest, "check")}
        self.assertEqual(len(drawn), 400)
        tune = molecules.split_smiles(sets.split_sources("tune", named=True))
        self.assertFalse(drawn & tune)
        self.assertFalse(drawn & molecules.held_out_smiles())
        # The wehi molecules that pubchem.200.sdf also holds count as tune ones.
        check = sets.check_smiles()
        for _, mol in molecules.read_source("Projects/DbCLI/testData/pubchem.200.sdf"):
            self.assertNotIn(molecules.canonical(mol, stereo=False), check)
        manifest["sources"] = {"tune": ["SubstructureFilter_HitTriaging_wPubChemExamples.csv", "zim.100.txt"]}
        names = [name for name, _ in sets.entries_of(manifest, "tune")]
        self.assertTrue(names and all(n.startswith(("SubstructureFilter", "zim")) for n in names), names[:3])


def glyph_boxes(svg, atom):
    from benchlib import svgpaths
    return [svgpaths.bounds(svgpaths.parse_path(d)) for a, d in svgpaths.glyph_paths(svgpaths.read(svg)) if a == atom]


class DrawnStereo(unittest.TestCase):
    """The truth carries the E/Z a drawing shows on a double bond the source leaves open."""

    @staticmethod
    def drawing(mol, **style):
        style = render.style_of(dict(style, name="t"))
        drawn, _ = render.prepare(mol, style)
        _, _, coordinates = render.draw(drawn, style)
        return drawn, coordinates, style

    def shown(self, source, drawn_as=None, **style):
        """SMILES of the truth for source drawn as drawn_as (source itself when not given)."""
        mol = Chem.MolFromSmiles(source)
        drawn, coordinates, style = self.drawing(Chem.MolFromSmiles(drawn_as) if drawn_as else mol, **style)
        return Chem.MolToSmiles(render.drawn_double_bond_stereo(mol, drawn, coordinates, style))

    def test_open_double_bonds_take_the_drawn_geometry(self):
        trans = Chem.CanonSmiles("c1ccccc1/C=C/c1ccccc1")
        cis = Chem.CanonSmiles("c1ccccc1/C=C\\c1ccccc1")
        cases = [
            # source, drawn from, style, truth
            ("c1ccccc1C=Cc1ccccc1", None, {}, trans),
            ("c1ccccc1C=Cc1ccccc1", "c1ccccc1/C=C\\c1ccccc1", {}, cis),
            ("c1ccccc1C=Cc1ccccc1", "c1ccccc1/C=C\\c1ccccc1", {"degrade": ["skew", "bilevel"]}, cis),
            ("c1ccccc1C=Cc1ccccc1", "c1ccccc1/C=C\\c1ccccc1", {"abbreviations": True}, cis),
            ("CC(=O)OC=Cc1ccccc1C(F)(F)F", "CC(=O)O/C=C\\c1ccccc1C(F)(F)F", {"abbreviations": True},
             Chem.CanonSmiles("CC(=O)O/C=C\\c1ccccc1C(F)(F)F")),
            ("CC=NO", None, {}, Chem.CanonSmiles("C/C=N/O")),
            # Explicit stereo is kept, chiral centres without a wedge stay open.
            ("c1ccccc1/C=C\\c1ccccc1", None, {}, cis),
            ("CC(F)C=CC", None, {}, Chem.CanonSmiles("CC(F)/C=C/C")),
            ("C[C@H](F)C=CC", None, {}, Chem.CanonSmiles("C[C@H](F)/C=C/C")),
            # No E/Z: small ring, alike neighbours, the wavy style's crossed bond.
            ("CC1=CCCCC1", None, {}, "CC1=CCCCC1"),
            ("CC=C(C)C", None, {}, "CC=C(C)C"),
            ("C=CC", None, {}, "C=CC"),
            ("c1ccccc1C=Cc1ccccc1", None, {"wavy": True}, Chem.CanonSmiles("c1ccccc1C=Cc1ccccc1")),
        ]
        for source, drawn_as, style, want in cases:
            with self.subTest(source=source, drawn_as=drawn_as, style=style):
                self.assertEqual(self.shown(source, drawn_as, **style), want)
        large = self.shown("C1CCCCCCC=CCC1")
        self.assertIn("/", large)

    def test_sources_without_perceived_stereo_get_the_drawn_geometry(self):
        # Sets take their molecules as largest fragments, and drop_stereo sets
        # strip them: RDKit has not perceived their stereo yet.
        stripped = Chem.MolFromSmiles("COc1ccc2c(c1)/C(=C/c1cnc[nH]1)C(=O)N2")
        Chem.RemoveStereochemistry(stripped)
        fragment = molecules.largest_fragment(Chem.MolFromSmiles("OC(=O)/C=C/C(=O)O.[Na+]"))
        for mol in (stripped, fragment):
            drawn, coordinates, style = self.drawing(mol)
            shown = Chem.MolToSmiles(render.drawn_double_bond_stereo(mol, drawn, coordinates, style))
            self.assertEqual(shown, Chem.MolToSmiles(Chem.MolFromSmiles(shown)))
            self.assertEqual(shown.count("/") + shown.count("\\"), 2, shown)

    def test_crossed_double_bond_stays_open(self):
        mol = Chem.MolFromSmiles("c1ccccc1C=Cc1ccccc1")
        mol.GetBondWithIdx(6).SetStereo(Chem.BondStereo.STEREOANY)
        drawn, coordinates, style = self.drawing(mol)
        shown = render.drawn_double_bond_stereo(mol, drawn, coordinates, style)
        self.assertEqual(shown.GetBondWithIdx(6).GetStereo(), Chem.BondStereo.STEREOANY)
        self.assertNotIn("/", Chem.MolToSmiles(shown))

    def test_truth_agrees_with_a_molfile_of_the_drawing(self):
        # A reader writes the drawn coordinates without stereo flags; RDKit
        # perceives E/Z from them. The truth must be what it reads.
        root = scratch("drawn-stereo")
        for smiles in ("c1ccccc1C=Cc1ccccc1", "OC(=O)C=CC(=O)O", "CC=CC=CC(=O)NC=CBr", "C1CCCCCCC=CCC1"):
            mol = Chem.MolFromSmiles(smiles)
            record = render.make_image(root, "t", "t", mol, render.style_of({"name": "t"}), root)
            self.assertEqual(record["smiles_flat"], Chem.MolToSmiles(mol, isomericSmiles=False))
            drawn = Chem.RWMol()
            for atom in record["atoms"]:
                drawn.AddAtom(Chem.Atom(mol.GetAtomWithIdx(atom["i"]).GetAtomicNum()))
            for bond in record["bonds"]:
                order = Chem.BondType.DOUBLE if bond["order"] == 2 else Chem.BondType.SINGLE
                drawn.AddBond(bond["a"], bond["b"], order)
            conformer = Chem.Conformer(drawn.GetNumAtoms())
            for atom in record["atoms"]:
                conformer.SetAtomPosition(atom["i"], (atom["x"], -atom["y"], 0.0))
            drawn.AddConformer(conformer)
            lines = Chem.MolToMolBlock(drawn).split("\n")
            atoms, bonds = int(lines[3][0:3]), int(lines[3][3:6])
            for k in range(4 + atoms, 4 + atoms + bonds):
                lines[k] = lines[k][:9] + "  0" + lines[k][12:]
            block = "\n".join(lines)
            read = Chem.MolFromMolBlock(block)
            with self.subTest(smiles=smiles):
                self.assertEqual(Chem.MolToSmiles(read), record["smiles"])


class SmokeTruth(unittest.TestCase):
    """The committed smoke set agrees with its images."""

    def test_set_holds_ten_molecules_in_three_styles_with_stereo(self):
        images = smoke_images()
        self.assertEqual(len(images), 30)
        truths = [truth_of(i) for i in images]
        self.assertEqual(len({t["source"] for t in truths}), 10)
        self.assertEqual({t["style"] for t in truths}, {"bw", "colour", "scan"})
        self.assertIn("Nc1ccc(Cl)cc1", {t["smiles"] for t in truths})
        self.assertTrue(any("@" in t["smiles"] for t in truths))
        kinds = {b["stereo"] for t in truths for b in t["bonds"]}
        self.assertTrue({"wedge", "hash"} <= kinds, kinds)

    def test_smiles_parse_and_flat_smiles_is_the_molecule_without_stereo(self):
        for image in smoke_images():
            truth = truth_of(image)
            with self.subTest(image=image):
                mol = Chem.MolFromSmiles(truth["smiles"])
                flat = Chem.MolFromSmiles(truth["smiles_flat"])
                self.assertIsNotNone(mol)
                self.assertIsNotNone(flat)
                Chem.RemoveStereochemistry(mol)
                self.assertEqual(Chem.MolToSmiles(mol, isomericSmiles=False), truth["smiles_flat"])
                self.assertNotIn("@", truth["smiles_flat"])

    def test_every_label_has_one_box_per_character_on_ink(self):
        for image in smoke_images():
            truth = truth_of(image)
            ink = render.ink_mask(os.path.join(SMOKE, image))
            height, width = ink.shape
            self.assertEqual((truth["width"], truth["height"]), (width, height))
            labelled = [a for a in truth["atoms"] if a["label"]]
            self.assertTrue(labelled, image)
            for atom in labelled:
                with self.subTest(image=image, atom=atom["i"]):
                    self.assertEqual(len(atom["chars"]), len(atom["label"]))
                    self.assertEqual("".join(c["c"] for c in atom["chars"]), atom["label"])
                    for char in atom["chars"]:
                        x0, y0, x1, y1 = char["box"]
                        self.assertTrue(0 <= x0 <= x1 < width and 0 <= y0 <= y1 < height, char)
                        self.assertTrue(ink[y0:y1 + 1, x0:x1 + 1].any(), "no ink under %s" % char)

    def test_bonds_join_drawn_atoms_and_have_segments(self):
        for image in smoke_images():
            truth = truth_of(image)
            atoms = len(truth["atoms"])
            for bond in truth["bonds"]:
                with self.subTest(image=image, bond=bond["i"]):
                    self.assertTrue(0 <= bond["a"] < atoms and 0 <= bond["b"] < atoms)
                    self.assertIn(bond["order"], (1, 2, 3, 4))
                    self.assertIn(bond["stereo"], ("none", "wedge", "hash", "wavy"))
                    self.assertTrue(bond["segments"])

    def test_components_add_up_to_the_ink_and_clean_images_have_no_noise(self):
        for image in smoke_images():
            truth = truth_of(image)
            rows = components.read_tsv(os.path.join(SMOKE, os.path.splitext(image)[0] + ".cc.tsv"))
            ink = render.ink_mask(os.path.join(SMOKE, image))
            with self.subTest(image=image):
                self.assertEqual(sum(r["pixels"] for r in rows), int(ink.sum()))
                self.assertTrue({r["class"] for r in rows} <= {"char", "bond", "hash", "mixed", "noise"})
                for row in rows:
                    x0, y0, x1, y1 = row["box"]
                    self.assertTrue(ink[y0:y1 + 1, x0:x1 + 1].sum() >= row["pixels"])
                if truth["style"] in ("bw", "colour"):
                    self.assertNotIn("noise", {r["class"] for r in rows})
                    self.assertIn("char", {r["class"] for r in rows})

    def test_char_components_name_a_character_of_the_truth(self):
        for image in smoke_images():
            if truth_of(image)["style"] != "bw":
                continue
            truth = truth_of(image)
            chars = {"a%d:%s" % (a["i"], c["c"]) for a in truth["atoms"] for c in a["chars"]}
            rows = components.read_tsv(os.path.join(SMOKE, os.path.splitext(image)[0] + ".cc.tsv"))
            for row in rows:
                if row["class"] == "char":
                    self.assertIn(row["reference"], chars, image)


def check_makers(test, name, makers):
    """Makes one drawing with each (maker, embedded font or None) twice and
    checks the same bytes, the truth and the PDF's text."""
    root = scratch(name)
    manifest = os.path.join(root, "makers.json")
    with open(manifest, "w", encoding="utf-8") as handle:
        json.dump({"name": "makers", "molecules": [{"id": "aminobenzamide", "smiles": "NC(=O)c1ccc(Cl)cc1N"}],
                   "styles": [{"name": m, "vector": True, "maker": m, "degrade": ["bilevel"]} for m, _ in makers]},
                  handle)
    outs = [os.path.join(root, "out%d" % i) for i in (1, 2)]
    for out in outs:
        result = run([PYTHON, os.path.join(TOOLS, "make-set"), manifest, "--out", out, "--quiet"])
        test.assertEqual(result.returncode, 0, result.stderr)
    compared = filecmp.dircmp(*outs)
    test.assertEqual(len(compared.common_files), 1 + 4 * len(makers))
    _, mismatch, errors = filecmp.cmpfiles(*outs, compared.common_files, shallow=False)
    test.assertEqual(mismatch + errors, [])
    for maker, font in makers:
        with test.subTest(maker=maker):
            pdf = os.path.join(outs[0], "aminobenzamide-%s.pdf" % maker)
            fonts = run(["pdffonts", pdf])
            text = re.sub(r"\s", "", run(["pdftotext", pdf, "-"]).stdout)
            with open(os.path.join(outs[0], "aminobenzamide-%s.json" % maker), encoding="utf-8") as handle:
                record = json.load(handle)
            test.assertEqual(record["smiles"], "NC(=O)c1ccc(Cl)cc1N")
            if font is None:
                test.assertEqual(text, "")
                test.assertNotIn("TrueType", fonts.stdout)
            else:
                test.assertIn(font, fonts.stdout)
                for label in ("Cl", "NH", "O"):
                    test.assertIn(label, text)


class Generator(unittest.TestCase):
    """make-set and make-page give the same bytes every run."""

    def test_make_set_smoke_reproduces_the_committed_set(self):
        out = os.path.join(scratch("make-set"), "smoke")
        result = run([PYTHON, os.path.join(TOOLS, "make-set"), "smoke", "--out", out, "--quiet"])
        self.assertEqual(result.returncode, 0, result.stderr)
        compared = filecmp.dircmp(out, SMOKE)
        self.assertEqual(compared.left_only + compared.right_only, [])
        _, mismatch, errors = filecmp.cmpfiles(out, SMOKE, compared.common_files, shallow=False)
        self.assertEqual(mismatch + errors, [])

    def test_other_makers_write_their_own_pdfs_the_same_bytes_twice(self):
        # Outlined makers write no text at all; Open Babel's PDF holds its
        # labels as text in an embedded bold TrueType subset.
        check_makers(self, "makers",
                     (("rdkit-outlines", None), ("cairo-outlines", None), ("obabel", "DejaVuSans-Bold")))

    def test_scanner_steps_give_the_same_bytes_twice_and_move_the_truth_with_the_ink(self):
        # Each picture draws its turn, blur, JPEG quality ... from its name;
        # the truth's letters are turned and scaled with the picture.
        root = scratch("scanner")
        manifest = os.path.join(root, "scanner.json")
        with open(manifest, "w", encoding="utf-8") as handle:
            json.dump({"name": "scanner", "strict": True,
                       "molecules": [{"id": "chloroaniline", "smiles": "Nc1ccc(Cl)cc1"}],
                       "styles": [{"name": "turned", "scanner": ["turn", "halve", "blur", "salt-pepper", "jpeg"]},
                                  {"name": "lit", "scanner": ["thicken", "grey-paper", "uneven-light"]},
                                  {"name": "obabel", "scanner": ["thin", "turn"], "vector": True,
                                   "maker": "obabel", "crossed": False}]}, handle)
        outs = []
        for attempt in ("a", "b"):
            out = os.path.join(root, attempt)
            result = run([PYTHON, os.path.join(TOOLS, "make-set"), manifest, "--out", out, "--quiet"])
            self.assertEqual(result.returncode, 0, result.stderr)
            outs.append(out)
        self.assertEqual(sorted(os.listdir(outs[0])), sorted(os.listdir(outs[1])))
        for name in os.listdir(outs[0]):
            with open(os.path.join(outs[0], name), "rb") as a, open(os.path.join(outs[1], name), "rb") as b:
                self.assertEqual(a.read(), b.read(), name)
        with open(os.path.join(outs[0], "chloroaniline-turned.json"), encoding="utf-8") as handle:
            record = json.load(handle)
        self.assertEqual(record["image"], "chloroaniline-turned.jpg")
        self.assertEqual(record["dpi"], 150)
        self.assertTrue(0.3 <= abs(record["scanner"]["turn"]) <= 2.0)
        self.assertIn(record["scanner"]["jpeg"], (30, 45, 60, 75, 90))
        for style in ("turned", "lit"):
            with open(os.path.join(outs[0], "chloroaniline-%s.json" % style), encoding="utf-8") as handle:
                record = json.load(handle)
            ink = render.ink_mask(os.path.join(outs[0], record["image"]))
            self.assertEqual(ink.shape, (record["height"], record["width"]))
            for atom in record["atoms"]:
                for char in atom["chars"]:
                    x0, y0, x1, y1 = char["box"]
                    self.assertTrue(ink[y0:y1 + 1, x0:x1 + 1].any(), "%s %s" % (style, char))

    def test_a_maker_needs_a_vector_style(self):
        with self.assertRaises(molecules.SetError):
            render.style_of({"name": "x", "maker": "obabel"})
        with self.assertRaises(molecules.SetError):
            render.style_of({"name": "x", "vector": True, "maker": "nobody"})

    def test_make_set_refuses_a_held_out_molecule(self):
        root = scratch("held-out")
        manifest = os.path.join(root, "held.json")
        with open(manifest, "w", encoding="utf-8") as handle:
            json.dump({"name": "held", "molecules": [{"id": "chloroaniline", "smiles": "Nc1ccc(Cl)cc1"},
                                                     {"id": "x", "smiles": "Cn1c(=O)c2c(ncn2C)n(C)c1=O"}],
                       "styles": [{"name": "bw", "degrade": ["bilevel"]}]}, handle)
        result = run([PYTHON, os.path.join(TOOLS, "make-set"), manifest, "--out", os.path.join(root, "out")])
        self.assertEqual(result.returncode, 2)
        self.assertIn("held-out", result.stderr)
        self.assertFalse(os.path.exists(os.path.join(root, "out")))

    def test_a_tune_set_refuses_a_molecule_of_the_check_split(self):
        # Listed by hand, with its stereo inverted or as a salt: still a check
        # molecule, and a tune set must not draw it. As a check set it is drawn.
        root = scratch("tune-check")
        cases = [("stereo-1-inverted", "C[C@@H](O)c1ccc(Br)cc1F"),
                 ("delorazepam-salt", "O=C1CN=C(c2ccccc2Cl)c2cc(Cl)ccc2N1.Cl")]
        for name, smiles in cases:
            manifest = os.path.join(root, name + ".json")
            with open(manifest, "w", encoding="utf-8") as handle:
                json.dump({"name": name, "molecules": [{"id": "ethanol", "smiles": "CCO"}, {"id": name, "smiles": smiles}],
                           "styles": [{"name": "bw", "degrade": ["bilevel"]}]}, handle)
            out = os.path.join(root, name)
            result = run([PYTHON, os.path.join(TOOLS, "make-set"), manifest, "--split", "tune", "--out", out])
            self.assertEqual(result.returncode, 2, name)
            self.assertIn("of the check split", result.stderr, name)
            self.assertFalse(os.path.exists(out), name)
        result = run([PYTHON, os.path.join(TOOLS, "make-set"), manifest, "--out", out, "--quiet"])
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_make_page_is_deterministic_and_its_boxes_lie_on_ink(self):
        root = scratch("make-page")
        pages = []
        for copy in ("a", "b"):
            path = os.path.join(root, copy, "page.png")
            os.makedirs(os.path.dirname(path))
            result = run([PYTHON, os.path.join(TOOLS, "make-page"), SMOKE, "--out", path, "--seed", "7",
                          "--drawings", "2", "--table", "yes"])
            self.assertEqual(result.returncode, 0, result.stderr)
            pages.append(path)
        self.assertTrue(filecmp.cmp(pages[0], pages[1], shallow=False))
        self.assertTrue(filecmp.cmp(pages[0][:-4] + ".json", pages[1][:-4] + ".json", shallow=False))
        with open(pages[0][:-4] + ".json", encoding="utf-8") as handle:
            truth = json.load(handle)
        ink = render.ink_mask(pages[0])
        self.assertEqual(ink.shape, (3508, 2480))
        self.assertEqual(len(truth["drawings"]), 2)
        self.assertIsNotNone(truth["table"])
        self.assertEqual({l["role"] for l in truth["lines"]}, {"body", "caption", "table"})
        for line in truth["lines"]:
            for word in line["words"]:
                for char in word["chars"]:
                    x0, y0, x1, y1 = char["box"]
                    self.assertTrue(ink[y0:y1 + 1, x0:x1 + 1].any(), char)
        for drawing in truth["drawings"]:
            box, caption = drawing["box"], drawing["caption"]["box"]
            self.assertGreaterEqual(caption[1], box[3] + 60)  # a quarter inch below, less the ascent
            self.assertTrue(ink[box[1]:box[3] + 1, box[0]:box[2] + 1].any())


    def test_make_vector_page_sets_text_around_drawings_of_journal_size(self):
        root = scratch("make-vector-page")
        zones = set()
        for paper, size in (("a4", (595.276, 841.89)), ("letter", (612.0, 792.0)), ("landscape", (841.89, 595.276))):
            with self.subTest(paper=paper):
                pages = []
                for copy in ("a", "b"):
                    path = os.path.join(root, copy, paper + ".pdf")
                    os.makedirs(os.path.dirname(path), exist_ok=True)
                    result = run([PYTHON, os.path.join(TOOLS, "make-vector-page"), SMOKE, "--out", path, "--seed", "3",
                                  "--paper", paper, "--drawings", "4"])
                    self.assertEqual(result.returncode, 0, result.stderr)
                    pages.append(path)
                self.assertTrue(filecmp.cmp(pages[0], pages[1], shallow=False))
                self.assertTrue(filecmp.cmp(pages[0][:-4] + ".json", pages[1][:-4] + ".json", shallow=False))
                info = run(["pdfinfo", pages[0]]).stdout
                self.assertIn("Page size:       %g x %g pts" % size, info)
                with open(pages[0][:-4] + ".json", encoding="utf-8") as handle:
                    truth = json.load(handle)
                # The body text and captions are text in a font, not outlines.
                fonts = run(["pdffonts", pages[0]]).stdout
                self.assertIn("LiberationSerif", fonts)
                text = run(["pdftotext", pages[0], "-"]).stdout
                body = [l for l in truth["lines"] if l["role"] == "body"]
                self.assertGreater(len(body), 40)
                for line in body[:5] + body[-5:]:
                    self.assertIn(line["text"].split()[0], text)
                drawings = truth["drawings"]
                self.assertEqual(len(drawings), 4)
                self.assertEqual(len({d["pdf"] for d in drawings}), 4)
                for number, drawing in enumerate(drawings, 1):
                    x0, y0, x1, y1 = drawing["box"]
                    zones.add(drawing["zone"])
                    self.assertTrue(0 < x0 < x1 < size[0] and 0 < y0 < y1 < size[1], drawing)
                    self.assertTrue(5.0 <= drawing["label_pt"] <= 9.0, drawing)
                    self.assertEqual(drawing["drawer"], "ours")
                    self.assertIn("Figure %d." % number, drawing["caption"]["text"])
                    self.assertGreaterEqual(drawing["caption"]["box"][1], y1)
                    for line in body:
                        self.assertFalse(overlap(line["box"], drawing["box"]), (line, drawing))
                    for other in drawings[number:]:
                        self.assertFalse(overlap(other["box"], drawing["box"]))
        # Corners and the lowest band are among the places taken.
        self.assertTrue(zones & {"top-left", "top-right", "bottom-left", "bottom-right"}, zones)
        self.assertTrue(zones & {"bottom", "bottom-left", "bottom-right"}, zones)

class OfficeMaker(unittest.TestCase):
    """The office program's drawings: one run of it per set, the same bytes
    every run (its own test, since an office start takes long on a loaded
    machine)."""

    def test_office_pdfs_hold_their_labels_in_liberation_sans(self):
        check_makers(self, "office-maker", (("office", "LiberationSans"),))


class BondStages(unittest.TestCase):
    """The composed-bond comparison of score --stages on hand-made dumps."""

    # A hash from atom 0 (narrow) to atom 1 (wide), 40 px long, strokes
    # from x 104 to 136; a wavy bond from atom 1 to atom 2.
    TRUTH = {"bond_px": 40,
             "atoms": [{"x": 100, "y": 100}, {"x": 140, "y": 100}, {"x": 180, "y": 100}],
             "bonds": [{"a": 0, "b": 1, "stereo": "hash",
                        "segments": [[104 + 8 * i, 100 - i, 104 + 8 * i, 100 + i] for i in range(5)]},
                       {"a": 1, "b": 2, "stereo": "wavy",
                        "segments": [[140 + 8 * i, 100 + 3 * (i % 2), 148 + 8 * i, 100 + 3 * (1 - i % 2)]
                                     for i in range(5)]}]}

    @staticmethod
    def bond(style, axis):
        return {"style": style, "axis": axis, "pieces": [{"id": 0}]}

    def test_hashes_and_waves_count_only_one_bond_with_the_wide_end_right(self):
        wave = self.bond(4, [141, 100, 179, 101])
        cases = [
            ("wedge widening to the last piece", [self.bond(7, [104, 100, 136, 100])], [wave], 1, 1),
            ("wedge widening to the first piece", [self.bond(8, [136, 100, 104, 100])], [wave], 1, 1),
            ("wide end on the narrow atom", [self.bond(8, [104, 100, 136, 100])], [wave], 0, 1),
            ("hashed bond without direction", [self.bond(2, [104, 100, 136, 100])], [wave], 0, 1),
            ("two bonds over one hash", [self.bond(7, [104, 100, 136, 100]), self.bond(7, [105, 100, 135, 100])],
             [wave], 0, 1),
            ("axis short of the drawn end", [self.bond(7, [104, 100, 120, 100])], [wave], 0, 1),
            ("wave rejected", [self.bond(7, [104, 100, 136, 100])], [{"style": 2, "axis": [0, 0, 0, 0],
                                                                      "pieces": []}], 1, 0),
        ]
        for name, dashed, wavy, hashes, waves in cases:
            with self.subTest(name):
                totals = stages.new_totals()
                page = {"dashed_bonds": dashed, "wavy_bonds": wavy,
                        "seconds": [{"state": 4, "seconds": 0.5}, {"state": 5, "seconds": 0.25}]}
                stages.score_bonds(self.TRUTH, page, totals)
                self.assertEqual((totals["hashes"], totals["hashes_found"]), (1, hashes))
                self.assertEqual((totals["wavy"], totals["wavy_found"]), (1, waves))
                self.assertEqual((totals["dashed_seconds"], totals["wavy_seconds"]), ([0.5], [0.25]))

    def test_wave_marks_outside_accepted_wavy_bonds_are_counted(self):
        pieces = [{"ends": [141, 100, 149, 103]}]
        for name, ends, stray in (("piece of an accepted bond", [141, 100, 149, 103], 0),
                                  ("vector of no bond", [10, 10, 20, 20], 1)):
            with self.subTest(name):
                totals = stages.new_totals()
                page = {"wavy_bonds": [{"style": 4, "axis": [141, 100, 179, 101], "pieces": pieces}],
                        "components": [{"vectors": [{"kind": 32, "ends": ends}, {"kind": 1, "ends": [0, 0, 5, 5]}]}]}
                stages.score_bonds(self.TRUTH, page, totals)
                self.assertEqual(totals["stray_wave_marks"], stray)

    def test_images_without_a_hash_should_give_no_dashed_bond(self):
        truth = {"bond_px": 40, "atoms": self.TRUTH["atoms"], "bonds": []}
        for dashed, empty in (([], 1), ([self.bond(1, [0, 0, 10, 0])], 0)):
            with self.subTest(dashed=len(dashed)):
                totals = stages.new_totals()
                stages.score_bonds(truth, {"dashed_bonds": dashed}, totals)
                self.assertEqual((totals["no_hash_images"], totals["no_hash_empty"]), (1, empty))
        self.assertIn("hashed wedges found 0/0", stages.format_totals("x", stages.new_totals(), 0))


class Scorer(unittest.TestCase):
    """score against runners with a known answer."""

    def test_oracle_is_exact_and_dropped_stereo_only_stereo_blind(self):
        root = scratch("oracle")
        for runner, exact_all in (("oracle", True), ("drop-stereo", False)):
            with self.subTest(runner=runner):
                out = os.path.join(root, runner)
                result = run([PYTHON, os.path.join(TOOLS, "score"), SMOKE, "--out", out, "--runner", runner,
                              "--name", "smoke"])
                self.assertEqual(result.returncode, 0, result.stderr)
                summary = summary_of(result.stdout)
                self.assertEqual(summary["images"], 30)
                self.assertEqual(summary["blind_share"], 100.0)
                self.assertEqual(summary["exact_share"] == 100.0, exact_all)
                self.assertEqual((summary["none"], summary["crashes"]), (0, 0))
                header, rows = report_rows(out)
                self.assertEqual(header, ["image", "records", "verdict", "seconds", "peak_kib", "status", "program",
                                          "cpu_seconds"])
                self.assertEqual(len(rows), 30)
                self.assertEqual({r[6] for r in rows}, {"talvo-batch"})

    def test_parallel_runs_keep_the_order_and_count_every_style(self):
        root = scratch("by-style")
        outs = {}
        for jobs in ("1", "3"):
            outs[jobs] = os.path.join(root, "j" + jobs)
            result = run([PYTHON, os.path.join(TOOLS, "score"), SMOKE, "--out", outs[jobs], "--runner", "oracle",
                          "--name", "smoke", "-j", jobs, "--by-style"])
            self.assertEqual(result.returncode, 0, result.stderr)
            lines = [line for line in result.stdout.splitlines() if line.startswith("style smoke ")]
            styles = {}
            for name in os.listdir(SMOKE):
                if name.endswith(".json"):
                    with open(os.path.join(SMOKE, name), encoding="utf-8") as handle:
                        style = json.load(handle).get("style", "")
                    styles[style] = styles.get(style, 0) + 1
            self.assertEqual(len(lines), len(styles), result.stdout)
            for line in lines:
                style = line.split()[2].rstrip(":")
                self.assertIn("%d images, exact %d (100.0%%)" % (styles[style], styles[style]), line)
        self.assertEqual([r[0] for r in report_rows(outs["1"])[1]], [r[0] for r in report_rows(outs["3"])[1]])

    def program(self, root, name, body):
        path = os.path.join(root, name + ".sh")
        with open(path, "w", encoding="utf-8") as handle:
            # Called as: program -x yes -d <out> <image>
            handle.write("#!/bin/sh\n" + body + "\n")
        os.chmod(path, 0o755)
        return path

    def test_a_run_that_writes_nothing_after_an_oracle_run_is_not_exact(self):
        root = scratch("stale")
        out = os.path.join(root, "out")
        oracle = run([PYTHON, os.path.join(TOOLS, "score"), SMOKE, "--out", out, "--runner", "oracle", "--limit", "3"])
        self.assertEqual(oracle.returncode, 0, oracle.stderr)
        self.assertEqual(summary_of(oracle.stdout)["exact"], 3)
        silent = self.program(root, "silent", "exit 0")
        result = run([PYTHON, os.path.join(TOOLS, "score"), SMOKE, "--out", out, "--program", silent, "--limit", "3"])
        self.assertEqual(result.returncode, 0, result.stderr)
        summary = summary_of(result.stdout)
        self.assertEqual((summary["exact"], summary["blind"], summary["none"]), (0, 0, 3))
        _, rows = report_rows(out)
        self.assertEqual([r[1:3] for r in rows], [["0", "none"]] * 3)

    def test_records_beyond_the_truth_are_extra_not_exact(self):
        root = scratch("decoys")
        image = smoke_images()[0]
        truth = truth_of(image)
        sdf = os.path.join(root, "records.sdf")
        cases = [
            ("truth alone", [truth["smiles"]], "exact"),
            ("truth and two decoys", ["CCO", truth["smiles"], "c1ccncc1"], "extra"),
            ("truth twice", [truth["smiles"], truth["smiles"]], "extra"),
            ("decoys only", ["CCO", "c1ccncc1"], "wrong"),
        ]
        for name, smiles, verdict in cases:
            with self.subTest(case=name):
                writer = Chem.SDWriter(sdf)
                for text in smiles:
                    writer.write(Chem.MolFromSmiles(text))
                writer.close()
                self.assertEqual(score.judge(score.read_records(sdf), truth), verdict)
        # The same through the program runner: a decoy file is not exact.
        body = ('cp %s "$4/$(basename "${5%%.*}").sdf"' % sdf)
        writer = Chem.SDWriter(sdf)
        for text in ["CCO", truth["smiles"], "c1ccncc1"]:
            writer.write(Chem.MolFromSmiles(text))
        writer.close()
        out = os.path.join(root, "out")
        result = run([PYTHON, os.path.join(TOOLS, "score"), SMOKE, "--out", out,
                      "--program", self.program(root, "decoys", body), "--limit", "1"])
        self.assertEqual(result.returncode, 0, result.stderr)
        summary = summary_of(result.stdout)
        self.assertEqual((summary["exact"], summary["blind"], summary["extra"]), (0, 0, 1))

    def test_pdf_switch_runs_the_pdf_of_each_vector_image(self):
        root = scratch("pdf")
        pdfs = [os.path.splitext(i)[0] + ".pdf" for i in smoke_images()]
        pdfs = [p for p in pdfs if os.path.exists(os.path.join(SMOKE, p))]
        self.assertEqual(len(pdfs), 10)
        # The oracle judges each PDF by its image's truth.
        out = os.path.join(root, "oracle")
        result = run([PYTHON, os.path.join(TOOLS, "score"), SMOKE, "--out", out, "--runner", "oracle", "--pdf"])
        self.assertEqual(result.returncode, 0, result.stderr)
        summary = summary_of(result.stdout)
        self.assertEqual((summary["images"], summary["exact"]), (10, 10))
        _, rows = report_rows(out)
        self.assertEqual([r[0] for r in rows], pdfs)
        # The program is given the PDF and its SDfile is read under the image's name.
        called = os.path.join(root, "called.txt")
        truths = os.path.join(root, "truths")
        os.makedirs(truths)
        for pdf in pdfs:
            score.write_truth_sdf(os.path.join(SMOKE, os.path.splitext(pdf)[0] + ".json"),
                                  os.path.join(truths, os.path.splitext(pdf)[0] + ".sdf"), False)
        body = 'echo "$5" >> %s; cp %s/"$(basename "${5%%.*}")".sdf "$4"/' % (called, truths)
        out = os.path.join(root, "program")
        result = run([PYTHON, os.path.join(TOOLS, "score"), SMOKE, "--out", out, "--pdf", "--limit", "3",
                      "--program", self.program(root, "copies", body)])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(summary_of(result.stdout)["exact"], 3)
        with open(called, encoding="utf-8") as handle:
            given = handle.read().split()
        self.assertEqual(len(given), 3)
        for path in given:
            self.assertTrue(path.endswith(".pdf") and os.path.exists(path), path)
        # Without the switch the images are scored.
        images = score.list_images(SMOKE)
        self.assertEqual(len(images), 30)
        self.assertFalse(any(i.endswith(".pdf") for i in images))

    def test_stereo_blind_drops_stereo_but_keeps_isotopes(self):
        truth = {"smiles": "[13CH3][C@H](N)O", "smiles_flat": "[CH3]C(N)O"}
        cases = [
            ("the truth", "[13CH3][C@H](N)O", "exact"),
            ("other centre", "[13CH3][C@@H](N)O", "stereo-blind"),
            ("no stereo", "[13CH3]C(N)O", "stereo-blind"),
            ("no isotope", "C[C@H](N)O", "wrong"),
            ("no isotope, no stereo", "CC(N)O", "wrong"),
        ]
        for name, smiles, verdict in cases:
            with self.subTest(case=name):
                self.assertEqual(score.judge([Chem.MolFromSmiles(smiles)], truth), verdict)

    def test_peer_runs_on_the_same_images_and_is_compared(self):
        root = scratch("peer")
        # The real peer on two images, beside the oracle.
        out = os.path.join(root, "osra")
        result = run([PYTHON, os.path.join(TOOLS, "score"), SMOKE, "--out", out, "--runner", "oracle", "--peer", "osra",
                      "--limit", "2"], timeout=600)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(summary_of(result.stdout)["exact"], 2)
        lines = result.stdout.splitlines()
        peer_line = [line for line in lines if line.startswith("bench smoke/osra: 2 images, exact ")]
        self.assertEqual(len(peer_line), 1, result.stdout)
        side = [line for line in lines if line.startswith("side by side smoke: exact talvo-batch 2, osra ")]
        self.assertEqual(len(side), 1, result.stdout)
        self.assertRegex(side[0], r"difference [+-]\d+; median s [\d.]+ / [\d.]+, ratio [\d.]+; max MiB .*;"
                                  r" median processor s [\d.]+ / [\d.]+, ratio ([\d.]+|-)$")
        _, rows = report_rows(out)
        ours = [r for r in rows if r[6] == "talvo-batch"]
        theirs = [r for r in rows if r[6] == "osra"]
        self.assertEqual([r[0] for r in ours], [r[0] for r in theirs])
        self.assertEqual(len(ours), 2)
        for row in theirs:
            self.assertIn(row[2], ("exact", "stereo-blind", "extra", "wrong", "none"))
            # Processor seconds: user and system time, on every core.
            self.assertGreater(float(row[7]), 0.0)
            self.assertTrue(os.path.isdir(os.path.join(out, "osra", os.path.splitext(row[0])[0])))
        # A peer's failure status is an error, a signal a crash.
        cases = [("unreadable", "exit 252", "error"), ("signal", "kill -SEGV $$", "crash")]
        for name, body, verdict in cases:
            with self.subTest(case=name):
                out = os.path.join(root, name)
                result = run([PYTHON, os.path.join(TOOLS, "score"), SMOKE, "--out", out, "--runner", "oracle",
                              "--peer", "osra", "--peer-program", self.program(root, name, body), "--limit", "1"])
                self.assertEqual(result.returncode, 0, result.stderr)
                _, rows = report_rows(out)
                self.assertEqual([(r[2], r[6]) for r in rows], [("exact", "talvo-batch"), (verdict, "osra")])

    def test_pages_count_drawings_read_and_records_from_text(self):
        root = scratch("pages")
        page = os.path.join(root, "page.png")
        made = run([PYTHON, os.path.join(TOOLS, "make-page"), SMOKE, "--out", page, "--seed", "4", "--drawings", "2",
                    "--table", "yes"])
        self.assertEqual(made.returncode, 0, made.stderr)
        with open(os.path.join(root, "page.json"), encoding="utf-8") as handle:
            drawings = json.load(handle)["drawings"]
        first, second = drawings[0]["smiles"], drawings[1]["smiles"]
        flat = Chem.MolFromSmiles(first)
        Chem.RemoveStereochemistry(flat)
        sdf = os.path.join(root, "records.sdf")
        # records, (exact, stereo-blind or better, records that are no drawing)
        cases = [
            ("both drawings", [first, second], (2, 2, 0)),
            ("one drawing and a word read as a molecule", [second, "CCO"], (1, 1, 1)),
            ("one drawing twice", [first, first], (1, 1, 1)),
            ("nothing", [], (0, 0, 0)),
            ("the first without its stereo", [Chem.MolToSmiles(flat), second],
             (1 if Chem.MolToSmiles(flat) != first else 2, 2, 0)),
        ]
        for name, smiles, expected in cases:
            with self.subTest(case=name):
                writer = Chem.SDWriter(sdf)
                for text in smiles:
                    writer.write(Chem.MolFromSmiles(text))
                writer.close()
                self.assertEqual(score.judge_page(score.read_records(sdf), drawings), expected)
        # The same through the program runner: the summary counts drawings
        # and pages without a record from text; pages.tsv has the row.
        writer = Chem.SDWriter(sdf)
        for text in [second, "CCO"]:
            writer.write(Chem.MolFromSmiles(text))
        writer.close()
        program = self.program(root, "page", 'cp %s "$4/$(basename "${5%%.*}").sdf"' % sdf)
        out = os.path.join(root, "out")
        result = run([PYTHON, os.path.join(TOOLS, "score"), "--pages", page, "--out", out, "--program", program])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertRegex(result.stdout, r"bench pages pages: 1 pages, 2 drawings, exact 1 \(50\.0%\), stereo-blind or"
                                         r" better 1 \(50\.0%\), pages without a structure from text 0 \(0\.0%\),"
                                         r" crashes 0, median [\d.]+ s")
        with open(os.path.join(out, "pages.tsv"), encoding="utf-8") as handle:
            rows = [line.rstrip("\n").split("\t") for line in handle]
        self.assertEqual(rows[0][:7], ["page", "drawings", "exact", "blind", "phantom", "records", "verdict"])
        self.assertEqual(rows[1][:7], ["page.png", "2", "1", "1", "1", "2", "read"])
        # A program that fails is not read, whatever it left.
        failing = self.program(root, "failing", "kill -SEGV $$")
        result = run([PYTHON, os.path.join(TOOLS, "score"), "--pages", page, "--out", out, "--program", failing])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("crashes 1", result.stdout)

    def test_vector_pages_count_each_drawer_beside_the_peer(self):
        root = scratch("vector-pages")
        # A second drawer: smoke drawings whose truth names Open Babel.
        other = os.path.join(root, "obabel")
        os.makedirs(other)
        for name in ("chloroaniline-bw", "bromonitrophenol-bw"):
            shutil.copy(os.path.join(SMOKE, name + ".pdf"), other)
            with open(os.path.join(SMOKE, name + ".json"), encoding="utf-8") as handle:
                truth = json.load(handle)
            with open(os.path.join(other, name + ".json"), "w", encoding="utf-8") as handle:
                json.dump(dict(truth, maker="obabel"), handle)
        page = os.path.join(root, "page.pdf")
        made = run([PYTHON, os.path.join(TOOLS, "make-vector-page"), SMOKE, other, "--out", page, "--seed", "1",
                    "--drawings", "2"])
        self.assertEqual(made.returncode, 0, made.stderr)
        with open(os.path.join(root, "page.json"), encoding="utf-8") as handle:
            truth = json.load(handle)
        ours, theirs = truth["drawings"]
        self.assertEqual((ours["drawer"], theirs["drawer"]), ("ours", "obabel"))

        def sdf(name, records):
            """records: (SMILES, box in points or None)."""
            path = os.path.join(root, name + ".sdf")
            writer = Chem.SDWriter(path)
            for smiles, box in records:
                mol = Chem.MolFromSmiles(smiles)
                if box and name == "program":
                    for key, value in (("PAGE.WIDTH", 612 * 2), ("PAGE.HEIGHT", 792 * 2), ("X", box[0] * 2),
                                       ("Y", box[1] * 2), ("WIDTH", (box[2] - box[0]) * 2),
                                       ("HEIGHT", (box[3] - box[1]) * 2)):
                        mol.SetProp(key, str(int(value)))
                elif box:
                    mol.SetProp("Surrounding_box", "%dx%d-%dx%d" % tuple(int(v * 300 / 72) for v in box))
                writer.write(mol)
            writer.close()
            return path

        # The program reads the first drawing, the second wrong and a
        # caption; the peer reads both and a word far from them.
        middle = [(theirs["box"][0] + theirs["box"][2]) / 2] * 2 + [(theirs["box"][1] + theirs["box"][3]) / 2] * 2
        middle = [middle[0] - 1, middle[2] - 1, middle[1] + 1, middle[3] + 1]
        caption = ours["caption"]["box"]
        program = self.program(root, "program", 'test "$6" = --indicate-coordinates=yes || exit 3\n'
                               'cp %s "$4/page.sdf"' % sdf("program", [(ours["smiles"], ours["box"]),
                                                                     ("c1ccccc1", middle), ("CCO", caption)]))
        peer = self.program(root, "peer", 'case "$6" in *.png) ;; *) exit 3;; esac\ntest "$5" = -c || exit 3\n'
                            'cp %s "$4"' % sdf("peer", [(theirs["smiles"], theirs["box"]),
                                                       (ours["smiles"], ours["box"]), ("CCN", [1, 1, 30, 20])]))
        out = os.path.join(root, "out")
        result = run([PYTHON, os.path.join(TOOLS, "score"), "--pages", page, "--out", out, "--program", program,
                      "--peer", "osra", "--peer-program", peer])
        self.assertEqual(result.returncode, 0, result.stderr)
        lines = result.stdout.splitlines()
        self.assertIn("page page.pdf: 2 drawings; talvo-batch found 1, exact 1, extra 2 (1 on drawings);"
                      " osra found 2, exact 2, extra 1", lines)
        self.assertIn("drawer obabel: 1 drawings; talvo-batch found 0 (0.0%), exact 0 (0.0%), wrong records 1;"
                      " osra found 1 (100.0%), exact 1 (100.0%), wrong records 0", lines)
        self.assertIn("drawer ours: 1 drawings; talvo-batch found 1 (100.0%), exact 1 (100.0%), wrong records 0;"
                      " osra found 1 (100.0%), exact 1 (100.0%), wrong records 0", lines)
        # The peer read the page rasterised at 300 dpi.
        info = run(["identify", "-format", "%w %h", os.path.join(out, "osra", "pictures", "page.png")])
        for pixels, points in zip(info.stdout.split(), (truth["width"], truth["height"])):
            self.assertAlmostEqual(int(pixels), points * 300 / 72, delta=1)
        with open(os.path.join(out, "drawings.tsv"), encoding="utf-8") as handle:
            rows = [line.rstrip("\n").split("\t") for line in handle]
        self.assertEqual(rows[0], ["page", "drawing", "drawer", "set", "pdf", "label_pt", "zone", "verdict", "wrong",
                                   "program"])
        self.assertEqual([(r[2], r[7], r[8], r[9]) for r in rows[1:]],
                         [("ours", "exact", "0", "talvo-batch"), ("obabel", "missed", "1", "talvo-batch"),
                          ("ours", "exact", "0", "osra"), ("obabel", "exact", "0", "osra")])

    def test_verdicts_of_failing_programs(self):
        root = scratch("verdicts")
        # Each fake program stands for one way a run can end.
        cases = [
            ("signal", "kill -SEGV $$", "crash"),
            ("sanitizer", "exit 1", "crash"),
            ("documented-error", "exit 65", "error"),
            ("no-sdfile", "exit 0", "none"),
            ("empty-sdfile", 'touch "$4/$(basename "${5%.*}").sdf"', "none"),
            ("wrong-molecule", 'printf "\\n  RDKit\\n\\n  1  0  0  0  0  0  0  0  0  0999 V2000\\n'
                               '    0.0000    0.0000    0.0000 Xe  0  0\\nM  END\\n\\$\\$\\$\\$\\n" '
                               '> "$4/$(basename "${5%.*}").sdf"', "wrong"),
            ("hangs", "sleep 30", "timeout"),
        ]
        for name, body, verdict in cases:
            with self.subTest(case=name):
                program = os.path.join(root, name + ".sh")
                with open(program, "w", encoding="utf-8") as handle:
                    # Called as: program -x yes -d <out> <image>
                    handle.write("#!/bin/sh\n" + body + "\n")
                os.chmod(program, 0o755)
                out = os.path.join(root, name)
                result = run([PYTHON, os.path.join(TOOLS, "score"), SMOKE, "--out", out, "--program", program,
                              "--limit", "2", "--timeout", "3"])
                self.assertEqual(result.returncode, 0, result.stderr)
                _, rows = report_rows(out)
                self.assertEqual(len(rows), 2)
                self.assertEqual({r[2] for r in rows}, {verdict})
                summary = summary_of(result.stdout)
                self.assertEqual(summary["crashes"], 2 if verdict in ("crash", "timeout") else 0)
                self.assertEqual(summary["none"], 2 if verdict == "none" else 0)


def stage_dump_program():
    program = os.path.join(BINARY, "bin", "stage-dump")
    if not os.path.exists(program):
        raise AssertionError("no stage-dump at " + program)
    return program


class Components(unittest.TestCase):
    """The page's connected components against other counts of the same ink."""

    def test_log_counts_match_imagemagick_on_the_bilevel_smoke_images(self):
        root, program = install_tree("components-log")
        images = sorted(f for f in os.listdir(SMOKE) if f.endswith("-bw.png"))
        self.assertEqual(len(images), 10)
        for image in images:
            with self.subTest(image=image):
                work = os.path.join(root, os.path.splitext(image)[0])
                os.makedirs(os.path.join(work, "home"))
                shutil.copy(os.path.join(SMOKE, image), work)
                env = dict(os.environ, HOME=os.path.join(work, "home"))
                result = run([program, "--log", image], cwd=work, env=env, timeout=600)
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                logs = [os.path.join(d, f) for d, _, files in os.walk(work) for f in files if f.endswith(".log")]
                self.assertEqual(len(logs), 1, logs)
                with open(logs[0], encoding="utf-8", errors="replace") as handle:
                    trace = handle.read()
                # The picture is the image of page 1; the page itself holds no raster.
                start = trace.find("Image 1 of Page 1 : Starting to process")
                self.assertGreaterEqual(start, 0, trace)
                counts = re.findall(r"# Connected components : (\d+)", trace[start:])
                listing = run(["convert", os.path.join(SMOKE, image), "-define", "connected-components:verbose=true",
                               "-connected-components", "8", "null:"]).stdout
                expected = sum(1 for line in listing.splitlines() if line.rstrip().endswith("gray(0)"))
                self.assertEqual([int(c) for c in counts], [expected])
                # The classification's group counts: each component in one group at most.
                groups = re.findall(r"# (Characters|Small dashes|Large dashes|Lines|Graphics|Small graphics|"
                                    r"Special graphics|Tables|Separator lines|Noise objects) : (\d+)", trace[start:])
                self.assertEqual(len(groups), 10, trace)
                self.assertLessEqual(sum(int(n) for _, n in groups), expected)

    def test_stage_dump_components_of_a_page_match_a_flood_fill(self):
        import numpy as np
        from PIL import Image
        from scipy import ndimage
        root = scratch("components-page")
        page = os.path.join(root, "page.png")
        result = run([PYTHON, os.path.join(TOOLS, "make-page"), SMOKE, "--out", page, "--seed", "3",
                      "--drawings", "2", "--table", "yes"])
        self.assertEqual(result.returncode, 0, result.stderr)
        # Bilevel, so that the program's ink and the flood fill's are the same pixels.
        ink = render.ink_mask(page)
        bilevel = os.path.join(root, "page-bw.png")
        Image.fromarray(np.where(ink, 0, 255).astype(np.uint8)).save(bilevel)
        labels, count = ndimage.label(ink, structure=components.EIGHT)
        expected = []
        for index, found in enumerate(ndimage.find_objects(labels), 1):
            ys, xs = found
            pixels = int((labels[found] == index).sum())
            expected.append((xs.start, ys.start, xs.stop - 1, ys.stop - 1, pixels))
        dump = os.path.join(root, "d.json")
        env = dict(os.environ, HOME=os.path.join(root, "home"))
        os.makedirs(env["HOME"])
        result = run([stage_dump_program(), "--until", "2", "--json", dump, bilevel], env=env, timeout=900)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        with open(dump, encoding="utf-8") as handle:
            data = json.load(handle)
        image = [p for p in data["pages"] if p["kind"] == "image"][0]
        found = [tuple(c["box"]) + (c["surface"],) for c in image["components"]]
        self.assertEqual(image["component_count"], count)
        self.assertEqual(sorted(found), sorted(expected))
        self.assertEqual(sorted(c["index"] for c in image["components"]), list(range(count)))
        self.assertTrue(all(c["group"] == 0 and c["contours"] >= 1 for c in image["components"]))
        seconds = {t["state"]: t["seconds"] for t in image["seconds"]}
        print("state 1 of the A4 page: %.2f s, %d components" % (seconds.get(1, -1.0), count))


class RealProgram(unittest.TestCase):
    """The smoke set through today's talvo-batch and stage-dump."""

    def test_score_with_talvo_batch_runs_every_image_without_a_crash(self):
        root, program = install_tree("smoke")
        out = os.path.join(root, "out")
        # Under ASan a run takes seconds, so CI scores a spread of twelve
        # images covering every style; TALVO_BENCH_SMOKE_LIMIT=0 scores all.
        limit = os.environ.get("TALVO_BENCH_SMOKE_LIMIT", "12")
        result = run([PYTHON, os.path.join(TOOLS, "score"), SMOKE, "--out", out, "--program", program,
                      "--home", os.path.join(root, "home"), "--name", "smoke", "--limit", limit], timeout=1200)
        self.assertEqual(result.returncode, 0, result.stderr)
        summary = summary_of(result.stdout)
        _, rows = report_rows(out)
        expected = int(limit) or 30
        self.assertEqual(summary["images"], expected)
        self.assertEqual(len(rows), expected)
        crashed = [r for r in rows if r[2] in ("crash", "timeout")]
        self.assertEqual(crashed, [], "see %s/<image>/stderr.txt" % out)
        self.assertEqual(summary["crashes"], 0)
        # Exact reads measured at the last landing; a change that loses one fails.
        floor = {"12": 12, "0": 30}.get(limit)
        if floor is not None:
            self.assertGreaterEqual(summary["exact"], floor, "see %s/report.tsv" % out)
        for row in rows:
            self.assertEqual(len(row), 8)
            self.assertIn(row[2], ("exact", "stereo-blind", "extra", "wrong", "none", "error"))
            float(row[3])
            int(row[4])
            self.assertGreater(float(row[7]), 0.0)

    def test_thick_lines_at_600_dpi_and_serif_labels_at_300_dpi(self):
        # A ring bond into a carbonyl junction stayed a solid wedge beside the
        # drawn hash; a serif C of Cl read as "<" lost the atom.
        root, program = install_tree("drawn-cases")
        manifest = os.path.join(root, "cases.json")
        with open(manifest, "w", encoding="utf-8") as handle:
            json.dump({"name": "cases", "strict": True,
                       "molecules": [{"id": "benzylhydantoin", "smiles": "O=C1NC(=O)[C@H](Cc2ccccc2)N1"},
                                     {"id": "dichloroethylbenzene", "smiles": "C[C@H](Cl)c1ccc(Cl)cc1"}],
                       "styles": [{"name": "dejavu600", "dpi": 600, "bond_inch": 0.25, "font": "dejavu-sans",
                                   "line_width": 1.5, "degrade": ["bilevel"]},
                                  {"name": "serif300", "dpi": 300, "bond_inch": 0.17, "font": "liberation-serif",
                                   "degrade": ["bilevel"]}]}, handle)
        drawings = os.path.join(root, "set")
        result = run([PYTHON, os.path.join(TOOLS, "make-set"), manifest, "--out", drawings, "--quiet"])
        self.assertEqual(result.returncode, 0, result.stderr)
        out = os.path.join(root, "out")
        result = run([PYTHON, os.path.join(TOOLS, "score"), drawings, "--out", out, "--program", program,
                      "--home", os.path.join(root, "home")], timeout=600)
        self.assertEqual(result.returncode, 0, result.stderr)
        _, rows = report_rows(out)
        self.assertEqual(len(rows), 4)
        for row in rows:
            self.assertEqual(row[2], "exact", "see %s/%s/stderr.txt" % (out, os.path.splitext(row[0])[0]))

    def test_scans_turned_speckled_halved_and_unevenly_lit_read(self):
        # Turned, blurred JPEG scans joined letters to their bonds through
        # the blur.
        root, program = install_tree("scans")
        manifest = os.path.join(root, "scans.json")
        with open(manifest, "w", encoding="utf-8") as handle:
            json.dump({"name": "scans", "strict": True, "drop_stereo": True,
                       "molecules": [{"id": "ester", "smiles": "COC(=O)c1ccc(NC2=NC(=C3C=CC=CC3=O)NC(C)=C2)cc1"},
                                     {"id": "pyrazolone", "smiles": "CC1=NN(c2nc3ccccc3s2)C(=O)C1=C(C)NCc1ccco1"}],
                       "styles": [{"name": "scan", "bond_inch": 0.1333, "scanner": ["turn", "blur", "jpeg"]},
                                  {"name": "specks", "bond_inch": 0.1333, "scanner": ["turn", "salt-pepper"]},
                                  {"name": "halved", "bond_inch": 0.1333, "scanner": ["halve"]},
                                  {"name": "unevenlight", "bond_inch": 0.1333, "scanner": ["uneven-light"]}]},
                      handle)
        drawings = os.path.join(root, "set")
        result = run([PYTHON, os.path.join(TOOLS, "make-set"), manifest, "--out", drawings, "--quiet"])
        self.assertEqual(result.returncode, 0, result.stderr)
        out = os.path.join(root, "out")
        result = run([PYTHON, os.path.join(TOOLS, "score"), drawings, "--out", out, "--program", program,
                      "--home", os.path.join(root, "home")], timeout=900)
        self.assertEqual(result.returncode, 0, result.stderr)
        _, rows = report_rows(out)
        self.assertEqual(len(rows), 8)
        for row in rows:
            self.assertEqual(row[2], "exact", "see %s/%s/stderr.txt" % (out, os.path.splitext(row[0])[0]))

    def test_one_drawing_reads_alike_at_every_size(self):
        # Pictures of one-pixel strokes lost labels and bonds; outlined
        # labels of a large vector drawing, rendered for the bitmap route,
        # were read as carbon chains, and those of a small one as bonds.
        root, program = install_tree("drawing-sizes")
        molecules = [{"id": "aspirin", "smiles": "CC(=O)Oc1ccccc1C(=O)O"},
                     {"id": "methylfurfural", "smiles": "Cc1ccc(C=O)o1"},
                     {"id": "nitroanisole", "smiles": "COc1ccc(cc1)N(=O)=O"}]
        pictures = [{"name": "bond20", "bond_inch": 0.0667, "line_width": 1},
                    {"name": "bond60", "bond_inch": 0.2, "line_width": 2},
                    {"name": "bond150", "bond_inch": 0.5, "line_width": 5}]
        outlined = [{"name": "outlines8pt", "bond_inch": 0.111, "line_width": 1.1},
                    {"name": "outlines22pt", "bond_inch": 0.3, "line_width": 3},
                    {"name": "outlines45pt", "bond_inch": 0.625, "line_width": 6.25}]
        for style in outlined:
            style.update({"vector": True, "maker": "rdkit-outlines"})
        for name, styles, pdf in (("pictures", pictures, False), ("vector", outlined, True)):
            manifest = os.path.join(root, name + ".json")
            with open(manifest, "w", encoding="utf-8") as handle:
                json.dump({"name": name, "strict": True, "molecules": molecules, "styles": styles}, handle)
            drawings = os.path.join(root, name)
            result = run([PYTHON, os.path.join(TOOLS, "make-set"), manifest, "--out", drawings, "--quiet"])
            self.assertEqual(result.returncode, 0, result.stderr)
            out = os.path.join(root, name + "-out")
            result = run([PYTHON, os.path.join(TOOLS, "score"), drawings, "--out", out, "--program", program,
                          "--home", os.path.join(root, "home")] + (["--pdf"] if pdf else []), timeout=900)
            self.assertEqual(result.returncode, 0, result.stderr)
            _, rows = report_rows(out)
            self.assertEqual(len(rows), 9)
            for row in rows:
                with self.subTest(drawing=row[0]):
                    self.assertEqual(row[2], "exact", "see %s/%s/stderr.txt" % (out, os.path.splitext(row[0])[0]))
        # An enlarged picture gives its size and the drawing's box in its own pixels.
        picture = os.path.join(root, "pictures", "aspirin-bond20.png")
        out = os.path.join(root, "coordinates")
        os.makedirs(out)
        result = run([program, picture, "--indicate-coordinates=yes", "-d", out], timeout=300,
                     env=dict(os.environ, HOME=os.path.join(root, "home")))
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(os.path.join(out, "aspirin-bond20.sdf"), encoding="utf-8") as handle:
            lines = handle.read().splitlines()
        fields = {lines[i].split("<")[1].rstrip(">"): int(lines[i + 1]) for i in range(len(lines) - 1)
                  if lines[i].startswith("> ") and lines[i].split("<")[1].rstrip(">") in
                  ("IMAGE.WIDTH", "IMAGE.HEIGHT", "X", "Y", "WIDTH", "HEIGHT")}
        with open(os.path.join(root, "pictures", "aspirin-bond20.json"), encoding="utf-8") as handle:
            truth = json.load(handle)
        self.assertEqual((fields["IMAGE.WIDTH"], fields["IMAGE.HEIGHT"]), (truth["width"], truth["height"]))
        self.assertLessEqual(fields["X"] + fields["WIDTH"], truth["width"] + 1)
        self.assertLessEqual(fields["Y"] + fields["HEIGHT"], truth["height"] + 1)
        self.assertGreater(fields["WIDTH"], truth["width"] // 2)

    def test_long_bonds_beside_labels_of_a_capped_font(self):
        # A drawing program draws its labels no larger than its largest font
        # while the bonds grow with the canvas: at 1500 px the double bonds'
        # inner lines, farther from their bonds than a label is tall, were
        # lost and the rings came out saturated.
        from rdkit.Chem.Draw import rdMolDraw2D
        root, program = install_tree("capped-labels")
        home = os.path.join(root, "home")
        os.makedirs(home)
        for name, smiles in (("methylfurfural", "Cc1ccc(C=O)o1"), ("diazepam", "CN1C(=O)CN=C(c2ccccc2)c2cc(Cl)ccc21"),
                             ("purine", "CC(C)C(=O)COc1nc(N)nc2[nH]cnc12")):
            for side, width in ((700, 2.5), (1500, 5)):
                with self.subTest(drawing=name, side=side):
                    drawer = rdMolDraw2D.MolDraw2DCairo(side, side)
                    drawer.drawOptions().bondLineWidth = width
                    drawer.DrawMolecule(Chem.MolFromSmiles(smiles))
                    drawer.FinishDrawing()
                    picture = os.path.join(root, "%s-%d.png" % (name, side))
                    with open(picture, "wb") as handle:
                        handle.write(drawer.GetDrawingText())
                    out = os.path.join(root, "%s-%d" % (name, side))
                    os.makedirs(out)
                    result = run([program, picture, "-d", out], timeout=300, env=dict(os.environ, HOME=home))
                    self.assertEqual(result.returncode, 0, result.stderr)
                    records = [m for m in Chem.SDMolSupplier(os.path.join(out, "%s-%d.sdf" % (name, side))) if m]
                    self.assertEqual(len(records), 1)
                    self.assertEqual(Chem.MolToSmiles(records[0]), Chem.MolToSmiles(Chem.MolFromSmiles(smiles)))

    def stage_dump(self):
        return stage_dump_program()

    def test_stage_dump_writes_the_image_page_of_the_picture_size(self):
        root = scratch("stage-dump")
        image = os.path.join(SMOKE, "chloroaniline-bw.png")
        size = run(["identify", "-format", "%w %h", image]).stdout.split()
        dump = os.path.join(root, "d.json")
        env = dict(os.environ, HOME=os.path.join(root, "home"))
        os.makedirs(env["HOME"])
        result = run([self.stage_dump(), "--until", "2", "--json", dump, image], env=env)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        with open(dump, encoding="utf-8") as handle:
            data = json.load(handle)
        self.assertEqual(data["until"], 2)
        images = [p for p in data["pages"] if p["kind"] == "image"]
        self.assertEqual(len(images), 1)
        self.assertEqual([images[0]["width"], images[0]["height"]], [int(v) for v in size])
        self.assertLessEqual(images[0]["state"], 2)
        self.assertEqual(sorted(images[0]["regions"]),
                         ["graphical", "noninterpretable", "text_blocks", "text_lines", "text_words"])
        for key in ("components", "page_strings", "special_graphics_strings", "seconds"):
            self.assertIsInstance(images[0][key], list)

    def test_blurred_150_dpi_scan_reads_its_letters(self):
        # The S labels of this blurred 150-dpi drawing lost their light ends
        # with the blur cleared around them and were read as "?".
        root = scratch("stage-dump-scan150")
        image = os.path.join(SOURCE, "tests", "data", "batch", "imageanalysis", "scan150s.jpg")
        dump = os.path.join(root, "d.json")
        env = dict(os.environ, HOME=os.path.join(root, "home"))
        os.makedirs(env["HOME"])
        result = run([self.stage_dump(), "--until", "13", "--json", dump, image], env=env)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        with open(dump, encoding="utf-8") as handle:
            page = [p for p in json.load(handle)["pages"] if p["kind"] == "image"][0]
        texts = sorted(s["text"] for s in page["page_strings"])
        self.assertEqual(texts, ["HN", "N", "N", "O", "O", "S", "S"])
        # Each S where it is drawn (boxes of the bench truth).
        for box in ([180, 65, 188, 78], [32, 87, 40, 100]):
            found = [s for s in page["page_strings"] if s["text"] == "S"
                     and abs(s["box"][0] - box[0]) <= 2 and abs(s["box"][1] - box[1]) <= 2]
            self.assertEqual(len(found), 1, box)

    def test_stage_dump_rejects_bad_arguments(self):
        root = scratch("stage-dump-args")
        image = os.path.join(SMOKE, "chloroaniline-bw.png")
        for args in (["--json", os.path.join(root, "d.json"), image],
                     ["--until", "0", "--json", os.path.join(root, "d.json"), image],
                     ["--until", "two", "--json", os.path.join(root, "d.json"), image],
                     ["--until", "2", image],
                     ["--until", "2", "--json", os.path.join(root, "d.json"), "--list", os.path.join(root, "l.txt")],
                     ["--until"]):
            with self.subTest(args=args):
                result = run([self.stage_dump()] + args)
                self.assertEqual(result.returncode, 64, result.stderr)
                self.assertIn("stage-dump:", result.stderr)

    def test_score_stages_reads_dumps_of_the_set_and_a_page(self):
        root = scratch("stages")
        page = os.path.join(root, "page.png")
        made = run([PYTHON, os.path.join(TOOLS, "make-page"), SMOKE, "--out", page, "--seed", "3"])
        self.assertEqual(made.returncode, 0, made.stderr)
        result = run([PYTHON, os.path.join(TOOLS, "score"), "--stages", SMOKE, "--out", os.path.join(root, "out"),
                      "--stage-dump", self.stage_dump(), "--until", "13", "--home", os.path.join(root, "home"),
                      "--limit", "3", "--pages", page], timeout=1200)
        self.assertEqual(result.returncode, 0, result.stderr)
        match = re.search(r"^stages smoke: components matched \d+/(\d+) .*, text lines found \d+/(\d+) .*"
                          r"dump failures 0$", result.stdout, re.M)
        self.assertIsNotNone(match, result.stdout)
        self.assertGreater(int(match.group(1)), 0)
        self.assertGreater(int(match.group(2)), 0)

    def test_vector_pdf_holds_its_labels_as_text(self):
        for name, labels in (("chloroaniline-bw.pdf", ["Cl", "NH2"]), ("bromonitrophenol-bw.pdf", ["Br", "OH"])):
            with self.subTest(pdf=name):
                result = run(["pdftotext", os.path.join(SMOKE, name), "-"])
                self.assertEqual(result.returncode, 0, result.stderr)
                text = re.sub(r"\s", "", result.stdout)
                for label in labels:
                    self.assertIn(label, text)


class VectorPage(unittest.TestCase):
    """Whole vector pages through the installed talvo-batch: three drawings,
    one each of ours (labels as text), Open Babel (text labels) and RDKit
    with outlined labels, among body text on a Letter page."""

    MAKERS = ("ours", "obabel", "rdkit-outlines")
    # One make-set run draws them all, the makers in turn.
    MOLECULES = [{"id": "nitroanisole", "smiles": "COc1ccc(cc1)[N+](=O)[O-]"},
                 {"id": "ethylphenylethanol", "smiles": "C[C@@H](O)c1ccc(CC)cc1"},
                 {"id": "cyclopropylfluorobenzamide", "smiles": "O=C(NC1CC1)c1ccc(F)cc1"},
                 {"id": "chlorophenylethanol", "smiles": "C[C@@H](O)c1ccc(Cl)cc1"},
                 {"id": "nitroanisole-b", "smiles": "COc1ccc(cc1)[N+](=O)[O-]"}]

    @classmethod
    def setUpClass(cls):
        cls.root, cls.program = install_tree("vector-page")
        manifest = os.path.join(cls.root, "drawings.json")
        with open(manifest, "w", encoding="utf-8") as handle:
            json.dump({"name": "drawings", "strict": True, "styles_in_turn": True, "molecules": cls.MOLECULES,
                       "styles": [{"name": m, "vector": True, "maker": m, "degrade": ["bilevel"]}
                                  for m in cls.MAKERS]}, handle)
        cls.drawings = os.path.join(cls.root, "drawings")
        cls.made = run([PYTHON, os.path.join(TOOLS, "make-set"), manifest, "--out", cls.drawings, "--quiet"])

    def read_page(self, name, seed, drawings, zones):
        """Makes the page of the seed with the drawings ((drawer, drawing
        name), placed in the zones) and returns the score's page lines."""
        self.assertEqual(self.made.returncode, 0, self.made.stderr)
        root = os.path.join(self.root, name)
        folders = []
        for maker, drawing in drawings:
            folders.append(os.path.join(root, maker))
            os.makedirs(folders[-1])
            for extension in (".pdf", ".json"):
                shutil.copy(os.path.join(self.drawings, drawing + extension), folders[-1])
        page = os.path.join(root, "page.pdf")
        result = run([PYTHON, os.path.join(TOOLS, "make-vector-page")] + folders +
                     ["--out", page, "--seed", str(seed), "--paper", "letter", "--drawings", "3"])
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(os.path.join(root, "page.json"), encoding="utf-8") as handle:
            truth = json.load(handle)
        self.assertEqual([d["drawer"] for d in truth["drawings"]], [maker for maker, _ in drawings])
        self.assertEqual([d["zone"] for d in truth["drawings"]], zones)
        for drawing in truth["drawings"]:
            self.assertTrue(5.0 <= drawing["label_pt"] <= 9.0)
        out = os.path.join(root, "out")
        result = run([PYTHON, os.path.join(TOOLS, "score"), "--pages", page, "--out", out, "--program", self.program,
                      "--home", os.path.join(root, "home")], timeout=600)
        self.assertEqual(result.returncode, 0, result.stderr)
        return [line for line in result.stdout.splitlines() if line.startswith("page ")], out

    def test_drawings_in_corners_and_the_lowest_band_read_exactly(self):
        # A charged drawing of ours, a wedged one of Open Babel.
        lines, out = self.read_page("corners", 1, [("ours", "nitroanisole-ours"),
                                                   ("rdkit-outlines", "cyclopropylfluorobenzamide-rdkit-outlines"),
                                                   ("obabel", "ethylphenylethanol-obabel")],
                                    ["top-left", "top-right", "bottom-left"])
        self.assertEqual(lines, ["page page.pdf: 3 drawings; talvo-batch found 3, exact 3, extra 0"],
                         "see %s/page/stderr.txt and drawings.tsv" % out)

    MISSES = [("ours", "chlorophenylethanol-ours"), ("obabel", "nitroanisole-b-obabel"),
              ("rdkit-outlines", "cyclopropylfluorobenzamide-rdkit-outlines")]

    def test_a_label_set_in_the_wrapped_text_stays_with_its_drawing(self):
        # The page's text layout puts the Cl of the drawing in the lower
        # right corner in the paragraph beside it.
        _, out = self.read_page("edge-label", 2, self.MISSES, ["bottom-right", "bottom", "top"])
        with open(os.path.join(out, "drawings.tsv"), encoding="utf-8") as handle:
            rows = [row for row in csv.DictReader(handle, delimiter="\t") if row["program"] == "talvo-batch"]
        self.assertEqual([(row["pdf"], row["verdict"]) for row in rows if row["drawer"] == "ours"],
                         [("chlorophenylethanol-ours.pdf", "exact")], "see %s/page/stderr.txt" % out)

    def test_an_outlined_label_just_above_its_caption(self):
        # The outlined O of a small label just above the caption stays in
        # the drawing's region.
        lines, out = self.read_page("misses", 2, self.MISSES, ["bottom-right", "bottom", "top"])
        self.assertEqual(lines, ["page page.pdf: 3 drawings; talvo-batch found 3, exact 3, extra 0"],
                         "see %s/page/stderr.txt and drawings.tsv" % out)

def parameter_values(text):
    """name -> value as the program reads the file: '#' lines skipped, the
    value up to a blank or '#'."""
    values = {}
    for line in text.splitlines():
        if line.startswith("#") or "=" not in line:
            continue
        name, _, rest = line.partition("=")
        values[name.strip()] = int(rest.split("#")[0].split()[0])
    return values


def group_counts(dump_path):
    with open(dump_path, encoding="utf-8") as handle:
        pages = [p for p in json.load(handle)["pages"] if p["kind"] == "image"]
    return pages[0]["group_sizes"], pages[0]["component_count"]


class ClassificationCalibration(unittest.TestCase):
    """stage-dump's parameter file, the class rates and calibrate-classification."""

    DATA = os.path.join(SOURCE, "data", "talvo_parameters.txt")

    def test_class_rates_count_each_class_in_its_groups(self):
        confusion = {("char", "character"): 6, ("char", "graphics character"): 2, ("char", "small graphics"): 2,
                     ("bond", "line"): 5,
                     ("bond", "graphics"): 3, ("bond", "small graphics"): 1, ("bond", "character"): 1,
                     ("hash", "small dash"): 2, ("hash", "large dash"): 1, ("hash", "noise"): 1,
                     ("mixed", "graphics"): 4}
        rates = stages.class_rates(confusion)
        self.assertEqual(rates, {"char": (8, 10), "bond": (9, 10), "hash": (3, 4), "noise": (0, 0)})
        self.assertAlmostEqual(calibration.objective(rates), (80.0 + 90.0 + 75.0) / 3)

    def test_group_tables_are_kept_per_style(self):
        totals = stages.new_totals()
        found = [{"box": [0, 0, 9, 9], "group": 0}, {"box": [20, 0, 29, 9], "group": 4},
                 {"box": [40, 0, 49, 9], "group": 4}]
        rows = [{"box": b["box"], "class": c} for b, c in zip(found, ("char", "char", "bond"))]
        matches = stages.match_components(rows, found)
        stages.count_groups(rows, found, matches, totals, "sans150")
        stages.count_groups(rows[:1], found[:1], matches[:1], totals, "serif300")
        stages.count_groups(rows[:1], found[:1], matches[:1], totals)
        self.assertEqual(totals["confusion"], {("char", "character"): 3, ("char", "line"): 1, ("bond", "line"): 1})
        self.assertEqual(totals["style_confusion"],
                         {"sans150": {("char", "character"): 1, ("char", "line"): 1, ("bond", "line"): 1},
                          "serif300": {("char", "character"): 1}})
        plain = stages.format_totals("x", totals, 0)
        self.assertNotIn("style ", plain)
        text = stages.format_totals("x", totals, 0, by_style=True)
        self.assertIn("  char in groups 0, 10, 11: 3/4 (75.0%)", text)
        sans = text.split("  style sans150:\n")[1].split("  style serif300:\n")
        self.assertIn("    char -> line: 1", sans[0])
        self.assertIn("    char in groups 0, 10, 11: 1/2 (50.0%)", sans[0])
        self.assertIn("    char in groups 0, 10, 11: 1/1 (100.0%)", sans[1])
        self.assertNotIn("line", sans[1])

    def test_rewrite_touches_only_the_classification_lines(self):
        with open(self.DATA, encoding="utf-8") as handle:
            text = handle.read()
        values = {name: 7 for name in calibration.NAMES}
        first = calibration.write_parameters(text, values, "note one")
        second = calibration.write_parameters(first, values, "note two")
        before, after = parameter_values(text), parameter_values(second)
        self.assertEqual(sorted(before), sorted(after))
        for name in before:
            with self.subTest(name=name):
                self.assertEqual(after[name], 7 if name in calibration.NAMES else before[name])
        changed = [(a, b) for a, b in zip(text.splitlines(), second.splitlines()) if a != b]
        self.assertEqual(len(text.splitlines()), len(second.splitlines()))
        self.assertEqual(len(changed), len(calibration.NAMES))
        for old, new in changed:
            with self.subTest(line=new):
                self.assertTrue(new.endswith("[note two]"), new)
                self.assertNotIn("note one", new)
                self.assertNotIn("not yet calibrated", new)
                # The description before the note stays.
                description = re.sub(r"\s*\[[^\]]*\]$", "", old.split("#", 1)[1].split(";")[0]).strip()
                self.assertIn(description, new)

    def test_the_search_starts_from_the_file_values_put_within_their_ranges(self):
        with open(self.DATA, encoding="utf-8") as handle:
            text = handle.read()
        self.assertEqual(calibration.read_values(text),
                         {n: v for n, v in parameter_values(text).items() if n in calibration.NAMES})
        ranges = {p[0]: (p[1], p[2]) for p in calibration.PARAMETERS}
        outside = calibration.read_values(calibration.write_parameters(
            text, {"GraphicMinSize": ranges["GraphicMinSize"][1] + 5, "PeakRatio": ranges["PeakRatio"][0] - 1}, None))
        self.assertEqual((outside["GraphicMinSize"], outside["PeakRatio"]),
                         (ranges["GraphicMinSize"][1], ranges["PeakRatio"][0]))
        dash = re.compile(r"^DashRatio\s*=.*$", re.M)
        for name, broken in (("missing", dash.sub("# DashRatio = 40", text)),
                             ("not a number", dash.sub("DashRatio = x", text))):
            with self.subTest(case=name):
                with self.assertRaisesRegex(calibration.CalibrationError, "DashRatio"):
                    calibration.read_values(broken)

    def test_stage_dump_takes_the_values_of_a_parameter_file(self):
        root = scratch("calibration-parameters")
        env = dict(os.environ, HOME=os.path.join(root, "home"))
        os.makedirs(env["HOME"])
        image = os.path.join(SMOKE, "ibuprofen-s-bw.png")
        with open(self.DATA, encoding="utf-8") as handle:
            text = handle.read()
        zeros = os.path.join(root, "zeros.txt")
        with open(zeros, "w", encoding="utf-8") as handle:
            handle.write(calibration.write_parameters(text, {n: 0 for n in calibration.NAMES}, None))
        dumps = {}
        for name, parameters in (("data", self.DATA), ("zeros", zeros)):
            dumps[name] = os.path.join(root, name + ".json")
            result = run([stage_dump_program(), "--parameters", parameters, "--until", "4", "--json", dumps[name],
                          image], env=env, timeout=600)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        for name, dump in dumps.items():
            with self.subTest(parameters=name):
                # Every component in exactly one group.
                groups, count = group_counts(dump)
                self.assertEqual(sum(groups.values()), count)
        self.assertGreater(group_counts(dumps["data"])[0]["4"], 0)
        # With zeros the size windows are empty: no dash and no line.
        groups = group_counts(dumps["zeros"])[0]
        self.assertEqual([groups[g] for g in ("2", "3", "4")], [0, 0, 0])
        missing = run([stage_dump_program(), "--parameters", os.path.join(root, "none.txt"), "--until", "4",
                       "--json", os.path.join(root, "m.json"), image], env=env, timeout=600)
        self.assertIn(missing.returncode, score.DOCUMENTED_STATUSES - {0}, missing.stderr)
        self.assertIn("none.txt", missing.stdout + missing.stderr)

    def test_stage_dump_list_writes_what_single_runs_write(self):
        root = scratch("calibration-list")
        env = dict(os.environ, HOME=os.path.join(root, "home"))
        os.makedirs(env["HOME"])
        images = ["chloroaniline-bw.png", "ibuprofen-s-scan.jpg", "naphthamide-colour.png"]
        listing = os.path.join(root, "list.txt")
        with open(listing, "w", encoding="utf-8") as handle:
            for image in images:
                handle.write("%s\t%s\n" % (os.path.join(SMOKE, image), os.path.join(root, image + ".list.json")))
        result = run([stage_dump_program(), "--until", "4", "--list", listing], env=env, timeout=900)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

        def without_times(path):
            with open(path, encoding="utf-8") as handle:
                dump = json.load(handle)
            for page in dump["pages"]:
                page.pop("seconds")
            return dump

        for image in images:
            with self.subTest(image=image):
                single = os.path.join(root, image + ".json")
                result = run([stage_dump_program(), "--until", "4", "--json", single, os.path.join(SMOKE, image)],
                             env=env, timeout=600)
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                self.assertEqual(without_times(os.path.join(root, image + ".list.json")), without_times(single))
        for name, text in (("no-tab", os.path.join(SMOKE, images[0]) + "\n"), ("no-json", "x.png\t\n")):
            with self.subTest(list=name):
                bad = os.path.join(root, name + ".txt")
                with open(bad, "w", encoding="utf-8") as handle:
                    handle.write(text)
                result = run([stage_dump_program(), "--until", "4", "--list", bad], env=env, timeout=600)
                self.assertIn(result.returncode, score.DOCUMENTED_STATUSES - {0}, result.stdout + result.stderr)

    def test_calibration_refuses_the_check_split_and_bad_counts(self):
        for args in (["--split", "check"], ["--split", "tune", "--budget", "0"], ["--split", "tune", "--sample", "0"]):
            with self.subTest(args=args):
                result = run([PYTHON, os.path.join(TOOLS, "calibrate-classification"), "--stage-dump",
                              stage_dump_program(), "--work", scratch("calibration-args")] + args)
                self.assertEqual(result.returncode, 2, result.stderr)

    def test_calibration_on_a_small_tune_sample_gives_the_same_bytes_twice(self):
        root = scratch("calibration-runs")
        manifest = os.path.join(root, "tiny.json")
        with open(manifest, "w", encoding="utf-8") as handle:
            json.dump({"name": "tiny", "limit": 1, "max_atoms": 30,
                       "styles": [{"name": "bilevel", "degrade": ["bilevel"]}]}, handle)
        _, program = install_tree("calibration-tree")

        def calibrate(output, budget, *extra):
            result = run([PYTHON, os.path.join(TOOLS, "calibrate-classification"), "--split", "tune",
                          "--stage-dump", stage_dump_program(), "--work", os.path.join(root, "work"),
                          "--parameters", self.DATA, "--output", output, "--sets", manifest, "--sample", "2",
                          "--budget", str(budget)] + list(extra), timeout=1200)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            with open(output, encoding="utf-8") as handle:
                return result.stdout, handle.read()

        outputs = []
        for attempt in range(2):
            stdout, text = calibrate(os.path.join(root, "parameters-%d.txt" % attempt), 3, "--program", program)
            self.assertRegex(stdout, r"calibrate-classification: 2 images, 3 runs, objective [\d.]+ .*, [0-2] exact, "
                                     r"[2-9]\d* program runs")
            outputs.append(text)
        self.assertEqual(outputs[0], outputs[1])
        with open(self.DATA, encoding="utf-8") as handle:
            before = parameter_values(handle.read())
        after = parameter_values(outputs[0])
        self.assertEqual({n: v for n, v in after.items() if n not in calibration.NAMES},
                         {n: v for n, v in before.items() if n not in calibration.NAMES})
        notes = [line for line in outputs[0].splitlines() if "[calibrate-classification --split tune" in line]
        self.assertEqual(len(notes), len(calibration.NAMES))
        for line in notes:
            self.assertRegex(line, r"--program: char, bond, hash in their groups [\d.]+, [0-2] of 2 drawings exact\]$")
        # One candidate is the start: the file's own values come back.
        _, text = calibrate(os.path.join(root, "start.txt"), 1)
        self.assertEqual(parameter_values(text), before)
        self.assertNotIn("drawings exact", text)


class PageLayout(unittest.TestCase):
    """The layout of a made page: its regions and the region kinds of its components."""

    def dump(self, name, table):
        root = scratch("layout-" + name)
        page = os.path.join(root, "page.png")
        made = run([PYTHON, os.path.join(TOOLS, "make-page"), SMOKE, "--out", page, "--seed", "1",
                    "--drawings", "1", "--table", "yes" if table else "no"])
        self.assertEqual(made.returncode, 0, made.stderr)
        dump = os.path.join(root, "d.json")
        env = dict(os.environ, HOME=os.path.join(root, "home"))
        os.makedirs(env["HOME"])
        result = run([stage_dump_program(), "--until", "4", "--json", dump, page], env=env, timeout=1200)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        with open(dump, encoding="utf-8") as handle:
            pages = [p for p in json.load(handle)["pages"] if p["kind"] == "image"]
        with open(os.path.join(root, "page.json"), encoding="utf-8") as handle:
            truth = json.load(handle)
        self.assertEqual(len(pages), 1)
        return pages[0], truth

    @staticmethod
    def inside(inner, outer, slack=0):
        return (outer[0] - slack <= inner[0] and inner[2] <= outer[2] + slack and outer[1] - slack <= inner[1]
                and inner[3] <= outer[3] + slack)

    def test_drawing_is_one_graphical_region_and_text_is_in_text_blocks(self):
        page, truth = self.dump("plain", False)
        regions = page["regions"]
        drawing = truth["drawings"][0]
        self.assertEqual(len(regions["graphical"]), 1, regions["graphical"])
        graphical = regions["graphical"][0]
        # Truth boxes take in the antialiased rim: one pixel of slack.
        labels = [c["box"] for a in drawing["truth"]["atoms"] for c in a["chars"]]
        self.assertTrue(all(self.inside(box, graphical, 1) for box in labels), (graphical, labels))
        text = [c["box"] for line in truth["lines"] for w in line["words"] for c in w["chars"]]
        self.assertFalse([box for box in text if self.inside(box, graphical, 1)])
        self.assertLessEqual(abs(len(regions["text_lines"]) - len(truth["lines"])), 1)
        for component in page["components"]:
            in_drawing = self.inside(component["box"], drawing["box"])
            self.assertEqual(component["region_kind"], 1 if in_drawing else 0, component)

    def test_table_between_three_rules_is_a_table_node(self):
        page, truth = self.dump("table", True)
        nodes = page["layout_nodes"]
        tables = [n for n in nodes if n["kind"] == 13]
        rules = [n for n in nodes if n["kind"] == 41]
        self.assertEqual(len(tables), 1, nodes)
        self.assertEqual(tables[0]["level"], 4)
        self.assertEqual(len(rules), 3)
        self.assertTrue(all(self.inside(rule["box"], tables[0]["box"]) for rule in rules))
        self.assertTrue(self.inside(truth["table"]["rules"][1], tables[0]["box"], 2))

if __name__ == "__main__":
    unittest.main()
