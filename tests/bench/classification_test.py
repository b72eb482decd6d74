#!/usr/bin/python3
"""The component classification on drawn fixtures, through stage-dump: a
triple bond on a chain is no reaction arrow, a drawn arrow is, and the O of
a ring drawn with hashed bonds stays a letter, a small ring drawn at 150
dpi is no letter, the halves of a ring cut apart by two labels are no
bracket pair, and an O drawn as a thin ring is a letter. Run by CTest with
TALVO_SOURCE_DIR and TALVO_BINARY_DIR set; the fixtures and the script that
draws them are in tests/data/batch/imageanalysis/classification."""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.environ.get("TALVO_SOURCE_DIR", os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..")))
BINARY = os.environ.get("TALVO_BINARY_DIR", "")
FIXTURES = os.path.join(SOURCE, "tests", "data", "batch", "imageanalysis", "classification")

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(SOURCE, "tools", "bench"))

from benchlib import components, stages  # noqa: E402

CHARACTER_GROUPS = (0, 10, 11)
BOND_GROUPS = (4, 5, 6)
REACTION_ARROWS = 13
SPECIAL_GRAPHICS = 7


def dump(name):
    """The page after the last classification state, and the drawing's truth rows."""
    program = os.path.join(BINARY, "bin", "stage-dump")
    if not os.path.exists(program):
        raise AssertionError("no stage-dump at " + program)
    root = os.path.join(BINARY or tempfile.gettempdir(), "tests", "bench", "classification", name)
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(os.path.join(root, "home"))
    out = os.path.join(root, "dump.json")
    result = subprocess.run([program, "--until", "13", "--json", out, os.path.join(FIXTURES, name + ".png")],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, universal_newlines=True,
                            env=dict(os.environ, HOME=os.path.join(root, "home")), timeout=600)
    if result.returncode != 0:
        raise AssertionError("stage-dump failed:\n" + result.stdout + result.stderr)
    with open(out, encoding="utf-8") as handle:
        page = stages.image_page(json.load(handle))
    truth = os.path.join(FIXTURES, name + ".cc.tsv")
    rows = components.read_tsv(truth) if os.path.exists(truth) else []
    return page.get("components", []), rows


def group_of(row, found):
    """The group of the component whose box matches the truth row's, or None."""
    best = max(found, key=lambda c: stages.iou(row["box"], c["box"]), default=None)
    if best is None or stages.iou(row["box"], best["box"]) < 0.5:
        return None
    return best["group"]


class Classification(unittest.TestCase):

    def test_triple_bond_on_a_chain_is_no_arrow(self):
        found, rows = dump("chain-triple")
        self.assertEqual([c["box"] for c in found if c["group"] == REACTION_ARROWS], [])
        for row in rows:
            if row["class"] == "bond":
                with self.subTest(bond=row["reference"]):
                    self.assertIn(group_of(row, found), BOND_GROUPS)

    def test_drawn_arrow_is_the_only_reaction_arrow(self):
        found, _ = dump("arrow")
        arrows = [c["box"] for c in found if c["group"] == REACTION_ARROWS]
        self.assertEqual(len(arrows), 1, arrows)
        x_min, _, x_max, _ = arrows[0]
        self.assertLessEqual(x_min, 242)
        self.assertGreaterEqual(x_max, 468)

    def test_oxygens_beside_hashed_ring_bonds_stay_letters(self):
        found, rows = dump("ring-oxygens")
        letters = [row for row in rows if row["class"] == "char"]
        self.assertGreaterEqual(sum(1 for row in letters if row["reference"].endswith(":O")), 4)
        for row in letters:
            with self.subTest(letter=row["reference"]):
                self.assertIn(group_of(row, found), CHARACTER_GROUPS)

    def test_small_ring_at_150_dpi_is_no_letter(self):
        found, rows = dump("small-ring")
        ring = [row for row in rows if row["class"] == "bond" and row["pixels"] > 60
                and row["box"][2] - row["box"][0] < 40]
        self.assertEqual(len(ring), 1, ring)
        self.assertIn(group_of(ring[0], found), BOND_GROUPS)
        for row in rows:
            if row["class"] == "char":
                with self.subTest(letter=row["reference"]):
                    self.assertIn(group_of(row, found), CHARACTER_GROUPS)

    def test_ring_halves_between_labels_are_no_brackets(self):
        # The bold drawing's large labels leave the slanted sides of each
        # half little more than half as long as its upright side.
        for name in ("ring-halves", "ring-halves-bold"):
            with self.subTest(fixture=name):
                found, _ = dump(name)
                self.assertEqual([c["box"] for c in found if c["group"] == SPECIAL_GRAPHICS], [])
                tall = [c for c in found if c["box"][3] - c["box"][1] > 80
                        and 2 * (c["box"][2] - c["box"][0]) < c["box"][3] - c["box"][1]]
                # The two halves side by side, over the same rows.
                halves = [c for c in tall if any(d is not c and abs(d["box"][1] - c["box"][1]) <= 3
                                                 and abs(d["box"][3] - c["box"][3]) <= 3 for d in tall)]
                self.assertEqual(len(halves), 2, [c["box"] for c in found])
                for half in halves:
                    with self.subTest(half=half["box"]):
                        self.assertIn(half["group"], BOND_GROUPS)

    def test_thin_ring_oxygens_are_letters(self):
        # Each O a ring one pixel thin, 18 x 19 pixels with its hole.
        found, _ = dump("thin-oxygens")
        rings = [c for c in found if c["contours"] == 2 and 15 <= c["box"][2] - c["box"][0] + 1 <= 21
                 and 15 <= c["box"][3] - c["box"][1] + 1 <= 21]
        self.assertEqual(len(rings), 11, [c["box"] for c in found])
        for ring in rings:
            with self.subTest(ring=ring["box"]):
                self.assertIn(ring["group"], CHARACTER_GROUPS)


if __name__ == "__main__":
    unittest.main()
