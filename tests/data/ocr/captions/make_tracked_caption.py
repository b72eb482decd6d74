#!/usr/bin/python3
"""make_tracked_caption.py --out <folder>: a small 300-dpi text page whose
caption holds "NaCl" set with negative tracking, so that its C and l touch
while N and a stay apart. Writes tracked-caption.png (8-bit grey) and
tracked-caption.json with each line's text and box and the touching pair's
box. Glyph outlines are drawn from the font file by cairo, so the same font
gives the same bytes every run."""

import argparse
import json
import os
import sys

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.normpath(os.path.join(HERE, "..", "..", "..", "..", "tools", "bench")))

import cairo  # noqa: E402
from scipy import ndimage  # noqa: E402

from glyphset import fonts, render  # noqa: E402

FONT = "liberation-sans"
SIZE_PX = 38  # 9 pt at 300 dpi
MARGIN = 60
LINES = ["Figure 1. The salt was washed with brine",
         "and dried; the residue held NaCl only.",
         "Yield: 85% of the product was obtained."]
TIGHT_WORD = "NaCl"
TIGHT_PAIR = 2  # the index of C in the word: C and l are drawn touching


def layout(font, scale, tracking):
    """Pen positions in pixels of every character, line by line, with the
    tracking (font units) applied between C and l of the tight word."""
    space = font.advance(" ") * scale
    placed = []
    for row, text in enumerate(LINES):
        baseline = MARGIN + int(round((row + 0.8) * SIZE_PX * 1.25))
        pen = float(MARGIN)
        chars = []
        for word in text.split(" "):
            for k, c in enumerate(word):
                chars.append((c, pen, baseline))
                pen += font.advance(c) * scale
                if word.rstrip(".;") == TIGHT_WORD and k == TIGHT_PAIR:
                    pen += tracking * scale
            pen += space
        placed.append((text, chars))
    return placed


def draw(font, scale, placed, width, height):
    surface = cairo.ImageSurface(cairo.FORMAT_A8, width, height)
    context = cairo.Context(surface)
    context.set_antialias(cairo.ANTIALIAS_GRAY)
    context.set_fill_rule(cairo.FILL_RULE_WINDING)
    for _, chars in placed:
        for c, x, y in chars:
            font.draw(context, c, x, y, scale)
    context.set_source_rgba(0, 0, 0, 1)
    context.fill()
    return render.grey_of(surface, width, height)


def pair_picture(font, scale, tracking):
    """The tight word alone, for the touch test."""
    placed = [(TIGHT_WORD, [])]
    pen = 10.0
    for k, c in enumerate(TIGHT_WORD):
        placed[0][1].append((c, pen, SIZE_PX + 10))
        pen += font.advance(c) * scale + (tracking * scale if k == TIGHT_PAIR else 0.0)
    return draw(font, scale, placed, int(pen) + 20, 2 * SIZE_PX)


def tracking_for(font, scale):
    """The smallest tightening (steps of 0.01 em) after which C and l touch
    by a pixel more than first contact: three components instead of four."""
    step = 0.01 * font.units
    contact = None
    for k in range(31):
        if render.components(pair_picture(font, scale, -k * step)) <= 3:
            contact = k
            break
    if contact is None:
        raise SystemExit("C and l never touch")
    return -(contact + 1) * step


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    font = fonts.Font(FONT)
    scale = SIZE_PX / float(font.units)
    tracking = tracking_for(font, scale)
    placed = layout(font, scale, tracking)
    width = int(max(chars[-1][1] for _, chars in placed)) + SIZE_PX + MARGIN
    height = MARGIN * 2 + int(len(LINES) * SIZE_PX * 1.25)
    grey = draw(font, scale, placed, width, height)
    labels, count = ndimage.label(render.ink_of(grey), structure=render.EIGHT)
    lines = []
    for text, chars in placed:
        rows = [y for _, _, y in chars]
        band = grey[min(rows) - SIZE_PX:max(rows) + SIZE_PX // 3, :]
        top = min(rows) - SIZE_PX
        box = render.ink_box(band)
        lines.append({"text": text, "box": [box[0], box[1] + top, box[2], box[3] + top]})
    os.makedirs(args.out, exist_ok=True)
    render.write_png(grey, os.path.join(args.out, "tracked-caption.png"))
    with open(os.path.join(args.out, "tracked-caption.json"), "w", encoding="utf-8") as handle:
        json.dump({"font": FONT, "size_px": SIZE_PX, "tracking_em": tracking / font.units, "lines": lines,
                   "components": count}, handle, indent=1, sort_keys=True)
        handle.write("\n")


if __name__ == "__main__":
    main()
