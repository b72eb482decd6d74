#!/usr/bin/python3
"""A rendered caption through stage-dump up to the recognised characters:
a word set with negative tracking, whose C and l touch, reads whole from a
cut box; the marks of the last line read from their components.
Run by CTest with STAGE_DUMP set to the program."""

import json
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURE = os.path.normpath(os.path.join(HERE, "..", "..", "..", "data", "ocr", "captions", "tracked-caption"))


def edits(a, b):
    row = list(range(len(b) + 1))
    for i, x in enumerate(a, 1):
        previous, row[0] = row[0], i
        for j, y in enumerate(b, 1):
            previous, row[j] = row[j], min(row[j] + 1, row[j - 1] + 1, previous + (x != y))
    return row[len(b)]


def inside(inner, outer):
    return outer[0] <= inner[0] and outer[1] <= inner[1] and inner[2] <= outer[2] and inner[3] <= outer[3]


class TrackedCaption(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(FIXTURE + ".json", encoding="utf-8") as handle:
            cls.truth = json.load(handle)
        with tempfile.TemporaryDirectory() as work:
            dump = os.path.join(work, "dump.json")
            result = subprocess.run([os.environ["STAGE_DUMP"], "--until", "8", "--json", dump, FIXTURE + ".png"],
                                    stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=600)
            if result.returncode != 0:
                raise AssertionError(result.stdout.decode("utf-8", "replace"))
            with open(dump, encoding="utf-8") as handle:
                cls.page = [p for p in json.load(handle)["pages"] if p["kind"] == "image"][0]
        cls.lines = [line for block in cls.page["ocr_text_page"]["blocks"] for line in block["lines"]]

    def word(self, text):
        for line in self.lines:
            for word in line["words"]:
                if word["text"].rstrip(".;") == text:
                    return word
        self.fail("no word %r in %r" % (text, [line["text"] for line in self.lines]))

    def test_every_line_reaches_the_text_page_within_two_edits(self):
        self.assertEqual(len(self.truth["lines"]), len(self.lines))
        for truth, line in zip(self.truth["lines"], self.lines):
            self.assertLessEqual(edits(truth["text"], line["text"]), 2, line["text"])

    def test_touching_pair_reads_from_one_cut_component(self):
        word = self.word("NaCl")
        self.assertEqual(["N", "a", "C", "l"], [c["text"] for c in word["chars"]])
        pair = [c["box"] for c in word["chars"][2:]]
        holders = [c for c in self.page["components"] if all(inside(b, c["box"]) for b in pair)]
        self.assertEqual(1, len(holders), "C and l are not pieces of one component")
        self.assertEqual(10, holders[0]["group"])

    def test_marks_read_from_their_components(self):
        self.assertEqual("Yield: 85% of the product was obtained.", self.lines[-1]["text"])


if __name__ == "__main__":
    sys.exit(unittest.main())
