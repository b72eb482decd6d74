"""Text-and-drawing pages: A4 at 300 dpi with two columns of words, drawings
with captions and an optional table, and the box of every line, word and
character."""

import json
import os
import random

import cairo
import numpy as np
from PIL import Image

DPI = 300
WIDTH, HEIGHT = 2480, 3508
MARGIN = DPI  # one inch
GUTTER = DPI // 2
BODY_PT, CAPTION_PT = 10.0, 9.0
CAPTION_GAP = DPI // 4

WORDS = ("the of and a in to is was for with as by on that from were at which this an be are or "
         "compound reaction yield solution mixture product sample acid base ring atom bond group "
         "temperature stirred added obtained washed dried filtered purified analysis spectrum "
         "column chromatography ethyl methyl phenyl solvent water hours minutes residue crystals "
         "synthesis derivative structure activity inhibitor binding assay series shown figure "
         "table data results observed described previously prepared using method conditions").split()


def _px(points):
    return points * DPI / 72.0


class Writer:
    """Lays out words with cairo's toy text API and records their boxes."""

    def __init__(self, context, face, points):
        self.context = context
        self.face = face
        self.size = _px(points)
        self.line_height = int(round(self.size * 1.2))

    def select(self):
        self.context.select_font_face(self.face, cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_NORMAL)
        self.context.set_font_size(self.size)

    def width(self, text):
        self.select()
        return self.context.text_extents(text).x_advance

    def word(self, text, x, baseline):
        """Draws a word; returns its record with one box per character."""
        self.select()
        chars = []
        pen = x
        for c in text:
            extents = self.context.text_extents(c)
            self.context.move_to(pen, baseline)
            self.context.show_text(c)
            if extents.width > 0:
                x0 = pen + extents.x_bearing
                y0 = baseline + extents.y_bearing
                chars.append({"c": c, "box": _box(x0, y0, x0 + extents.width, y0 + extents.height)})
            pen += extents.x_advance
        return {"text": text, "box": _union([c["box"] for c in chars]), "chars": chars}

    def line(self, words, x, top, role):
        baseline = top + self.size * 0.8
        space = self.width(" ")
        records = []
        for text in words:
            records.append(self.word(text, x, baseline))
            x += self.width(text) + space
        return {"role": role, "text": " ".join(words), "box": _union([w["box"] for w in records]), "words": records}


def _box(x0, y0, x1, y1):
    return [int(np.floor(x0)), int(np.floor(y0)), int(np.ceil(x1)) - 1, int(np.ceil(y1)) - 1]


def _union(boxes):
    if not boxes:
        return [0, 0, 0, 0]
    return [min(b[0] for b in boxes), min(b[1] for b in boxes), max(b[2] for b in boxes), max(b[3] for b in boxes)]


def _fill_words(writer, rng, width):
    words = []
    while True:
        candidate = words + [rng.choice(WORDS)]
        if words and writer.width(" ".join(candidate)) > width:
            return words
        words = candidate
        if writer.width(" ".join(words)) > width:
            return words[:-1] or words


def _wrap(writer, text, width):
    lines, current = [], []
    for word in text.split():
        if current and writer.width(" ".join(current + [word])) > width:
            lines.append(current)
            current = []
        current.append(word)
    if current:
        lines.append(current)
    return lines


def _load_drawing(set_dir, truth_name):
    with open(os.path.join(set_dir, truth_name), encoding="utf-8") as handle:
        truth = json.load(handle)
    with Image.open(os.path.join(set_dir, truth["image"])) as image:
        grey = image.convert("L")
    return truth, grey


def _shift(truth, dx, dy):
    moved = json.loads(json.dumps(truth))
    for atom in moved["atoms"]:
        atom["x"] += dx
        atom["y"] += dy
        for char in atom["chars"]:
            char["box"] = [char["box"][0] + dx, char["box"][1] + dy, char["box"][2] + dx, char["box"][3] + dy]
    for bond in moved["bonds"]:
        bond["segments"] = [[s[0] + dx, s[1] + dy, s[2] + dx, s[3] + dy] for s in bond["segments"]]
    return moved


