"""Runs a recogniser over a bench set and scores its SDfiles against the truth."""

import concurrent.futures
import json
import math
import os
import shutil
import signal
import statistics
import subprocess
import sys

from rdkit import Chem, RDLogger

RDLogger.DisableLog("rdApp.*")

# Exit statuses talvo-batch documents; anything else, or a signal, is a crash.
DOCUMENTED_STATUSES = {0, 30} | set(range(64, 79))
REPORT_HEADER = "image\trecords\tverdict\tseconds\tpeak_kib\tstatus\tprogram\tcpu_seconds"
# Peers run on the same images in the same run; only status 0 is a normal end.
PEERS = ("osra",)
# "extra": the truth is among the records, but so are others (one drawing, one record).
VERDICTS = ("exact", "stereo-blind", "extra", "wrong", "none", "error", "crash", "timeout")


def list_images(set_dir, pdf=False):
    """The set's images; with pdf, the PDFs of the images that have one
    (vector styles), in the same order."""
    listing = os.path.join(set_dir, "images.txt")
    if os.path.exists(listing):
        with open(listing, encoding="utf-8") as handle:
            images = [line.strip() for line in handle if line.strip()]
    else:
        images = sorted(f for f in os.listdir(set_dir)
                        if f.endswith((".png", ".jpg")) and os.path.exists(os.path.join(set_dir, stem(f) + ".json")))
    if pdf:
        images = [os.path.splitext(f)[0] + ".pdf" for f in images]
        images = [f for f in images if os.path.exists(os.path.join(set_dir, f))]
    return images


def subset(images, limit):
    """limit images spread over the list with a stride prime to its length,
    so that sets listed molecule by molecule keep every style."""
    count = len(images)
    if not limit or limit >= count:
        return images
    stride = count // limit + 1
    while math.gcd(stride, count) != 1:
        stride += 1
    return [images[(i * stride) % count] for i in range(limit)]


def stem(image):
    return os.path.splitext(os.path.basename(image))[0]


def load_truth(set_dir, image):
    with open(os.path.join(set_dir, stem(image) + ".json"), encoding="utf-8") as handle:
        return json.load(handle)


def write_truth_sdf(truth_path, sdf_path, drop_stereo):
    """The oracle: the truth molecule as the SDfile (stereo removed on request)."""
    with open(truth_path, encoding="utf-8") as handle:
        record = json.load(handle)
    mol = Chem.MolFromSmiles(record["smiles"])
    if drop_stereo:
        Chem.RemoveStereochemistry(mol)
    writer = Chem.SDWriter(sdf_path)
    writer.write(mol)
    writer.close()


def canonical_or_none(mol, stereo):
    """Canonical SMILES; without stereo, only stereochemistry is dropped (isotopes stay)."""
    if mol is None:
        return None
    try:
        mol = Chem.Mol(mol)
        if not stereo:
            Chem.RemoveStereochemistry(mol)
        return Chem.MolToSmiles(mol, isomericSmiles=True)
    except Exception:  # RDKit raises its own types for odd records
        return None


def read_records(sdf_path):
    """The SDfile's molecules (None for a record RDKit cannot read); [] without a file."""
    if not os.path.exists(sdf_path):
        return []
    try:
        return list(Chem.SDMolSupplier(sdf_path, sanitize=True, removeHs=True))
    except OSError:
        return []


def judge(records, truth):
    """exact or stereo-blind only for one record that is the truth; the truth
    among other records is "extra"."""
    if not records:
        return "none"
    truth_mol = Chem.MolFromSmiles(truth["smiles"])
    exact = [canonical_or_none(m, True) for m in records]
    flat = [canonical_or_none(m, False) for m in records]
    found_exact = canonical_or_none(truth_mol, True) in exact
    found_flat = canonical_or_none(truth_mol, False) in flat
    if len(records) > 1 and (found_exact or found_flat):
        return "extra"
    if found_exact:
        return "exact"
    if found_flat:
        return "stereo-blind"
    return "wrong"


