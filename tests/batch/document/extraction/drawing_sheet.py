#!/usr/bin/python3
"""drawing_sheet.py <folder> <page.png> [--scale S]: the two-level drawings of
the folder (every *-bw.png, by name), each enlarged S times, set two to a row
on an A4 page at 300 dpi, as a patent's page of drawings is printed."""

import argparse
import os
import sys

from PIL import Image

WIDTH, HEIGHT, DPI = 2480, 3508, 300


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("folder")
    parser.add_argument("page")
    parser.add_argument("--scale", type=float, default=1.5)
    args = parser.parse_args()
    names = sorted(name for name in os.listdir(args.folder) if name.endswith("-bw.png"))
    if not names:
        print("drawing_sheet: no drawing in %s" % args.folder, file=sys.stderr)
        return 2
    rows = (len(names) + 1) // 2
    cell_width, cell_height = WIDTH // 2, HEIGHT // rows
    page = Image.new("L", (WIDTH, HEIGHT), 255)
    for index, name in enumerate(names):
        drawing = Image.open(os.path.join(args.folder, name)).convert("L")
        size = (round(drawing.width * args.scale), round(drawing.height * args.scale))
        drawing = drawing.resize(size, Image.BILINEAR)
        if drawing.width > cell_width or drawing.height > cell_height:
            print("drawing_sheet: %s does not fit its cell" % name, file=sys.stderr)
            return 2
        row, column = divmod(index, 2)
        page.paste(drawing, (column * cell_width + (cell_width - drawing.width) // 2,
                             row * cell_height + (cell_height - drawing.height) // 2))
    page.point(lambda value: 0 if value < 128 else 255).convert("1").save(args.page, dpi=(DPI, DPI))
    return 0


if __name__ == "__main__":
    sys.exit(main())
