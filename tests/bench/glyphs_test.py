#!/usr/bin/python3
"""Tests of the glyph-set generator tools/bench/glyphs: same bytes every run,
truth that agrees with the pictures, touching pairs, the dev/held-out split
and the label glyphs cut from the check drawings. Run by CTest with
TALVO_SOURCE_DIR and TALVO_BINARY_DIR set."""

import csv
import filecmp
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import numpy as np
from PIL import Image
from scipy import ndimage

SOURCE = os.environ.get("TALVO_SOURCE_DIR", os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..")))
BINARY = os.environ.get("TALVO_BINARY_DIR", "")
GLYPHS = os.path.join(SOURCE, "tools", "bench", "glyphs")
PYTHON = "/usr/bin/python3"
EIGHT = np.ones((3, 3), dtype=bool)

sys.dont_write_bytecode = True


def scratch(name):
    root = os.path.join(BINARY or tempfile.gettempdir(), "tests", "bench", "glyphs-" + name)
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(root)
    return root


def generate(*args):
    return subprocess.run([PYTHON, GLYPHS] + list(args) + ["--quiet"], stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, universal_newlines=True)


def make(test, *args):
    result = generate(*args)
    test.assertEqual(result.returncode, 0, result.stderr)
    return result


def table(folder):
    with open(os.path.join(folder, "glyphs.tsv"), encoding="utf-8", newline="") as handle:
        rows = list(csv.DictReader(handle, delimiter="\t", quoting=csv.QUOTE_NONE))
    for row in rows:
        for key in ("size", "baseline", "cap_line", "x_min", "y_min", "x_max", "y_max", "width", "height"):
            row[key] = int(row[key])
    return rows


def grey(folder, row):
    with Image.open(os.path.join(folder, row["file"])) as image:
        return image.mode, np.asarray(image)


def ink_box(pixels):
    ink = pixels < 128
    rows = np.flatnonzero(ink.any(axis=1))
    columns = np.flatnonzero(ink.any(axis=0))
    return [int(columns[0]), int(rows[0]), int(columns[-1]), int(rows[-1])] if len(rows) else None


def component_count(pixels):
    return ndimage.label(pixels < 128, structure=EIGHT)[1]


# A small spread: thin and round glyphs, a descender, the arrow, the delta,
# capitals that fix the cap and base lines, and pairs with dotted letters.
SUBSET_CHARS = ["H", "E", "O", "g", "|", ".", "i", "r", "n", "f", "l", "t", "\u2192", "\u0394",
                "rn", "ri", "fl", "tt"]


class Generator(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = scratch("subset")
        cls.dev = os.path.join(cls.root, "dev")
        cls.held = os.path.join(cls.root, "heldout")
        for out, args in ((cls.dev, ["dev", "--sizes", "20", "72"]),
                          (cls.held, ["heldout", "--sizes", "24", "64", "--fonts", "freeserif", "dejavu-sans",
                                      "--label-drawings", "1"])):
            result = generate(*(args + ["--out", out, "--chars"] + SUBSET_CHARS))
            if result.returncode != 0:
                raise AssertionError(result.stderr)

    def test_a_second_run_gives_identical_files(self):
        for first, args in ((self.dev, ["dev", "--sizes", "20", "72"]),
                            (self.held, ["heldout", "--sizes", "24", "64", "--fonts", "freeserif", "dejavu-sans",
                                         "--label-drawings", "1"])):
            with self.subTest(set=args[0]):
                again = os.path.join(self.root, args[0] + "-again")
                make(self, *(args + ["--out", again, "--chars"] + SUBSET_CHARS))
                compared = filecmp.dircmp(first, again)
                self.assertEqual(compared.left_only + compared.right_only, [])
                _, mismatch, errors = filecmp.cmpfiles(first, again, compared.common_files, shallow=False)
                self.assertEqual(mismatch + errors, [])

    def test_a_glyph_does_not_depend_on_what_else_is_rendered(self):
        alone = os.path.join(scratch("alone"), "dev")
        make(self, "dev", "--sizes", "72", "--fonts", "liberation-serif", "--chars", "g", "--out", alone)
        rows = table(alone)
        self.assertEqual(sorted(r["degradation"] for r in rows), ["clean", "noisy"])
        for row in rows:
            self.assertTrue(filecmp.cmp(os.path.join(alone, row["file"]), os.path.join(self.dev, row["file"]),
                                        shallow=False), row["file"])

    def test_full_catalogue_of_one_font_and_size(self):
        out = os.path.join(scratch("catalogue"), "dev")
        make(self, "dev", "--sizes", "20", "--fonts", "liberation-sans", "--out", out)
        rows = table(out)
        texts = {r["text"] for r in rows}
        expected = {chr(c) for c in range(33, 127)} | {"\u2192", "\u0394", "rn", "rt", "ri", "fl", "ft", "tt", "rv"}
        self.assertEqual(texts, expected)
        self.assertEqual(len(rows), 2 * len(expected))
        for row in rows:
            self.assertEqual(row["codes"], "+".join(str(ord(c)) for c in row["text"]))
            self.assertEqual((row["set"], row["font"], row["size"]), ("dev", "liberation-sans", 20))

    def test_truth_boxes_and_picture_sizes_match_the_ink(self):
        for folder in (self.dev, self.held):
            for row in table(folder):
                mode, pixels = grey(folder, row)
                with self.subTest(file=row["file"]):
                    self.assertEqual(mode, "L")
                    self.assertEqual(pixels.shape, (row["height"], row["width"]))
                    self.assertEqual(ink_box(pixels), [row["x_min"], row["y_min"], row["x_max"], row["y_max"]])
                    # Room around the ink, so no glyph touches the border.
                    self.assertTrue(row["x_min"] >= 2 and row["y_min"] >= 2)
                    self.assertTrue(row["x_max"] <= row["width"] - 3 and row["y_max"] <= row["height"] - 3)

    def test_flat_capitals_lie_between_the_cap_and_base_lines(self):
        rows = [r for r in table(self.dev) + table(self.held) if r["text"] in ("H", "E") and r["source"] == "render"]
        self.assertEqual(len(rows), 2 * 2 * 2 * 2 + 2 * 2 * 2 * 2)
        for row in rows:
            with self.subTest(file=row["file"]):
                self.assertEqual(row["y_max"], row["baseline"])
                self.assertLessEqual(abs(row["y_min"] - row["cap_line"]), 1 if row["degradation"] == "noisy" else 0)
                self.assertGreater(row["baseline"] - row["cap_line"], row["size"] // 2)

    def test_pairs_touch_clean_and_noisy(self):
        for folder in (self.dev, self.held):
            rows = [r for r in table(folder) if r["source"] == "render"]
            singles = {(r["font"], r["size"], r["text"]): component_count(grey(folder, r)[1])
                       for r in rows if r["degradation"] == "clean" and len(r["text"]) == 1}
            pairs = [r for r in rows if len(r["text"]) == 2]
            self.assertEqual(len(pairs), 4 * 2 * 2 * 2)
            for row in pairs:
                with self.subTest(file=row["file"]):
                    # Thin serif strokes may break apart at small sizes, so
                    # the count is that of the letters set alone, less one.
                    separate = sum(singles[(row["font"], row["size"], c)] for c in row["text"])
                    self.assertLessEqual(component_count(grey(folder, row)[1]), separate - 1)

    def test_noise_is_slight_grey_and_seeded_per_glyph(self):
        rows = [r for r in table(self.dev) if r["source"] == "render"]
        by_key = {(r["font"], r["size"], r["text"], r["degradation"]): r for r in rows}
        backgrounds = []
        for (font, size, text, degradation), row in by_key.items():
            if degradation != "noisy":
                continue
            clean = grey(self.dev, by_key[(font, size, text, "clean")])[1].astype(int)
            noisy = grey(self.dev, row)[1].astype(int)
            far = ndimage.binary_dilation(clean < 255, iterations=3)
            backgrounds.append(noisy[~far])
            with self.subTest(file=row["file"]):
                self.assertGreater(len(np.unique(noisy)), 20)
                # Slight: the ink keeps its place; a blurred thin tip may fade.
                box, noisy_box = ink_box(clean), ink_box(noisy)
                self.assertLessEqual(max(abs(a - b) for a, b in zip(box, noisy_box)), 2)
        background = np.concatenate(backgrounds)
        # Noise of sigma 8 about white, clipped at 255: the lower half only.
        lower = 255 - background[background < 255]
        self.assertTrue(5.0 < np.sqrt((lower.astype(float) ** 2).mean()) < 11.0)
        first = grey(self.dev, by_key[("liberation-sans", 72, "O", "noisy")])[1]
        second = grey(self.dev, by_key[("liberation-serif", 72, "O", "noisy")])[1]
        self.assertFalse(first.shape == second.shape and (first == second).all())

    def test_label_glyphs_are_single_char_components_of_the_check_drawings(self):
        labels = [r for r in table(self.held) if r["degradation"] == "label"]
        self.assertTrue(labels)
        self.assertEqual({r["font"] for r in labels}, {"dejavu-sans"})
        for row in labels:
            with self.subTest(file=row["file"]):
                self.assertIn(row["text"], SUBSET_CHARS)
                self.assertEqual((row["size"], row["baseline"], row["cap_line"]), (0, -1, -1))
                self.assertTrue(row["source"].endswith("-dejavu-sans"))
                self.assertEqual(component_count(grey(self.held, row)[1]), 1)


class Split(unittest.TestCase):
    def test_fonts_and_sizes_of_the_other_set_and_unknown_glyphs_are_refused(self):
        root = scratch("refused")
        cases = [
            (["dev", "--fonts", "dejavu-sans"], "refused: font dejavu-sans belongs to the heldout set"),
            (["dev", "--fonts", "freeserif"], "refused: font freeserif belongs to the heldout set"),
            (["heldout", "--fonts", "liberation-sans"], "refused: font liberation-sans belongs to the dev set"),
            (["heldout", "--sizes", "32"], "refused: size 32 belongs to the dev set"),
            (["dev", "--sizes", "40"], "refused: size 40 belongs to the heldout set"),
            (["dev", "--sizes", "33"], "unknown size 33"),
            (["dev", "--fonts", "comic"], "unknown font comic"),
            (["dev", "--chars", "xy"], "no glyph 'xy'"),
            (["dev", "--degradations", "blurred"], "unknown degradation blurred"),
            (["check"], "unknown set check"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                out = os.path.join(root, "out")
                result = generate(*(args + ["--out", out]))
                self.assertEqual(result.returncode, 2)
                self.assertIn(message, result.stderr)
                self.assertFalse(os.path.exists(out))

    def test_held_out_rows_say_so(self):
        out = os.path.join(scratch("flag"), "held")
        make(self, "heldout", "--sizes", "40", "--fonts", "freesans", "--chars", "A", "--out", out)
        self.assertEqual({r["set"] for r in table(out)}, {"heldout"})

    def test_a_folder_holding_other_files_is_left_alone(self):
        root = scratch("foreign")
        keep = os.path.join(root, "notes.txt")
        with open(keep, "w", encoding="utf-8") as handle:
            handle.write("mine\n")
        result = generate("dev", "--sizes", "20", "--chars", "A", "--out", root)
        self.assertEqual(result.returncode, 2)
        self.assertIn("not empty", result.stderr)
        self.assertEqual(os.listdir(root), ["notes.txt"])

    def test_a_rerun_replaces_an_earlier_set(self):
        out = os.path.join(scratch("rerun"), "dev")
        make(self, "dev", "--sizes", "20", "--chars", "A", "B", "--out", out)
        make(self, "dev", "--sizes", "20", "--chars", "C", "--out", out)
        self.assertEqual({r["text"] for r in table(out)}, {"C"})
        self.assertEqual(sorted(os.listdir(out)), sorted(["glyphs.tsv"] + [r["file"] for r in table(out)]))


if __name__ == "__main__":
    unittest.main()