def parse_time(path):
    """(seconds, peak KiB, signal or 0, processor seconds) from GNU time's
    output file; processor seconds are user and system time of the program
    and its children, on every core."""
    seconds, peak, killed, cpu = 0.0, 0, 0, 0.0
    try:
        with open(path, encoding="utf-8", errors="replace") as handle:
            lines = [line.strip() for line in handle if line.strip()]
    except OSError:
        return seconds, peak, killed, cpu
    for line in lines:
        if line.startswith("Command terminated by signal"):
            try:
                killed = int(line.split()[-1])
            except ValueError:
                killed = -1
    if lines:
        fields = lines[-1].split()
        if len(fields) == 4:
            try:
                seconds, peak = float(fields[0]), int(fields[1])
                cpu = float(fields[2]) + float(fields[3])
            except ValueError:
                seconds, peak, cpu = 0.0, 0, 0.0
    return seconds, peak, killed, cpu


def command_for(runner, program, image_path, out_dir, truth_path, boxes=False):
    """boxes: each record gives the box it was read from."""
    if runner == "talvo-batch":
        command = list(program) if isinstance(program, (list, tuple)) else [program]
        return command + ["-x", "yes", "-d", out_dir, image_path] + (["--indicate-coordinates=yes"] if boxes else [])
    if runner == "osra":
        return [program, "-f", "sdf", "-w", os.path.join(out_dir, stem(image_path) + ".sdf")] + (
            ["-c"] if boxes else []) + [image_path]
    sdf = os.path.join(out_dir, stem(image_path) + ".sdf")
    flag = ["--drop-stereo"] if runner == "drop-stereo" else []
    return [sys.executable, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "score"),
            "--write-truth", truth_path, sdf] + flag


def run_program(runner, program, image_path, out_dir, truth_path, timeout, env, boxes=False):
    """Runs one recogniser on one image into a fresh out_dir.
    Returns (status or None on timeout, seconds, peak KiB, signal or 0,
    processor seconds, records)."""
    # A previous run's files must never be scored as this run's.
    shutil.rmtree(out_dir, ignore_errors=True)
    if os.path.lexists(out_dir):
        os.remove(out_dir)
    os.makedirs(out_dir)
    time_file = os.path.join(out_dir, "time.txt")
    command = ["/usr/bin/time", "-f", "%e %M %U %S", "-o", time_file] + command_for(
        runner, program, image_path, out_dir, truth_path, boxes)
    with open(os.path.join(out_dir, "stdout.txt"), "wb") as out, open(os.path.join(out_dir, "stderr.txt"), "wb") as err:
        # A session of its own, so that a timeout ends the program, not only GNU time.
        process = subprocess.Popen(command, stdout=out, stderr=err, cwd=out_dir, env=env, start_new_session=True)
        try:
            status = process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
            status = None
    seconds, peak, killed, cpu = parse_time(time_file)
    if status is None:
        seconds = float(timeout)
    records = read_records(os.path.join(out_dir, stem(image_path) + ".sdf"))
    return status, seconds, peak, killed, cpu, records


def run_verdict(runner, status, killed):
    """timeout, crash or error for a run that did not end normally; None otherwise."""
    if status is None:
        return "timeout"
    if killed or status < 0 or (runner not in PEERS and status not in DOCUMENTED_STATUSES):
        return "crash"
    if status != 0:
        return "error"
    return None


def status_field(status, killed):
    return "timeout" if status is None else (-killed if killed else status)


def score_image(runner, program, set_dir, image, out_root, timeout, env):
    image_path = os.path.abspath(os.path.join(set_dir, image))
    truth_path = os.path.join(os.path.abspath(set_dir), stem(image) + ".json")
    out_dir = os.path.join(out_root, stem(image))
    status, seconds, peak, killed, cpu, records = run_program(runner, program, image_path, out_dir, truth_path,
                                                              timeout, env)
    verdict = run_verdict(runner, status, killed) or judge(records, load_truth(set_dir, image))
    return {"image": image, "records": len(records), "verdict": verdict, "seconds": seconds, "peak_kib": peak,
            "status": status_field(status, killed), "program": runner if runner in PEERS else "talvo-batch",
            "cpu_seconds": cpu}


def counts(rows):
    exact = sum(1 for r in rows if r["verdict"] == "exact")
    return {
        "exact": exact,
        "blind": exact + sum(1 for r in rows if r["verdict"] == "stereo-blind"),
        "median": statistics.median([r["seconds"] for r in rows]) if rows else 0.0,
        "cpu_median": statistics.median([r["cpu_seconds"] for r in rows]) if rows else 0.0,
        "peak": max([r["peak_kib"] for r in rows] or [0]) / 1024.0,
    }


