"""Real drawings with reference molfiles: a picture is read when the Standard
InChI of all records written for it, taken as one molecule, equals the
reference's. References without an InChI are counted apart."""

import concurrent.futures
import hashlib
import os
import random
import re
import statistics

from openbabel import openbabel as ob
from openbabel import pybel

from . import score

ob.obErrorLog.StopLogging()

IMAGE_SUFFIXES = (".png", ".PNG", ".jpg", ".jpeg", ".tif", ".tiff", ".gif", ".bmp")
RECORD_SUFFIXES = {".mol": "mol", ".sdf": "sdf", ".sd": "sdf"}
REPORT_HEADER = ("set\tpicture\tprogram\trecords\tverdict\tclass\tdetail\tseconds\tpeak_kib\tcpu_seconds\tstatus"
                 "\treference_inchi\tinchi\tstage")
# Miss classes: the first way, in this order, in which the two molecules differ.
CLASSES = ("none", "split", "formula", "carbons", "bonds", "charges", "stereo", "other")
CHARGE_LAYERS = ("q", "p")
STEREO_LAYERS = ("b", "t", "m", "s")


class Picture:
    def __init__(self, set_name, name, image, reference):
        self.set_name, self.name, self.image, self.reference = set_name, name, image, reference


def set_folders(real_dir):
    return os.path.join(real_dir, "images"), os.path.join(real_dir, "refs")


def list_pictures(images_dir, refs_dir, set_name):
    """Every picture with its reference of the same name (None when missing), by name."""
    references = {}
    for entry in sorted(os.listdir(refs_dir)):
        stem_name, suffix = os.path.splitext(entry)
        if suffix.lower() in RECORD_SUFFIXES:
            references.setdefault(stem_name, os.path.join(refs_dir, entry))
    pictures = []
    for entry in sorted(os.listdir(images_dir)):
        stem_name, suffix = os.path.splitext(entry)
        if suffix in IMAGE_SUFFIXES:
            pictures.append(Picture(set_name, stem_name, os.path.join(images_dir, entry),
                                    references.get(stem_name)))
    return pictures


FOLDS = ("A", "B")


def document_of(set_name, picture_name):
    """The document a picture comes from: the patent of a USPTO picture
    (US07314576-20080101-C00010), of a CLEF one (US20030130506A1_p0003_...),
    the JPO document (2008001854_24_chem); a UOB picture is one molecule."""
    if set_name == "USPTO":
        return picture_name.split("-", 1)[0]
    if set_name in ("CLEF", "JPO"):
        return picture_name.split("_", 1)[0]
    return picture_name


def fold(pictures, which):
    """The pictures of fold A or B: whole documents, taken in the order of a
    hash of their names, each to the fold that holds fewer pictures so far,
    so that the folds are the same every run and about equal in size."""
    documents = {}
    for picture in pictures:
        documents.setdefault(document_of(picture.set_name, picture.name), []).append(picture)
    order = sorted(documents, key=lambda d: (hashlib.sha1(d.encode()).hexdigest(), d))
    chosen = {name: [] for name in FOLDS}
    for document in order:
        smaller = min(FOLDS, key=lambda name: (len(chosen[name]), name))
        chosen[smaller] += documents[document]
    return sorted(chosen[which], key=lambda p: p.name)


def sample(pictures, count, seed):
    """A fixed sample: the same count and seed give the same pictures."""
    if not count or count >= len(pictures):
        return list(pictures)
    chosen = random.Random(seed).sample(range(len(pictures)), count)
    return [pictures[i] for i in sorted(chosen)]


def read_molecules(path):
    """The non-empty records of a molfile or SDfile; [] when it cannot be read."""
    kind = RECORD_SUFFIXES.get(os.path.splitext(path)[1].lower())
    if kind is None or not os.path.isfile(path):
        return []
    try:
        return [m.OBMol for m in pybel.readfile(kind, path) if m.OBMol.NumAtoms() > 0]
    except (OSError, StopIteration):
        return []


def inchi_of(molecules):
    """The Standard InChI of the records taken together as one molecule; ""
    when there are none or the InChI cannot be made."""
    if not molecules:
        return ""
    whole = ob.OBMol(molecules[0])
    for other in molecules[1:]:
        whole += other
    return pybel.Molecule(whole).write("inchi").strip()


def written_records(out_dir):
    """Every record the run wrote into its (fresh) folder."""
    molecules = []
    for entry in sorted(os.listdir(out_dir)) if os.path.isdir(out_dir) else []:
        molecules += read_molecules(os.path.join(out_dir, entry))
    return molecules


def layers(inchi):
    """{layer letter: text}, the formula under "formula"; isotopic layers keep
    an "i" prefix so that they never mix with the main ones."""
    parts = inchi.split("/")[1:] if inchi.startswith("InChI=") else []
    result = {"formula": parts[0] if parts else ""}
    prefix = ""
    for part in parts[1:]:
        if not part:
            continue
        if part[0] == "i":
            prefix = "i"
        result[prefix + part[0]] = part[1:]
    return result


def formula_counts(formula):
    """(element counts over all fragments, fragment count) of an InChI formula."""
    counts, fragments = {}, 0
    for piece in formula.split("."):
        match = re.match(r"^(\d*)(.*)$", piece)
        times = int(match.group(1) or 1)
        fragments += times
        for element, number in re.findall(r"([A-Z][a-z]?)(\d*)", match.group(2)):
            counts[element] = counts.get(element, 0) + times * int(number or 1)
    return counts, fragments


