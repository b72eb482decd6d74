"""Scores stage dumps against the truth: components, groups, regions, text."""

import json
import os
import subprocess

from . import components
from .score import list_images, stem, subset

GROUP_NAMES = {0: "character", 1: "noise", 2: "small dash", 3: "large dash", 4: "line", 5: "graphics",
               6: "small graphics", 7: "special graphics", 8: "dense region", 9: "text dash", 10: "text character",
               11: "graphics character", 12: "non-structure text", 13: "reaction arrow", 14: "separator",
               15: "square bracket", 16: "table", 17: "underline"}

# The groups a component of each truth class should end in; the steps after
# the classification move characters on to groups 10 and 11.
CLASS_GROUPS = {"char": (0, 10, 11), "bond": (4, 5, 6), "hash": (2, 3), "noise": (1,)}


def iou(a, b):
    width = min(a[2], b[2]) - max(a[0], b[0]) + 1
    height = min(a[3], b[3]) - max(a[1], b[1]) + 1
    if width <= 0 or height <= 0:
        return 0.0
    inter = width * height
    area = (a[2] - a[0] + 1) * (a[3] - a[1] + 1) + (b[2] - b[0] + 1) * (b[3] - b[1] + 1) - inter
    return inter / float(area)


def edit_distance(a, b):
    previous = list(range(len(b) + 1))
    for i, ca in enumerate(a, 1):
        current = [i]
        for j, cb in enumerate(b, 1):
            current.append(min(previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (ca != cb)))
        previous = current
    return previous[-1]


def coverage(box, regions):
    """Share of box's pixels inside the union of regions."""
    width = box[2] - box[0] + 1
    height = box[3] - box[1] + 1
    if width <= 0 or height <= 0:
        return 0.0
    covered = 0
    for y in range(box[1], box[3] + 1):
        spans = sorted((max(r[0], box[0]), min(r[2], box[2])) for r in regions if r[1] <= y <= r[3])
        end = box[0] - 1
        for left, right in spans:
            if right <= end:
                continue
            covered += right - max(left, end + 1) + 1
            end = right
    return covered / float(width * height)


def image_page(dump):
    """The dump's page holding the picture: the first image page, else the first page."""
    pages = dump.get("pages", [])
    for page in pages:
        if page.get("kind") == "image":
            return page
    return pages[0] if pages else {}


def drawing_box(truth):
    boxes = [c["box"] for a in truth["atoms"] for c in a["chars"]]
    for bond in truth["bonds"]:
        for s in bond["segments"]:
            boxes.append([int(min(s[0], s[2])), int(min(s[1], s[3])), int(max(s[0], s[2])), int(max(s[1], s[3]))])
    if not boxes:
        return None
    return [min(b[0] for b in boxes), min(b[1] for b in boxes), max(b[2] for b in boxes), max(b[3] for b in boxes)]


def text_of_page(text_page):
    return [block.get("text", "") for block in text_page.get("blocks", [])] + [
        line.get("text", "") for block in text_page.get("blocks", []) for line in block.get("lines", [])]


def match_components(rows, found):
    """Per truth row, the index of the dump component it matches (the
    unused one of best box IoU, at least 0.5), or None."""
    used = set()
    matches = []
    for row in rows:
        best, match = 0.0, None
        for k, component in enumerate(found):
            if k in used:
                continue
            value = iou(row["box"], component.get("box", [0, 0, -1, -1]))
            if value > best:
                best, match = value, k
        if match is not None and best >= 0.5:
            used.add(match)
            matches.append(match)
        else:
            matches.append(None)
    return matches


def count_groups(rows, found, matches, totals, style=None):
    """Adds the matched rows' class-to-group pairs to the totals, and to the
    style's own table when a style is given."""
    per_style = totals["style_confusion"].setdefault(style, {}) if style else None
    for row, match in zip(rows, matches):
        totals["components"] += 1
        if match is None:
            continue
        totals["matched"] += 1
        group = found[match].get("group")
        key = (row["class"], GROUP_NAMES.get(group, str(group)))
        totals["confusion"][key] = totals["confusion"].get(key, 0) + 1
        if per_style is not None:
            per_style[key] = per_style.get(key, 0) + 1


