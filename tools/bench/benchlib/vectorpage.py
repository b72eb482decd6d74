"""Vector pages: a Letter, A4 or landscape PDF page of body text in columns
with vector drawings of bench sets placed anywhere on it, corners and the
lowest band included, each with a caption under it and scaled so that its
labels stand 5 to 9 points tall, as journals print them. The text is PDF
text in a real font; each drawing is a form holding its set's PDF as it was
written. The same sets and arguments give the same bytes."""

import json
import os
import random
import tempfile

import cairo

from . import poster

# Page sizes in points; landscape is A4 turned.
PAPERS = {"a4": (595.276, 841.89), "letter": (612.0, 792.0), "landscape": (841.89, 595.276)}
TEXT_MARGIN = 54.0         # the text frame's distance from the page edge
DRAWING_MARGIN = 20.0      # drawings may stand this close to the edge
GAP = 10.0                 # white between a drawing (or caption) and text
CAPTION_GAP = 4.0
GUTTER = 18.0
BODY_FONT, CAPTION_FONT = "Liberation Serif", "Liberation Sans"
CAPTION_PT = 7.5
LABEL_PT = (5.0, 9.0)
# Largest drawing on the page; a drawing that stays larger with labels of
# the smallest size is passed over.
MAX_WIDTH, MAX_HEIGHT = 260.0, 220.0
MIN_INTERVAL = 40.0        # narrower free stretches of a line stay empty
ZONES = ("top-left", "top-right", "bottom-left", "bottom-right", "bottom", "top", "left", "right", "middle")

# Label font size over the bond length, per drawer: RDKit's labels are set
# at the style's label_ratio (0.6 by default); Open Babel writes 16-unit
# labels at 40-unit bonds; the Liberation Sans labels are 0.8 of RDKit's.
LABEL_PER_BOND = {"ours": 0.6, "rdkit-outlines": 0.6, "obabel": 0.4, "cairo-outlines": 0.48, "office": 0.48}

WORDS = ("the of and a in to is was for with as by on that from were at which this an be are or "
         "compound reaction yield solution mixture product sample acid base ring atom bond group "
         "temperature stirred added obtained washed dried filtered purified analysis spectrum "
         "column chromatography ethyl methyl phenyl solvent water hours minutes residue crystals "
         "synthesis derivative structure activity inhibitor binding assay series shown figure "
         "table data results observed described previously prepared using method conditions").split()


def drawer_of(truth, drawing):
    """The program that drew a set's PDF: the truth names it for other
    programs; RDKit's own drawings are ours with text labels, else outlined."""
    if truth.get("maker"):
        return truth["maker"]
    return "ours" if "/Font" in drawing.value(drawing.resources) else "rdkit-outlines"


def set_drawings(folder):
    """[(pdf path, truth)] of a vector set, in name order."""
    names = sorted(name for name in os.listdir(folder) if name.endswith(".pdf"))
    found = []
    for name in names:
        truth_path = os.path.join(folder, name[:-4] + ".json")
        if not os.path.exists(truth_path):
            continue
        with open(truth_path, encoding="utf-8") as handle:
            found.append((os.path.join(folder, name), json.load(handle)))
    if not found:
        raise ValueError("%s holds no PDF drawing with its truth" % folder)
    return found


class Lines:
    """Sets words with cairo's text API (real PDF text) and records the box
    of every line, in points, y down."""

    def __init__(self, context, face, points):
        self.context = context
        self.face = face
        self.points = points
        self.height = points * 1.2

    def select(self):
        self.context.select_font_face(self.face, cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_NORMAL)
        self.context.set_font_size(self.points)

    def width(self, text):
        self.select()
        return self.context.text_extents(text).x_advance

    def show(self, text, x, top, role):
        self.select()
        baseline = top + self.points * 0.9
        self.context.move_to(x, baseline)
        self.context.show_text(text)
        extents = self.context.text_extents(text)
        return {"role": role, "text": text,
                "box": _box(x + extents.x_bearing, baseline + extents.y_bearing,
                            x + extents.x_bearing + extents.width, baseline + extents.y_bearing + extents.height)}


def _box(x0, y0, x1, y1):
    return [round(x0, 2), round(y0, 2), round(x1, 2), round(y1, 2)]