def make_page(set_dir, out_path, seed, drawings=None, table=None):
    """Writes out_path (PNG) and its truth beside it (.json)."""
    rng = random.Random(seed)
    candidates = sorted(f for f in os.listdir(set_dir) if f.endswith(".json"))
    if not candidates:
        raise ValueError("no drawings in %s" % set_dir)
    count = drawings if drawings else rng.randint(1, 2)
    with_table = rng.random() < 0.5 if table is None else table

    surface = cairo.ImageSurface(cairo.FORMAT_RGB24, WIDTH, HEIGHT)
    context = cairo.Context(surface)
    context.set_source_rgb(1, 1, 1)
    context.paint()
    context.set_source_rgb(0, 0, 0)
    options = cairo.FontOptions()
    options.set_hint_style(cairo.HINT_STYLE_NONE)
    options.set_hint_metrics(cairo.HINT_METRICS_OFF)
    context.set_font_options(options)
    body = Writer(context, "Liberation Serif", BODY_PT)
    caption_writer = Writer(context, "Liberation Sans", CAPTION_PT)

    column_width = (WIDTH - 2 * MARGIN - GUTTER) // 2
    columns = [MARGIN, MARGIN + column_width + GUTTER]
    blocked = {0: [], 1: []}  # y ranges taken per column
    lines, placed = [], []
    pastes = []

    for number in range(count):
        truth, image = _load_drawing(set_dir, rng.choice(candidates))
        column = number % 2
        wide = image.width > column_width
        left = MARGIN if wide else columns[column] + (column_width - image.width) // 2
        caption_text = "Figure %d. Structure of compound %d." % (number + 1, rng.randint(1, 99))
        caption_width = WIDTH - 2 * MARGIN if wide else column_width
        caption_lines = _wrap(caption_writer, caption_text, caption_width)
        height = image.height + CAPTION_GAP + len(caption_lines) * caption_writer.line_height
        top = MARGIN + rng.randint(0, 4) * body.line_height + number * (HEIGHT // 3)
        top = min(top, HEIGHT - MARGIN - height)
        pastes.append((image, left, top))
        caption_records = []
        y = top + image.height + CAPTION_GAP
        for words in caption_lines:
            caption_records.append(caption_writer.line(words, columns[column] if not wide else MARGIN, y, "caption"))
            y += caption_writer.line_height
        lines.extend(caption_records)
        span = (top - body.line_height // 2, y + body.line_height // 2)
        for c in ((0, 1) if wide else (column,)):
            blocked[c].append(span)
        drawing = _shift(truth, left, top)
        placed.append({"image": truth["image"], "box": [left, top, left + image.width - 1, top + image.height - 1],
                       "smiles": truth["smiles"], "caption": {"text": caption_text,
                                                              "box": _union([r["box"] for r in caption_records])},
                       "truth": drawing})

    table_record = None
    if with_table:
        rows = [["Compound", "Yield (%)", "IC50 (nM)"]] + [
            [str(rng.randint(1, 40)), str(rng.randint(10, 99)), str(rng.randint(1, 900))] for _ in range(3)]
        top = HEIGHT - MARGIN - (len(rows) + 1) * body.line_height - 40
        rules, cells = [], []
        y = top
        context.set_line_width(3)
        for index, row in enumerate(rows):
            if index in (0, 1):
                rules.append(_rule(context, y))
                y += 12
            x = MARGIN
            for cell in row:
                cells.append(body.line([cell], x, y, "table"))
                x += 420
            y += body.line_height
        rules.append(_rule(context, y + 6))
        lines.extend(cells)
        table_record = {"box": [MARGIN, top - 2, WIDTH - MARGIN - 1, y + 8], "rules": rules,
                        "rows": rows}
        for c in (0, 1):
            blocked[c].append((top - body.line_height, HEIGHT))

    for column, left in enumerate(columns):
        y = MARGIN
        while y + body.line_height <= HEIGHT - MARGIN:
            clash = [s for s in blocked[column] if s[0] < y + body.line_height and y < s[1]]
            if clash:
                y = max(s[1] for s in clash)
                continue
            lines.append(body.line(_fill_words(body, rng, column_width), left, y, "body"))
            y += body.line_height

    surface.flush()
    stride = surface.get_stride()
    data = np.frombuffer(surface.get_data(), dtype=np.uint8).reshape(HEIGHT, stride // 4, 4)[:, :WIDTH, :3]
    page = Image.fromarray(data[:, :, ::-1].copy()).convert("L")
    for image, left, top in pastes:
        page.paste(image, (left, top))
    page.save(out_path, optimize=False)

    record = {"width": WIDTH, "height": HEIGHT, "dpi": DPI, "seed": seed, "image": os.path.basename(out_path),
              "lines": sorted(lines, key=lambda l: (l["box"][1], l["box"][0])), "drawings": placed,
              "table": table_record}
    with open(os.path.splitext(out_path)[0] + ".json", "w", encoding="utf-8") as handle:
        json.dump(record, handle, indent=1, sort_keys=True)
        handle.write("\n")
    return record


def _rule(context, y):
    context.move_to(MARGIN, y)
    context.line_to(WIDTH - MARGIN, y)
    context.stroke()
    return [MARGIN, int(y) - 2, WIDTH - MARGIN - 1, int(y) + 1]