def score_dump(truth, rows, dump, totals):
    page = image_page(dump)
    found = page.get("components", [])
    count_groups(rows, found, match_components(rows, found), totals, truth.get("style"))

    regions = page.get("regions", {}).get("graphical", [])
    box = drawing_box(truth)
    if box:
        totals["drawings"] += 1
        if coverage(box, regions) >= 0.9:
            totals["covered"] += 1

    strings = page.get("page_strings", [])
    for atom in truth["atoms"]:
        if not atom["label"]:
            continue
        totals["labels"] += 1
        label_box = [min(c["box"][0] for c in atom["chars"]), min(c["box"][1] for c in atom["chars"]),
                     max(c["box"][2] for c in atom["chars"]), max(c["box"][3] for c in atom["chars"])]
        if any(s.get("text") == atom["label"] and iou(label_box, s.get("box", [0, 0, -1, -1])) > 0 for s in strings):
            totals["labels_found"] += 1

    score_bonds(truth, page, totals)


def _distance(p, q):
    return ((p[0] - q[0]) ** 2 + (p[1] - q[1]) ** 2) ** 0.5


def drawn_ends(truth, bond):
    """The two drawn ends of a bond along its atoms' line, first at atom a:
    the extreme piece midpoints of a hash, the extreme segment ends otherwise."""
    atom_a, atom_b = truth["atoms"][bond["a"]], truth["atoms"][bond["b"]]
    start, end = (atom_a["x"], atom_a["y"]), (atom_b["x"], atom_b["y"])
    length = _distance(start, end) or 1.0
    ux, uy = (end[0] - start[0]) / length, (end[1] - start[1]) / length
    if bond["stereo"] == "hash":
        points = [((s[0] + s[2]) / 2.0, (s[1] + s[3]) / 2.0) for s in bond["segments"]]
    else:
        points = [(s[0], s[1]) for s in bond["segments"]] + [(s[2], s[3]) for s in bond["segments"]]
    if not points:
        return start, end
    along = [(p[0] - start[0]) * ux + (p[1] - start[1]) * uy for p in points]
    low, high = min(along), max(along)
    return (start[0] + ux * low, start[1] + uy * low), (start[0] + ux * high, start[1] + uy * high)


def matching_bonds(found, ends, tolerance, styles):
    """Composed bonds of the styles whose axis ends lie within tolerance of
    the drawn ends, in either order, with the axis end matched to the first
    drawn end."""
    matches = []
    for bond in found:
        if bond.get("style") not in styles or not bond.get("pieces"):
            continue
        axis = bond.get("axis", [0, 0, 0, 0])
        first, second = (axis[0], axis[1]), (axis[2], axis[3])
        if _distance(first, ends[0]) <= tolerance and _distance(second, ends[1]) <= tolerance:
            matches.append((bond, first, second))
        elif _distance(second, ends[0]) <= tolerance and _distance(first, ends[1]) <= tolerance:
            matches.append((bond, second, first))
    return matches


def score_bonds(truth, page, totals):
    """Drawn hashed wedges and wavy bonds against the composed bonds."""
    tolerance = truth.get("bond_px", 0) / 4.0
    dashed = page.get("dashed_bonds", [])
    wavy = page.get("wavy_bonds", [])
    hashes = [bond for bond in truth["bonds"] if bond["stereo"] == "hash"]
    if not hashes:
        totals["no_hash_images"] += 1
        if not dashed:
            totals["no_hash_empty"] += 1
    for bond in hashes:
        totals["hashes"] += 1
        narrow, wide = drawn_ends(truth, bond)
        matches = matching_bonds(dashed, (narrow, wide), tolerance, (7, 8))
        if len(matches) != 1:
            continue
        found, at_narrow, at_wide = matches[0]
        axis = found["axis"]
        # Style 7 widens towards the axis' second end, 8 towards its first.
        wide_end = (axis[2], axis[3]) if found["style"] == 7 else (axis[0], axis[1])
        if wide_end == at_wide:
            totals["hashes_found"] += 1
    for bond in truth["bonds"]:
        if bond["stereo"] != "wavy":
            continue
        totals["wavy"] += 1
        if len(matching_bonds(wavy, drawn_ends(truth, bond), tolerance, (4,))) == 1:
            totals["wavy_found"] += 1
    # Vectors still marked as wave pieces must belong to an accepted wavy bond.
    accepted = set(tuple(piece.get("ends", [])) for bond in wavy for piece in bond.get("pieces", []))
    for component in page.get("components", []):
        for vector in component.get("vectors", []):
            if vector.get("kind") == 32 and tuple(vector.get("ends", [])) not in accepted:
                totals["stray_wave_marks"] += 1
    for state, key in ((4, "dashed_seconds"), (5, "wavy_seconds")):
        seconds = [t["seconds"] for t in page.get("seconds", []) if t.get("state") == state]
        if seconds:
            totals[key].append(seconds[0])