def _wrap(lines, words, width):
    rows, current = [], []
    for word in words:
        if current and lines.width(" ".join(current + [word])) > width:
            rows.append(current)
            current = []
        current.append(word)
    if current:
        rows.append(current)
    return rows


def _overlaps(a, b, gap=0.0):
    return a[0] - gap < b[2] and b[0] - gap < a[2] and a[1] - gap < b[3] and b[1] - gap < a[3]


def _position(zone, width, height, page_width, page_height, rng):
    """(left, top) of a block of the size in the zone."""
    low_x, high_x = DRAWING_MARGIN, page_width - DRAWING_MARGIN - width
    low_y, high_y = DRAWING_MARGIN, page_height - DRAWING_MARGIN - height
    if high_x < low_x or high_y < low_y:
        return None
    x, y = rng.uniform(low_x, high_x), rng.uniform(low_y, high_y)
    if "left" in zone:
        x = low_x
    if "right" in zone:
        x = high_x
    if zone.startswith("top"):
        y = low_y
    if zone.startswith("bottom"):
        y = high_y
    return x, y


def _free_stretches(left, right, top, bottom, blocks):
    """The parts of [left, right] that no block meets between top and bottom."""
    stretches = [(left, right)]
    for block in blocks:
        if block[1] >= bottom or block[3] <= top:
            continue
        cut = []
        for a, b in stretches:
            if block[2] <= a or block[0] >= b:
                cut.append((a, b))
                continue
            if block[0] > a:
                cut.append((a, block[0]))
            if block[2] < b:
                cut.append((block[2], b))
        stretches = cut
    return [(a, b) for a, b in stretches if b - a >= MIN_INTERVAL]