def formula_difference(ours, reference):
    """Heavy elements whose counts differ, as "N-1 O+1" (ours less the reference)."""
    elements = sorted((set(ours) | set(reference)) - {"H"})
    return " ".join("%s%+d" % (e, ours.get(e, 0) - reference.get(e, 0)) for e in elements
                    if ours.get(e, 0) != reference.get(e, 0))


def miss_class(reference_inchi, inchi, records):
    """(class, detail) of a miss: what first differs between the two molecules."""
    if records == 0:
        return "none", ""
    if not inchi:
        return "other", "no InChI"
    ours, theirs = layers(inchi), layers(reference_inchi)
    our_counts, our_fragments = formula_counts(ours["formula"])
    their_counts, their_fragments = formula_counts(theirs["formula"])
    if records > max(1, their_fragments) or our_fragments > their_fragments:
        return "split", "%d records, %d fragments; reference %d" % (records, our_fragments, their_fragments)
    difference = formula_difference(our_counts, their_counts)
    if difference:
        only_carbon = " " not in difference and difference[:1] == "C" and difference[1:2] in "+-"
        return ("carbons" if only_carbon else "formula"), difference
    if our_counts.get("H", 0) != their_counts.get("H", 0) or ours.get("c") != theirs.get("c") or \
            ours.get("h") != theirs.get("h"):
        return "bonds", "H%+d" % (our_counts.get("H", 0) - their_counts.get("H", 0))
    for kind, names in (("charges", CHARGE_LAYERS), ("stereo", STEREO_LAYERS)):
        if any(ours.get(n) != theirs.get(n) for n in names):
            return kind, ""
    return "other", ""


def reference_inchi(picture):
    return inchi_of(read_molecules(picture.reference)) if picture.reference else ""


def judge(picture, reference, molecules):
    """(verdict, class, detail, InChI) of what a run wrote."""
    inchi = inchi_of(molecules)
    if not reference:
        return "unscorable", "", "reference without InChI" if picture.reference else "no reference", inchi
    if inchi == reference:
        return "exact", "", "", inchi
    kind, detail = miss_class(reference, inchi, len(molecules))
    return "miss", kind, detail, inchi


def run_picture(runner, program, picture, reference, out_root, timeout, env):
    """One program on one picture, into <out_root>/<picture>, emptied first."""
    out_dir = os.path.join(out_root, picture.name)
    status, seconds, peak, killed, cpu, _ = score.run_program(runner, program, os.path.abspath(picture.image),
                                                              out_dir, None, timeout, env)
    molecules = written_records(out_dir)
    verdict, kind, detail, inchi = judge(picture, reference, molecules)
    failure = score.run_verdict(runner, status, killed)
    return {"set": picture.set_name, "picture": picture.name, "program": runner if runner in score.PEERS
            else "talvo-batch", "records": len(molecules), "verdict": verdict, "class": kind, "detail": detail,
            "seconds": seconds, "peak_kib": peak, "cpu_seconds": cpu, "status": score.status_field(status, killed),
            "failure": failure, "reference_inchi": reference, "inchi": inchi, "stage": ""}


def run_pictures(pictures, out_root, program, timeout, env, jobs, peer=None, peer_program=None):
    """Runs every picture (the peer right after the program on each) in jobs
    threads. Returns (rows, peer rows) in the pictures' order."""

    def one(picture):
        reference = reference_inchi(picture)
        base = os.path.join(out_root, picture.set_name)
        ours = run_picture("talvo-batch", program, picture, reference, base, timeout, env)
        theirs = run_picture(peer, peer_program or peer, picture, reference, os.path.join(base, peer), timeout,
                             env) if peer else None
        return ours, theirs

    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, jobs)) as pool:
        results = list(pool.map(one, pictures))
    return [r[0] for r in results], [r[1] for r in results if r[1] is not None]


def write_report(path, rows):
    score.write_tsv(path, REPORT_HEADER, rows)


def class_counts(rows):
    return {kind: sum(1 for r in rows if r["verdict"] == "miss" and r["class"] == kind) for kind in CLASSES}


def totals(rows):
    scorable = [r for r in rows if r["verdict"] != "unscorable"]
    exact = sum(1 for r in scorable if r["verdict"] == "exact")
    return {"pictures": len(rows), "scorable": len(scorable), "exact": exact,
            "share": 100.0 * exact / len(scorable) if scorable else 0.0,
            "crashes": sum(1 for r in rows if r["failure"] in ("crash", "timeout")),
            "errors": sum(1 for r in rows if r["failure"] == "error"),
            "median": statistics.median([r["seconds"] for r in rows]) if rows else 0.0,
            "peak": max([r["peak_kib"] for r in rows] or [0]) / 1024.0}


def summary(name, rows):
    t = totals(rows)
    classes = class_counts(rows)
    return ("bench real %s: %d pictures, scorable %d (%d references without InChI), exact %d (%.1f%%), errors %d,"
            " crashes %d, median %.2f s, max %.1f MiB\n  misses %s: %s"
            % (name, t["pictures"], t["scorable"], t["pictures"] - t["scorable"], t["exact"], t["share"],
               t["errors"], t["crashes"], t["median"], t["peak"], name,
               ", ".join("%s %d" % (k, classes[k]) for k in CLASSES)))


def comparison(name, rows, peer, peer_rows):
    """The rendered bench's side-by-side line, with exact shares of the scorable pictures."""
    ours, theirs = totals(rows), totals(peer_rows)
    return score.comparison(name, rows, peer, peer_rows) + "; exact %% %.1f / %.1f" % (ours["share"],
                                                                                       theirs["share"])