def score_page_dump(truth, dump, totals):
    """Text lines and captions of a page made by make-page."""
    page = image_page(dump)
    lines = page.get("regions", {}).get("text_lines", [])
    ocr_text = text_of_page(page.get("ocr_text_page", {}))
    for line in truth["lines"]:
        totals["text_lines"] += 1
        if any(iou(line["box"], found) >= 0.5 for found in lines):
            totals["text_lines_found"] += 1
    for drawing in truth["drawings"]:
        caption = drawing["caption"]["text"]
        totals["captions"] += 1
        distance = min([edit_distance(caption, text) for text in ocr_text] or [len(caption)])
        totals["caption_distance"] += distance / float(max(1, len(caption)))


def new_totals():
    return {"components": 0, "matched": 0, "confusion": {}, "drawings": 0, "covered": 0, "labels": 0,
            "labels_found": 0, "text_lines": 0, "text_lines_found": 0, "captions": 0, "caption_distance": 0.0,
            "hashes": 0, "hashes_found": 0, "no_hash_images": 0, "no_hash_empty": 0, "wavy": 0, "wavy_found": 0,
            "stray_wave_marks": 0, "dashed_seconds": [], "wavy_seconds": [], "style_confusion": {}}


def program_command(program):
    """A program path, or a list of the path and its first arguments, as a command list."""
    return list(program) if isinstance(program, (list, tuple)) else [program]


def fired_rules(page):
    """Rule name -> times fired on a dumped page."""
    counts = {}
    for fired in page.get("rules_fired", []):
        counts[fired["rule"]] = counts.get(fired["rule"], 0) + 1
    return counts


def count_rules(totals, picture, page):
    """Adds the rules fired on a picture's page to the totals."""
    counts = fired_rules(page)
    totals.setdefault("rules_per_picture", []).append((picture, counts))
    for rule, times in counts.items():
        fires, pictures = totals.setdefault("rules", {}).get(rule, (0, 0))
        totals["rules"][rule] = (fires + times, pictures + 1)


def format_rules(name, totals):
    """One line: every rule fired, most fired first, with its pictures."""
    rules = sorted(totals.get("rules", {}).items(), key=lambda item: (-item[1][0], item[0]))
    return "  rules fired %s: %s" % (name, ", ".join("%s %d in %d" % (rule, fires, pictures)
                                                    for rule, (fires, pictures) in rules) or "none")


def write_rules(path, totals, set_name=None):
    """<path>: per picture, every rule fired on it and how often."""
    with open(path, "w", encoding="utf-8") as out:
        out.write(("set\t" if set_name is not None else "") + "picture\trule\tfired\n")
        for picture, counts in totals.get("rules_per_picture", []):
            for rule, times in sorted(counts.items()):
                out.write(("%s\t" % set_name if set_name is not None else "") + "%s\t%s\t%d\n" % (picture, rule, times))


def run_stage_dump(stage_dump, image_path, json_path, until, env):
    with open(json_path + ".log", "wb") as log:
        result = subprocess.run(program_command(stage_dump) + ["--until", str(until), "--json", json_path, image_path],
                                stdout=log, stderr=subprocess.STDOUT, env=env)
    return result.returncode


