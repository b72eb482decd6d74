#!/usr/bin/python3
"""The recognition rules on the bench: stage-dump lists them, prints and
dumps those that fire on a drawing, switches one off by name and refuses an
unknown name; talvo-batch-rules is the program with that switch, writing
what talvo-batch writes when no rule is off; score counts the rules fired
per picture and sends --disable-rule only to the bench program. Run by
CTest with TALVO_SOURCE_DIR and TALVO_BINARY_DIR set."""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.environ.get("TALVO_SOURCE_DIR", os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..")))
BINARY = os.environ.get("TALVO_BINARY_DIR", "")
# A serif drawing whose N a bond runs into: read out of the line's component.
DRAWING = os.path.join(SOURCE, "tests", "data", "ocr", "labels", "egfr-ZINC03815185-serif300.png")
# A blurred 150-dpi scan: its letters are cut free of their bonds as it loads.
SCAN = os.path.join(SOURCE, "tests", "data", "batch", "imageanalysis", "scan150.jpg")

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(SOURCE, "tools", "bench"))

from benchlib import stages  # noqa: E402


def program(name):
    path = os.path.join(BINARY, "bin", name)
    if not os.path.exists(path):
        raise AssertionError("no %s at %s" % (name, path))
    return path


class BenchRules(unittest.TestCase):

    def setUp(self):
        self.root = os.path.join(BINARY or tempfile.gettempdir(), "tests", "bench", "rules", self.id().split(".")[-1])
        shutil.rmtree(self.root, ignore_errors=True)
        os.makedirs(os.path.join(self.root, "home"))
        self.env = dict(os.environ, HOME=os.path.join(self.root, "home"))

    def run_tool(self, command):
        return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, universal_newlines=True,
                              env=self.env, timeout=600)

    def dump(self, *switches, picture=DRAWING):
        out = os.path.join(self.root, "dump%d.json" % len(switches))
        result = self.run_tool([program("stage-dump")] + list(switches) + ["--until", "13", "--json", out, picture])
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        with open(out, encoding="utf-8") as handle:
            return stages.image_page(json.load(handle)), result.stdout

    def test_rules_are_listed_with_stage_order_meaning_and_test(self):
        result = self.run_tool([program("stage-dump"), "--rules"])
        self.assertEqual(result.returncode, 0, result.stderr)
        lines = result.stdout.splitlines()
        self.assertEqual(lines[0], "stage\torder\trule\tmeaning\ttest")
        rows = [line.split("\t") for line in lines[1:]]
        self.assertTrue(all(len(row) == 5 and all(row) for row in rows), rows)
        names = [row[2] for row in rows]
        self.assertEqual(len(names), len(set(names)))
        self.assertIn(["LettersOnLines", "1", "LetterAfterCapital"], [row[:3] for row in rows])

    def test_fired_rules_are_printed_and_dumped_and_a_rule_switches_off(self):
        page, printed = self.dump()
        fired = [f for f in page["rules_fired"] if f["rule"] == "LettersOnLines"]
        self.assertTrue(fired, page["rules_fired"])
        self.assertTrue(fired[0]["object"].startswith("line "), fired[0])
        self.assertIn("-> 'N'", fired[0]["change"])
        self.assertIn("rule fired: page 0, Vectors extracted: LettersOnLines " + fired[0]["object"] + ": "
                      + fired[0]["change"], printed)
        self.assertTrue(all(f["state"] == 7 for f in fired), fired)
        self.assertEqual(stages.fired_rules(page)["LettersOnLines"], len(fired))

        page_off, printed_off = self.dump("--disable-rule", "LettersOnLines")
        self.assertNotIn("LettersOnLines", stages.fired_rules(page_off))
        self.assertNotIn("LettersOnLines", printed_off)

        totals = {}
        stages.count_rules(totals, "on", page)
        stages.count_rules(totals, "off", page_off)
        self.assertEqual(totals["rules"]["LettersOnLines"], (len(fired), 1))
        self.assertIn("LettersOnLines %d in 1" % len(fired), stages.format_rules("drawing", totals))

    def test_rules_fired_while_loading_come_first_and_the_next_row_takes_over(self):
        page, printed = self.dump(picture=SCAN)
        self.assertEqual(page["rules_fired"][0]["rule"], "BlurredLetters", page["rules_fired"])
        self.assertEqual(page["rules_fired"][0]["state"], 0)
        self.assertIn("rule fired: page 0, loading: BlurredLetters page: ", printed)
        # The clean-ups are tried until one settles the page: without the
        # blurred letters' the sharpening settles it.
        page_off, _ = self.dump("--disable-rule", "BlurredLetters", picture=SCAN)
        loading = [f["rule"] for f in page_off["rules_fired"] if f["state"] == 0]
        self.assertEqual(loading, ["SharpenedScan"])

    def test_an_unknown_rule_is_refused(self):
        for command in ([program("stage-dump"), "--disable-rule", "NoSuchRule", "--until", "13", "--json",
                         os.path.join(self.root, "never.json"), DRAWING],
                        [program("talvo-batch-rules"), "--disable-rule=NoSuchRule", "-d", self.root, DRAWING]):
            with self.subTest(program=os.path.basename(command[0])):
                result = self.run_tool(command)
                self.assertEqual(result.returncode, 64)
                self.assertIn('no recognition rule named "NoSuchRule"', result.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.root, "never.json")))

    def test_the_bench_program_with_no_rule_off_writes_what_the_program_writes(self):
        records = {}
        for name in ("talvo-batch", "talvo-batch-rules"):
            out = os.path.join(self.root, name)
            os.makedirs(out)
            result = self.run_tool([program(name), "-x", "yes", "-d", out, DRAWING])
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            texts = []
            for file in sorted(os.listdir(out)):
                with open(os.path.join(out, file), encoding="latin-1") as handle:
                    for record in handle.read().split("$$$$"):
                        lines = record.strip("\n").split("\n")
                        # The molfile header's second line holds the program and the time.
                        texts.append([line for i, line in enumerate(lines) if i != 1])
            records[name] = texts
        self.assertTrue(records["talvo-batch"] and records["talvo-batch"][0])
        self.assertEqual(records["talvo-batch"], records["talvo-batch-rules"])

    def test_score_sends_switched_off_rules_to_the_bench_program_only(self):
        result = self.run_tool([sys.executable, os.path.join(SOURCE, "tools", "bench", "score"), "--real",
                                self.root, "--out", os.path.join(self.root, "out"), "--disable-rule",
                                "LettersOnLines"])
        self.assertEqual(result.returncode, 2)
        self.assertIn("--program <build>/bin/talvo-batch-rules", result.stderr)


if __name__ == "__main__":
    unittest.main()
