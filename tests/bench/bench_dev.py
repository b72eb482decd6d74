#!/usr/bin/python3
"""bench-dev: makes the "check" split of every bench set in the build tree
and scores it with the installed talvo-batch and, on the same images in the
same run, with OSRA. Prints each set's lines and writes the side-by-side
table to <build>/bench/dev/table.tsv (one row per set, and per style of the
styles, degraded and charges sets)."""

import os
import shutil
import subprocess
import sys

SOURCE = os.environ["TALVO_SOURCE_DIR"]
BINARY = os.environ["TALVO_BINARY_DIR"]
CMAKE = os.environ.get("TALVO_CMAKE_COMMAND", "cmake")
TOOLS = os.path.join(SOURCE, "tools", "bench")
PYTHON = "/usr/bin/python3"
PEER = "osra"
# An evenly spread subset of each set for a quick look; 0 scores every image.
LIMIT = int(os.environ.get("TALVO_BENCH_DEV_LIMIT", "0"))

sys.dont_write_bytecode = True
sys.path.insert(0, TOOLS)

from benchlib import score  # noqa: E402

# set name, run on the PDFs of the vector style; styles, degraded and charges get a row per style
SETS = [("default", False), ("styles", False), ("stereo", False), ("wavy", False), ("labels", False),
        ("abbrev", False), ("simple", False), ("degraded", False),
        ("simplevector", True), ("stereovector", True), ("charges", False), ("inline", False), ("triple", False),
        ("bridged", False)]
TABLE_HEADER = ("set\timages\ttalvo_exact\ttalvo_blind\tosra_exact\tosra_blind\ttalvo_median_s\tosra_median_s"
                "\ttalvo_max_mib\tosra_max_mib\ttalvo_median_cpu_s\tosra_median_cpu_s")


def table_row(name, rows, peer_rows):
    ours, theirs = score.counts(rows), score.counts(peer_rows)
    return "%s\t%d\t%d\t%d\t%d\t%d\t%.2f\t%.2f\t%.1f\t%.1f\t%.2f\t%.2f" % (
        name, len(rows), ours["exact"], ours["blind"], theirs["exact"], theirs["blind"], ours["median"],
        theirs["median"], ours["peak"], theirs["peak"], ours["cpu_median"], theirs["cpu_median"])


def style_of(image):
    return score.stem(image).rsplit("-", 1)[-1]


def main():
    root = os.path.join(BINARY, "bench", "dev")
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(root)
    tree = os.path.join(root, "tree")
    subprocess.run([CMAKE, "--install", BINARY, "--prefix", tree], check=True, stdout=subprocess.DEVNULL)
    program = os.path.join(tree, "bin", "talvo-batch")
    table = [TABLE_HEADER]
    crashes = 0
    # TALVO_BENCH_DEV_SETS=a,b picks sets by name; all by default.
    chosen = [n for n in os.environ.get("TALVO_BENCH_DEV_SETS", "").split(",") if n]
    for name, pdf in SETS:
        if chosen and name not in chosen:
            continue
        set_dir = os.path.join(root, name + "-check")
        subprocess.run([PYTHON, os.path.join(TOOLS, "make-set"), name, "--split", "check", "--out", set_dir,
                        "--quiet"], check=True)
        label = name + ("-pdf" if pdf else "")
        rows, peer_rows = score.run_set(set_dir, os.path.join(root, "score-" + label), "talvo-batch", program,
                                        label, LIMIT, 300.0, os.path.join(root, "home"), pdf, PEER)
        print(score.summary("%s/%s" % (label, PEER), peer_rows))
        print(score.comparison(label, rows, PEER, peer_rows))
        print(score.summary(label, rows))
        sys.stdout.flush()
        crashes += sum(1 for r in rows if r["verdict"] in ("crash", "timeout"))
        table.append(table_row(label, rows, peer_rows))
        if name in ("styles", "degraded", "charges"):
            for style in sorted({style_of(r["image"]) for r in rows}):
                table.append(table_row(name + "/" + style, [r for r in rows if style_of(r["image"]) == style],
                                       [r for r in peer_rows if style_of(r["image"]) == style]))
    with open(os.path.join(root, "table.tsv"), "w", encoding="utf-8") as handle:
        handle.write("\n".join(table) + "\n")
    print("\n".join(table))
    return 0 if crashes == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