def summary(name, rows):
    count = len(rows)

    def share(n):
        return "%d (%.1f%%)" % (n, 100.0 * n / count if count else 0.0)

    c = counts(rows)
    exact, blind, median, peak = c["exact"], c["blind"], c["median"], c["peak"]
    extra = sum(1 for r in rows if r["verdict"] == "extra")
    none = sum(1 for r in rows if r["verdict"] == "none")
    crashes = sum(1 for r in rows if r["verdict"] in ("crash", "timeout"))
    return ("bench %s: %d images, exact %s, stereo-blind or better %s, truth with extra records %d, no structure %d,"
            " crashes %d, median %.2f s, max %.1f MiB" % (name, count, share(exact), share(blind), extra, none, crashes,
                                                          median, peak))


def ratio(ours, theirs):
    return "%.2f" % (ours / theirs) if theirs else "-"


def comparison(name, rows, peer, peer_rows):
    """Both programs on the same images: exact-match difference, median-time
    (elapsed and processor) and peak-memory ratios (ours over the peer's)."""
    ours, theirs = counts(rows), counts(peer_rows)
    return ("side by side %s: exact talvo-batch %d, %s %d, difference %+d; median s %.2f / %.2f, ratio %s;"
            " max MiB %.1f / %.1f, ratio %s; median processor s %.2f / %.2f, ratio %s"
            % (name, ours["exact"], peer, theirs["exact"], ours["exact"] - theirs["exact"], ours["median"],
               theirs["median"], ratio(ours["median"], theirs["median"]), ours["peak"], theirs["peak"],
               ratio(ours["peak"], theirs["peak"]), ours["cpu_median"], theirs["cpu_median"],
               ratio(ours["cpu_median"], theirs["cpu_median"])))


def write_tsv(path, header, rows):
    """One line a row with the header's fields in order; floats with two decimals."""
    columns = header.split("\t")
    with open(path, "w", encoding="utf-8") as handle:
        handle.write(header + "\n")
        for r in rows:
            handle.write("\t".join("%.2f" % r[c] if isinstance(r[c], float) else str(r[c]) for c in columns) + "\n")


def write_report(path, rows):
    write_tsv(path, REPORT_HEADER, rows)


def run_set(set_dir, out_root, runner, program, name, limit, timeout, home, pdf=False, peer=None,
            peer_program=None, jobs=1):
    """Scores every image; with a peer, the peer runs on each image right
    after the program, into <out>/<peer>/<image>; jobs images run at once.
    Returns (rows, peer rows), in the order of the images."""
    images = subset(list_images(set_dir, pdf), limit)
    os.makedirs(out_root, exist_ok=True)
    env = dict(os.environ)
    if home:
        os.makedirs(home, exist_ok=True)
        env["HOME"] = home

    def score_both(image):
        row = score_image(runner, program, set_dir, image, out_root, timeout, env)
        peer_row = None
        if peer:
            peer_row = score_image(peer, peer_program or peer, set_dir, image, os.path.join(out_root, peer),
                                   timeout, env)
        return row, peer_row

    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, jobs)) as pool:
        results = list(pool.map(score_both, images))
    rows = [r for r, _ in results]
    peer_rows = [p for _, p in results if p is not None]
    write_report(os.path.join(out_root, "report.tsv"), rows + peer_rows)
    return rows, peer_rows


def style_of_row(set_dir, row):
    return load_truth(set_dir, row["image"]).get("style", "")


def style_lines(set_dir, name, rows, peer=None, peer_rows=()):
    """One line per style of the set, smallest drawings first (by the
    median bond length of the style's truths), then by name: the images,
    exact and stereo-blind or better of the program and of the peer side by
    side, and the program's median seconds."""
    by_style = {}
    bonds = {}
    for row in rows:
        truth = load_truth(set_dir, row["image"])
        style = truth.get("style", "")
        by_style.setdefault(style, []).append(row)
        bonds.setdefault(style, []).append(float(truth.get("bond_px", 0.0)))
    order = sorted(by_style, key=lambda style: (statistics.median(bonds[style]), style))
    peer_by_style = {}
    for row in peer_rows:
        peer_by_style.setdefault(style_of_row(set_dir, row), []).append(row)
    lines = []
    for style in order:
        ours = by_style[style]
        c = counts(ours)
        line = "style %s %s: %d images, exact %d (%.1f%%), stereo-blind or better %d (%.1f%%), median %.2f s" % (
            name, style, len(ours), c["exact"], 100.0 * c["exact"] / len(ours), c["blind"],
            100.0 * c["blind"] / len(ours), c["median"])
        theirs = peer_by_style.get(style, [])
        if peer and theirs:
            p = counts(theirs)
            line += "; %s exact %d (%.1f%%), stereo-blind or better %d (%.1f%%)" % (
                peer, p["exact"], 100.0 * p["exact"] / len(theirs), p["blind"], 100.0 * p["blind"] / len(theirs))
        lines.append(line)
    return lines