def make_vector_page(set_dirs, out_path, seed, paper, count):
    """Writes out_path (PDF) and its truth beside it (.json). Pages of seeds
    in a row take the sets in turn and each set's drawings in turn."""
    if paper not in PAPERS:
        raise ValueError("unknown paper %s" % paper)
    if count < 1:
        raise ValueError("a page holds one drawing or more")
    rng = random.Random(seed)
    page_width, page_height = PAPERS[paper]
    sets = [(folder, set_drawings(folder)) for folder in set_dirs]
    page = poster.FormPage()

    chosen = []
    for index in range(count):
        # Drawing k of the page series (seeds in a row): set k in turn, and
        # that set's drawings in an order fixed by its name, so that the
        # pages of a series show different drawings.
        k = (seed - 1) * count + index
        folder, drawings = sets[k % len(sets)]
        order = list(range(len(drawings)))
        random.Random(os.path.basename(os.path.normpath(folder))).shuffle(order)
        for step in range(len(drawings)):
            path, truth = drawings[order[(k // len(sets) + step) % len(drawings)]]
            if any(item["path"] == path for item in chosen):
                continue
            drawing = page.drawing(path)
            width, height = drawing.box[2] - drawing.box[0], drawing.box[3] - drawing.box[1]
            drawer = drawer_of(truth, drawing)
            bond_pt = truth["bond_px"] * 72.0 / truth["dpi"]
            unit = 1.0 / (LABEL_PER_BOND[drawer] * bond_pt)  # scale per point of label
            largest = min(MAX_WIDTH / width, MAX_HEIGHT / height) / unit
            if largest < LABEL_PT[0]:
                continue
            label_pt = min(rng.uniform(*LABEL_PT), largest)
            chosen.append({"path": path, "truth": truth, "drawer": drawer, "set": os.path.basename(
                os.path.normpath(folder)), "scale": label_pt * unit, "label_pt": label_pt,
                "size": (width * label_pt * unit, height * label_pt * unit)})
            break
        else:
            raise ValueError("%s holds no drawing that fits the page" % folder)

    with tempfile.TemporaryDirectory() as scratch:
        text_pdf = os.path.join(scratch, "text.pdf")
        surface = cairo.PDFSurface(text_pdf, page_width, page_height)
        surface.set_metadata(cairo.PDFMetadata.CREATE_DATE, "2000-01-01T00:00:00Z")
        surface.set_metadata(cairo.PDFMetadata.CREATOR, "bench")
        context = cairo.Context(surface)
        options = cairo.FontOptions()
        options.set_hint_style(cairo.HINT_STYLE_NONE)
        options.set_hint_metrics(cairo.HINT_METRICS_OFF)
        context.set_font_options(options)
        context.set_source_rgb(0, 0, 0)
        body = Lines(context, BODY_FONT, rng.choice((9.0, 9.5, 10.0)))
        caption_lines = Lines(context, CAPTION_FONT, CAPTION_PT)

        blocks, placed, lines = [], [], []
        for number, item in enumerate(chosen, 1):
            width, height = item["size"]
            caption_text = "Figure %d. Structure of compound %d." % (number, rng.randint(1, 99))
            caption_width = max(width, 110.0)
            rows = _wrap(caption_lines, caption_text.split(), caption_width)
            block_width = max(width, max(caption_lines.width(" ".join(r)) for r in rows))
            block_height = height + CAPTION_GAP + len(rows) * caption_lines.height
            spot = None
            for attempt in range(200):
                # Drawing k of the series takes zone k in turn, or the next
                # ones when it finds no room there.
                zone = ZONES[((seed - 1) * count + number - 1 + attempt // 20) % len(ZONES)]
                spot = _position(zone, block_width, block_height, page_width, page_height, rng)
                if spot and not any(_overlaps((spot[0], spot[1], spot[0] + block_width, spot[1] + block_height), b,
                                              2 * GAP) for b in blocks):
                    break
                spot = None
            if spot is None:
                raise ValueError("drawing %d finds no place on the page" % number)
            block_left, top = spot
            left = block_left + (block_width - width) / 2
            y = top + height + CAPTION_GAP
            captions = []
            for row in rows:
                text = " ".join(row)
                captions.append(caption_lines.show(text, block_left + (block_width - caption_lines.width(text)) / 2,
                                                   y, "caption"))
                y += caption_lines.height
            lines.extend(captions)
            blocks.append((block_left, top, block_left + block_width, top + block_height))
            item.update({"box": _box(left, top, left + width, top + height), "zone": zone,
                         "caption": {"text": caption_text, "box": _union([c["box"] for c in captions])}})
            placed.append(item)

        columns = 3 if paper == "landscape" else 2
        column_width = (page_width - 2 * TEXT_MARGIN - (columns - 1) * GUTTER) / columns
        padded = [(b[0] - GAP, b[1] - GAP, b[2] + GAP, b[3] + GAP) for b in blocks]
        for column in range(columns):
            left = TEXT_MARGIN + column * (column_width + GUTTER)
            top = TEXT_MARGIN
            line_number = 0
            while top + body.height <= page_height - TEXT_MARGIN:
                paragraph_end = line_number % 9 == 8
                for a, b in _free_stretches(left, left + column_width, top, top + body.height, padded):
                    words = _fill(body, rng, b - a)
                    if words:
                        lines.append(body.show(" ".join(words), a, top, "body"))
                top += body.height * (1.6 if paragraph_end else 1.0)
                line_number += 1
        surface.finish()

        text_page = poster.Drawing(text_pdf)
        resources = page.copy(text_page)
        content = [b"q", text_page.content, b"Q"]
        for item in placed:
            box = item["box"]
            content.append(page.place(item["path"], item["scale"], box[0], page_height - box[3]).encode("ascii"))
        page.write(out_path, page_width, page_height, b"\n".join(content) + b"\n", resources)

    record = {"paper": paper, "width": page_width, "height": page_height, "seed": seed,
              "image": os.path.basename(out_path), "unit": "pt", "body_pt": body.points,
              "lines": sorted(lines, key=lambda l: (l["box"][1], l["box"][0])),
              "drawings": [{"pdf": os.path.basename(i["path"]), "set": i["set"], "drawer": i["drawer"],
                            "smiles": i["truth"]["smiles"], "source": i["truth"].get("source", ""),
                            "box": i["box"], "zone": i["zone"], "scale": round(i["scale"], 4),
                            "label_pt": round(i["label_pt"], 2), "caption": i["caption"]} for i in placed]}
    with open(os.path.splitext(out_path)[0] + ".json", "w", encoding="utf-8") as handle:
        json.dump(record, handle, indent=1, sort_keys=True)
        handle.write("\n")
    return record


def _fill(lines, rng, width):
    words = []
    while True:
        candidate = words + [rng.choice(WORDS)]
        if lines.width(" ".join(candidate)) > width:
            return words
        words = candidate


def _union(boxes):
    return [min(b[0] for b in boxes), min(b[1] for b in boxes), max(b[2] for b in boxes), max(b[3] for b in boxes)]