def score_stages(set_dir, out_root, stage_dump, until, env, pages=(), limit=0):
    totals = new_totals()
    failures = 0
    os.makedirs(out_root, exist_ok=True)
    for image in subset(list_images(set_dir), limit):
        dump_path = os.path.join(out_root, stem(image) + ".stages.json")
        if stage_dump and run_stage_dump(stage_dump, os.path.abspath(os.path.join(set_dir, image)), dump_path,
                                         until, env) != 0:
            failures += 1
        if not os.path.exists(dump_path):
            continue
        with open(dump_path, encoding="utf-8") as handle:
            dump = json.load(handle)
        with open(os.path.join(set_dir, stem(image) + ".json"), encoding="utf-8") as handle:
            truth = json.load(handle)
        score_dump(truth, components.read_tsv(os.path.join(set_dir, stem(image) + ".cc.tsv")), dump, totals)
        count_rules(totals, stem(image), image_page(dump))
    write_rules(os.path.join(out_root, "rules.tsv"), totals)
    for page_path in pages:
        dump_path = os.path.join(out_root, stem(page_path) + ".stages.json")
        if stage_dump and run_stage_dump(stage_dump, os.path.abspath(page_path), dump_path, until, env) != 0:
            failures += 1
        if not os.path.exists(dump_path):
            continue
        with open(dump_path, encoding="utf-8") as handle:
            dump = json.load(handle)
        with open(os.path.splitext(page_path)[0] + ".json", encoding="utf-8") as handle:
            score_page_dump(json.load(handle), dump, totals)
    return totals, failures


def class_rates(confusion):
    """Per truth class of CLASS_GROUPS: (components in its groups, matched components)."""
    rates = {}
    for kind, groups in CLASS_GROUPS.items():
        names = {GROUP_NAMES[g] for g in groups}
        rates[kind] = (sum(n for (k, group), n in confusion.items() if k == kind and group in names),
                       sum(n for (k, _), n in confusion.items() if k == kind))
    return rates


def share(part, whole):
    return "%d/%d (%.1f%%)" % (part, whole, 100.0 * part / whole if whole else 0.0)


def format_confusion(confusion, indent):
    """The class-to-group table and the share of each class in its groups."""
    lines = ["%s%s -> %s: %d" % (indent, kind, group, count) for (kind, group), count in sorted(confusion.items())]
    for kind, (right, matched) in class_rates(confusion).items():
        groups = ", ".join(str(g) for g in CLASS_GROUPS[kind])
        lines.append("%s%s in groups %s: %s" % (indent, kind, groups, share(right, matched)))
    return lines


def format_totals(name, totals, failures, by_style=False):

    lines = ["stages %s: components matched %s, drawings covered %s, labels in page strings %s, "
             "text lines found %s, caption edit distance %.2f, dump failures %d"
             % (name, share(totals["matched"], totals["components"]), share(totals["covered"], totals["drawings"]),
                share(totals["labels_found"], totals["labels"]),
                share(totals["text_lines_found"], totals["text_lines"]),
                totals["caption_distance"] / totals["captions"] if totals["captions"] else 0.0, failures)]
    def median(values):
        ordered = sorted(values)
        if not ordered:
            return 0.0
        middle = len(ordered) // 2
        return ordered[middle] if len(ordered) % 2 else (ordered[middle - 1] + ordered[middle]) / 2.0

    lines.append("  bonds: hashed wedges found %s, images without a hash giving no dashed bond %s, "
                 "wavy bonds found %s, vectors marked as wave pieces outside accepted wavy bonds %d, "
                 "median seconds dashed %.4f wavy %.4f"
                 % (share(totals["hashes_found"], totals["hashes"]),
                    share(totals["no_hash_empty"], totals["no_hash_images"]),
                    share(totals["wavy_found"], totals["wavy"]), totals["stray_wave_marks"],
                    median(totals["dashed_seconds"]), median(totals["wavy_seconds"])))
    lines.append(format_rules(name, totals))
    lines += format_confusion(totals["confusion"], "  ")
    if by_style:
        for style, confusion in sorted(totals["style_confusion"].items()):
            lines.append("  style %s:" % style)
            lines += format_confusion(confusion, "    ")
    return "\n".join(lines)