# Pages made by make-page or make-vector-page: several drawings among body
# text, captions and a table.
PAGE_HEADER = ("page\tdrawings\texact\tblind\tphantom\trecords\tverdict\tseconds\tpeak_kib\tstatus\tprogram"
               "\tcpu_seconds")
DRAWING_HEADER = "page\tdrawing\tdrawer\tset\tpdf\tlabel_pt\tzone\tverdict\twrong\tprogram"
# The resolution OSRA reads a PDF page at: Debian's OSRA reads PDFs through
# ghostscript, which the bench does not need, so the page is rasterised first.
PEER_PAGE_DPI = 300


def sdf_fields(sdf_path):
    """Per record of the SDfile, its data fields {name: first value line}."""
    try:
        with open(sdf_path, encoding="utf-8", errors="replace") as handle:
            text = handle.read()
    except OSError:
        return []
    records = []
    for block in text.split("$$$$")[:-1]:
        lines = block.splitlines()
        fields = {}
        for i, line in enumerate(lines[:-1]):
            if line.startswith(">") and "<" in line and ">" in line[1:]:
                fields[line[line.index("<") + 1:line.rindex(">")]] = lines[i + 1].strip()
        records.append(fields)
    return records


def _number(fields, name):
    try:
        return float(fields[name])
    except (KeyError, ValueError):
        return None


def record_box(fields, page_size):
    """A record's box as shares of the page, [x0, y0, x1, y1] y down, or None:
    talvo-batch's X, Y, WIDTH and HEIGHT in the units of PAGE.WIDTH and
    PAGE.HEIGHT (or IMAGE.WIDTH and IMAGE.HEIGHT), OSRA's Surrounding_box
    (x0xy0-x1xy1) in the pixels of the page_size picture it read."""
    box = fields.get("Surrounding_box")
    if box and page_size:
        try:
            (x0, y0), (x1, y1) = [[float(v) for v in corner.split("x")] for corner in box.split("-")]
        except ValueError:
            return None
        return [x0 / page_size[0], y0 / page_size[1], x1 / page_size[0], y1 / page_size[1]]
    values = [_number(fields, name) for name in ("X", "Y", "WIDTH", "HEIGHT")]
    width = _number(fields, "PAGE.WIDTH") or _number(fields, "IMAGE.WIDTH")
    height = _number(fields, "PAGE.HEIGHT") or _number(fields, "IMAGE.HEIGHT")
    if None in values or not width or not height:
        return None
    x, y, w, h = values
    return [x / width, y / height, (x + w) / width, (y + h) / height]


def on_drawing(box, drawings, page_size):
    """The index of the drawing (box in the page's units) whose box holds
    the centre of a record's box (shares of the page), or None."""
    if box is None or not page_size:
        return None
    x, y = (box[0] + box[2]) / 2 * page_size[0], (box[1] + box[3]) / 2 * page_size[1]
    for index, drawing in enumerate(drawings):
        x0, y0, x1, y1 = drawing["box"]
        if x0 <= x <= x1 and y0 <= y <= y1:
            return index
    return None


