"""The development and held-out glyph sets: which fonts and sizes each holds,
and writing a set with its truth table."""

import json
import os
import shutil
import subprocess
import tempfile

import numpy as np
from PIL import Image
from scipy import ndimage

from benchlib import components

from . import fonts, render

BENCH_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

SINGLES = [chr(c) for c in range(33, 127)] + ["\u2192", "\u0394"]
PAIRS = ["rn", "rt", "ri", "fl", "ft", "tt", "rv"]
TEXTS = SINGLES + PAIRS
DEGRADATIONS = ["clean", "noisy"]

# Held-out glyphs give accuracy signs only: they never feed building data
# or the tuning of a threshold.
SPLITS = {
    "dev": {"fonts": ["liberation-sans", "liberation-serif"], "sizes": [20, 32, 48, 72], "labels": []},
    "heldout": {"fonts": ["dejavu-sans", "dejavu-serif", "freesans", "freeserif"], "sizes": [24, 40, 64],
                "labels": ["dejavu-sans", "freesans"]},
}

HEADER = ["set", "file", "text", "codes", "font", "size", "degradation", "source", "baseline", "cap_line",
          "x_min", "y_min", "x_max", "y_max", "width", "height"]
TABLE = "glyphs.tsv"


class GlyphSetError(Exception):
    pass


def _check_choice(kind, chosen, allowed, split):
    for value in chosen:
        if value not in allowed:
            others = [s for s, choices in SPLITS.items() if s != split and value in choices[kind]]
            if others:
                raise GlyphSetError("refused: %s %s belongs to the %s set, not %s" % (kind[:-1], value, others[0],
                                                                                    split))
            raise GlyphSetError("unknown %s %s" % (kind[:-1], value))


def plan(split, sizes=None, font_names=None, texts=None, degradations=None):
    """The set's choices after the options, checked against the split."""
    if split not in SPLITS:
        raise GlyphSetError("unknown set %s (dev or heldout)" % split)
    choices = SPLITS[split]
    sizes = sorted(set(sizes)) if sizes else choices["sizes"]
    font_names = list(dict.fromkeys(font_names)) if font_names else choices["fonts"]
    texts = list(dict.fromkeys(texts)) if texts else TEXTS
    degradations = list(dict.fromkeys(degradations)) if degradations else DEGRADATIONS
    _check_choice("sizes", sizes, choices["sizes"], split)
    _check_choice("fonts", font_names, choices["fonts"], split)
    for text in texts:
        if text not in TEXTS:
            raise GlyphSetError("no glyph %r in the sets (33..126, \u2192, \u0394, %s)" % (text, " ".join(PAIRS)))
    for degradation in degradations:
        if degradation not in DEGRADATIONS:
            raise GlyphSetError("unknown degradation %s" % degradation)
    return {"split": split, "sizes": sizes, "fonts": font_names, "texts": texts, "degradations": degradations}


def file_name(font_name, size, degradation, text):
    return "%s-%d-%s-%s.png" % (font_name, size, degradation, "".join("u%04x" % ord(c) for c in text))


def codes_of(text):
    return "+".join(str(ord(c)) for c in text)


def _row(split, name, text, font_name, size, degradation, source, baseline, cap_line, grey):
    box = render.ink_box(grey)
    if box is None:
        raise GlyphSetError("%s has no ink" % name)
    height, width = grey.shape
    return [split, name, text, codes_of(text), font_name, size, degradation, source, baseline, cap_line] + box + \
        [width, height]


def render_font(split, font, size, texts, degradations, out_dir):
    """Renders texts of one font and size; the layout and seeds depend on
    the glyph alone, so a subset gives the same files as the full set."""
    layout = render.Layout(font, size, TEXTS)
    rows = []
    singles = {}
    for text in texts:
        tracking = 0.0
        if len(text) > 1:
            separate = sum(singles.setdefault(c, render.components(render.draw(layout, c))) for c in text)
            tracking = render.pair_tracking(layout, text, separate)
        clean = render.draw(layout, text, tracking)
        for degradation in degradations:
            grey = clean if degradation == "clean" else \
                render.add_noise(clean, render.seed_of(font.name, size, text, degradation))
            name = file_name(font.name, size, degradation, text)
            render.write_png(grey, os.path.join(out_dir, name))
            rows.append(_row(split, name, text, font.name, size, degradation, "render", layout.baseline,
                             layout.cap_line, grey))
    return rows


def _label_manifest(font_names, drawings):
    return {"name": "glyph-labels", "filter": "labels", "limit": drawings, "max_atoms": 40,
            "styles": [{"name": name, "font": name} for name in font_names]}


