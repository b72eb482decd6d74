#!/usr/bin/python3
"""render_words.py <out folder>: words of DejaVu Sans, FreeSans and the two
serif faces at 8, 10 and 12 points, 300 dpi, drawn by the glyph renderer of
tools/bench, one clean grey PNG per word, listed in words.tsv (file, word,
font, points). The words hold only characters drawn as one mark."""

import os
import sys

sys.dont_write_bytecode = True
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))))
sys.path.insert(0, os.path.join(ROOT, "tools", "bench"))

from glyphset import fonts, render  # noqa: E402

FONTS = ["dejavu-sans", "freesans", "dejavu-serif", "freeserif"]
POINTS = [8, 10, 12]
DPI = 300
WORDS = ["carbon", "Water", "molecule", "Example", "bond", "Sample", "number", "Reactor", "product", "COOH",
         "acetone", "Methyl", "Scheme", "Table", "heated", "under", "over", "solvent", "yellow", "pressure"]


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    rows = ["file\tword\tfont\tpoints"]
    for name in FONTS:
        font = fonts.Font(name)
        for points in POINTS:
            layout = render.Layout(font, int(round(points * DPI / 72.0)), WORDS)
            for word in WORDS:
                file_name = "%s-%d-%s.png" % (name, points, word)
                render.write_png(render.draw(layout, word), os.path.join(out, file_name))
                rows.append("%s\t%s\t%s\t%d" % (file_name, word, name, points))
    with open(os.path.join(out, "words.tsv"), "w", encoding="utf-8") as handle:
        handle.write("\n".join(rows) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