def match_page(records, drawings, boxes=None, page_size=None):
    """Per drawing "exact", "found" (its molecule once stereo is dropped from
    both) or "missed", each record standing for one drawing at most (exact
    matches first); and the number of records that are no drawing of the
    page (read from text, captions or the table, or a drawing read wrong).
    With the records' boxes (shares of the page) and the page size, a third
    list counts per drawing the records of the second kind on it (wrong or
    split reads)."""
    exact = [canonical_or_none(m, True) for m in records]
    flat = [canonical_or_none(m, False) for m in records]
    wanted = []
    for drawing in drawings:
        mol = Chem.MolFromSmiles(drawing["smiles"])
        wanted.append((canonical_or_none(mol, True), canonical_or_none(mol, False)))
    verdicts = ["missed"] * len(drawings)
    claimed = set()
    for index, (want_exact, _) in enumerate(wanted):
        match = next((i for i, s in enumerate(exact) if i not in claimed and s == want_exact), None)
        if match is not None:
            verdicts[index] = "exact"
            claimed.add(match)
    for index, (_, want_flat) in enumerate(wanted):
        if verdicts[index] != "missed":
            continue
        match = next((i for i, s in enumerate(flat) if i not in claimed and s == want_flat), None)
        if match is not None:
            verdicts[index] = "found"
            claimed.add(match)
    wrong = [0] * len(drawings)
    for i in range(len(records)):
        if i not in claimed and boxes and i < len(boxes):
            index = on_drawing(boxes[i], drawings, page_size)
            if index is not None:
                wrong[index] += 1
    if boxes is None:
        return verdicts, len(records) - len(claimed)
    return verdicts, len(records) - len(claimed), wrong


def judge_page(records, drawings):
    """(exact, stereo-blind or better, phantom) of match_page."""
    verdicts, phantom = match_page(records, drawings)
    return verdicts.count("exact"), len(verdicts) - verdicts.count("missed"), phantom


def rasterise_page(page_path, folder):
    """A PDF page as the grey 300-dpi PNG a peer reads; other pages as they are."""
    if not page_path.lower().endswith(".pdf"):
        return page_path
    os.makedirs(folder, exist_ok=True)
    target = os.path.join(folder, stem(page_path))
    subprocess.run(["pdftoppm", "-r", str(PEER_PAGE_DPI), "-gray", "-png", "-singlefile", page_path, target],
                   check=True)
    return target + ".png"


def score_page(runner, program, page_path, out_root, timeout, env):
    with open(os.path.splitext(page_path)[0] + ".json", encoding="utf-8") as handle:
        truth = json.load(handle)
    drawings = truth["drawings"]
    # Vector pages give their size in points; the records' boxes are placed
    # on it to tell a drawing read wrong from a structure made of text.
    page_size = (truth["width"], truth["height"]) if truth.get("unit") == "pt" else None
    out_dir = os.path.join(out_root, stem(page_path))
    source = os.path.abspath(page_path)
    picture_size = None
    if runner in PEERS:
        source = rasterise_page(source, os.path.join(out_root, "pictures"))
        if page_size:
            from PIL import Image
            with Image.open(source) as picture:
                picture_size = picture.size
    status, seconds, peak, killed, cpu, records = run_program(runner, program, source, out_dir, None, timeout, env,
                                                              bool(page_size))
    verdict = run_verdict(runner, status, killed)
    wrong = [0] * len(drawings)
    if verdict is None and page_size:
        fields = sdf_fields(os.path.join(out_dir, stem(source) + ".sdf"))
        boxes = [record_box(f, picture_size) for f in fields] if len(fields) == len(records) else []
        verdicts, phantom, wrong = match_page(records, drawings, boxes, page_size)
    elif verdict is None:
        verdicts, phantom = match_page(records, drawings)
    else:
        verdicts, phantom = ["missed"] * len(drawings), 0
    exact = verdicts.count("exact")
    return {"image": os.path.basename(page_path), "drawings": len(drawings), "exact": exact,
            "blind": len(verdicts) - verdicts.count("missed"), "phantom": phantom, "records": len(records),
            "verdict": verdict or "read", "seconds": seconds, "peak_kib": peak,
            "status": status_field(status, killed), "program": runner if runner in PEERS else "talvo-batch",
            "cpu_seconds": cpu,
            "per_drawing": [dict(d, verdict=v, wrong=w) for d, v, w in zip(drawings, verdicts, wrong)]}


def page_summary(name, rows):
    pages = len(rows)
    drawings = sum(r["drawings"] for r in rows)
    exact = sum(r["exact"] for r in rows)
    blind = sum(r["blind"] for r in rows)
    clean = sum(1 for r in rows if r["verdict"] == "read" and r["phantom"] == 0)
    crashes = sum(1 for r in rows if r["verdict"] in ("crash", "timeout"))
    c = counts(rows)

    def share(n, of):
        return "%d (%.1f%%)" % (n, 100.0 * n / of if of else 0.0)

    return ("bench pages %s: %d pages, %d drawings, exact %s, stereo-blind or better %s, pages without a structure"
            " from text %s, crashes %d, median %.2f s, max %.1f MiB" % (name, pages, drawings, share(exact, drawings),
                                                                      share(blind, drawings), share(clean, pages),
                                                                      crashes, c["median"], c["peak"]))