def cut_labels(split, folder, image, font_name, texts, out_dir):
    """The components of class char of one drawing, each cut onto white:
    its own pixels and the antialiased rim that touches no other ink."""
    stem = os.path.splitext(image)[0]
    with Image.open(os.path.join(folder, image)) as picture:
        grey = np.asarray(picture.convert("L"))
    labels, _ = ndimage.label(render.ink_of(grey), structure=render.EIGHT)
    windows = ndimage.find_objects(labels)
    rows = []
    for index, component in enumerate(components.read_tsv(os.path.join(folder, stem + ".cc.tsv"))):
        reference = component["reference"]
        if component["class"] != "char" or ":" not in reference:
            continue
        text = reference.split(":", 1)[1]
        if len(text) != 1 or text not in texts:
            continue
        x0, y0, x1, y1 = component["box"]
        number = labels[y0:y1 + 1, x0:x1 + 1]
        own_values = np.unique(number[number > 0])
        own = None
        for value in own_values:
            rows_window, columns_window = windows[value - 1]
            box = [columns_window.start, rows_window.start, columns_window.stop - 1, rows_window.stop - 1]
            mask = labels == value
            if box == component["box"] and int(mask.sum()) == component["pixels"]:
                own = mask
                break
        if own is None:
            continue
        others = render.ink_of(grey) & ~own
        keep = own | (ndimage.binary_dilation(own, structure=render.EIGHT) &
                      ~ndimage.binary_dilation(others, structure=render.EIGHT))
        margin = 4
        padded = np.pad(np.where(keep, grey, 255).astype(np.uint8), margin, constant_values=255)
        cut = padded[y0:y1 + 2 * margin + 1, x0:x1 + 2 * margin + 1]
        name = "label-%s-%03d.png" % (stem, index)
        render.write_png(cut, os.path.join(out_dir, name))
        rows.append(_row(split, name, text, font_name, 0, "label", stem, -1, -1, cut))
    return rows


def render_labels(split, font_names, drawings, texts, out_dir, quiet):
    """Label glyphs of the kit's check drawings, drawn in the given fonts."""
    if not font_names or drawings <= 0:
        return []
    scratch = tempfile.mkdtemp(prefix="glyph-labels-")
    try:
        manifest = os.path.join(scratch, "labels.json")
        with open(manifest, "w", encoding="utf-8") as handle:
            json.dump(_label_manifest(font_names, drawings), handle)
        folder = os.path.join(scratch, "set")
        result = subprocess.run(["/usr/bin/python3", os.path.join(BENCH_DIR, "make-set"), manifest, "--split",
                                 "check", "--out", folder, "--quiet"],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, universal_newlines=True)
        if result.returncode != 0:
            raise GlyphSetError("make-set failed: %s" % result.stderr.strip())
        with open(os.path.join(folder, "images.txt"), encoding="utf-8") as handle:
            images = [line.strip() for line in handle if line.strip()]
        rows = []
        for image in images:
            stem = os.path.splitext(image)[0]
            font_name = next((f for f in font_names if stem.endswith("-" + f)), None)
            if font_name is not None:
                rows += cut_labels(split, folder, image, font_name, texts, out_dir)
        if not quiet:
            print("labels: %d glyphs from %d drawings" % (len(rows), len(images)))
        return rows
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def _clear(out_dir):
    """Empties a folder that holds an earlier set; refuses any other non-empty folder."""
    if not os.path.exists(out_dir):
        os.makedirs(out_dir)
        return
    table = os.path.join(out_dir, TABLE)
    names = os.listdir(out_dir)
    if names and not os.path.exists(table):
        raise GlyphSetError("refused: %s is not empty and holds no glyph set" % out_dir)
    for name in names:
        if name == TABLE or name.endswith(".png"):
            os.remove(os.path.join(out_dir, name))


def _write_table(out_dir, rows):
    with open(os.path.join(out_dir, TABLE), "w", encoding="utf-8", newline="\n") as handle:
        handle.write("\t".join(HEADER) + "\n")
        for row in rows:
            handle.write("\t".join(str(v) for v in row) + "\n")


def make(choices, out_dir, label_drawings=2, quiet=False):
    """Writes the glyph pictures and glyphs.tsv; returns the number of glyphs."""
    loaded = [fonts.Font(name) for name in choices["fonts"]]
    _clear(out_dir)
    _write_table(out_dir, [])  # claims the folder, so a failed run can be redone
    rows = []
    for font in loaded:
        for size in choices["sizes"]:
            rows += render_font(choices["split"], font, size, choices["texts"], choices["degradations"], out_dir)
    label_fonts = [f for f in choices["fonts"] if f in SPLITS[choices["split"]]["labels"]]
    rows += render_labels(choices["split"], label_fonts, label_drawings, choices["texts"], out_dir, quiet)
    _write_table(out_dir, rows)
    if not quiet:
        print("glyphs %s: %d glyphs in %s" % (choices["split"], len(rows), out_dir))
    return len(rows)