def _page_counts(row):
    text = "found %d, exact %d, extra %d" % (row["blind"], row["exact"], row["phantom"])
    on_drawings = sum(d.get("wrong", 0) for d in row["per_drawing"])
    if on_drawings:
        text += " (%d on drawings)" % on_drawings
    if row["verdict"] != "read":
        text += " (%s)" % row["verdict"]
    return text


def page_lines(rows, peer=None, peer_rows=()):
    """One line per page and one per drawer (the drawers pages name): the
    program's drawings found, exact and extra records beside the peer's.
    Extra records are those that are no drawing of the page; those whose
    box lies on a drawing (a drawing read wrong or split) count as wrong
    records of its drawer."""
    by_page = {r["image"]: r for r in peer_rows}
    lines = []
    for row in rows:
        line = "page %s: %d drawings; talvo-batch %s" % (row["image"], row["drawings"], _page_counts(row))
        if peer and row["image"] in by_page:
            line += "; %s %s" % (peer, _page_counts(by_page[row["image"]]))
        lines.append(line)
    drawers = sorted({d.get("drawer") for r in rows for d in r["per_drawing"] if d.get("drawer")})
    for drawer in drawers:
        parts = []
        for program, program_rows in (("talvo-batch", rows), (peer, peer_rows)):
            if not program or not program_rows:
                continue
            drawn = [d for r in program_rows for d in r["per_drawing"] if d.get("drawer") == drawer]
            verdicts = [d["verdict"] for d in drawn]
            count = len(verdicts)
            found = count - verdicts.count("missed")
            exact = verdicts.count("exact")
            parts.append("%s found %d (%.1f%%), exact %d (%.1f%%), wrong records %d" % (
                program, found, 100.0 * found / count, exact, 100.0 * exact / count,
                sum(d.get("wrong", 0) for d in drawn)))
        count = sum(1 for r in rows for d in r["per_drawing"] if d.get("drawer") == drawer)
        lines.append("drawer %s: %d drawings; %s" % (drawer, count, "; ".join(parts)))
    return lines


def write_page_report(path, rows):
    with open(path, "w", encoding="utf-8") as handle:
        handle.write(PAGE_HEADER + "\n")
        for r in rows:
            handle.write("%s\t%d\t%d\t%d\t%d\t%d\t%s\t%.2f\t%d\t%s\t%s\t%.2f\n" % (
                r["image"], r["drawings"], r["exact"], r["blind"], r["phantom"], r["records"], r["verdict"],
                r["seconds"], r["peak_kib"], r["status"], r["program"], r["cpu_seconds"]))


def write_drawing_report(path, rows):
    with open(path, "w", encoding="utf-8") as handle:
        handle.write(DRAWING_HEADER + "\n")
        for r in rows:
            for index, d in enumerate(r["per_drawing"], 1):
                handle.write("\t".join(str(v) for v in (
                    r["image"], index, d.get("drawer", ""), d.get("set", ""), d.get("pdf", d.get("image", "")),
                    d.get("label_pt", ""), d.get("zone", ""), d["verdict"], d.get("wrong", 0), r["program"])) + "\n")


def run_pages(pages, out_root, program, timeout, home, peer=None, peer_program=None, jobs=1):
    """Scores every page, jobs pages at once, the peer on each page right
    after the program; returns (rows, peer rows) in the order of the pages
    and writes <out>/pages.tsv and <out>/drawings.tsv."""
    os.makedirs(out_root, exist_ok=True)
    env = dict(os.environ)
    if home:
        # The programs run in their output folders.
        os.makedirs(home, exist_ok=True)
        env["HOME"] = os.path.abspath(home)

    def score_both(page):
        row = score_page("talvo-batch", program, page, out_root, timeout, env)
        peer_row = None
        if peer:
            peer_row = score_page(peer, peer_program or peer, page, os.path.join(out_root, peer), timeout, env)
        return row, peer_row

    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, jobs)) as pool:
        results = list(pool.map(score_both, pages))
    rows = [r for r, _ in results]
    peer_rows = [p for _, p in results if p is not None]
    write_page_report(os.path.join(out_root, "pages.tsv"), rows + peer_rows)
    write_drawing_report(os.path.join(out_root, "drawings.tsv"), rows + peer_rows)
    return rows, peer_rows
