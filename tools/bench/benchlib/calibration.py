"""Tunes the component classification's parameters on bench sets by seeded
coordinate descent, scoring stage dumps after the classification."""

import json
import os
import random
import re
import shutil
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

from . import components, sets, stages
from .score import list_images, stem, subset

# name, start (from the drawing geometry), lowest, highest, first step
PARAMETERS = (
    ("CharacterMaxSize", 33, 10, 80, 3),
    ("AverageHeight", 10, 1, 40, 2),
    ("GraphicMinSize", 2, 0, 10, 1),
    ("GapAndPeakMinWidth", 2, 1, 10, 1),
    ("GapAndPeakWidth", 5, 1, 20, 1),
    ("GapMaxHeight", 1, 0, 10, 1),
    ("PeakRatio", 20, 0, 100, 5),
    ("DashRatio", 40, 5, 100, 5),
    ("LargeDashRatio", 120, 40, 300, 10),
    ("DashDiameterContourRatio", 40, 10, 50, 2),
    ("LineDiameterContourRatio", 40, 10, 50, 2),
    ("MaxHeightOfSmallDashes", 8, 1, 30, 1),
    # Box over ink: about 250 for a letter with a bowl (O), 380 and more for a
    # bond stroke on its own; the threshold (this + 50) starts between them.
    ("SmallGraphicsSurfaceRatio", 300, 0, 500, 10),
    ("MinSmallGraphicSizeRatio", 60, 10, 200, 5),
)
NAMES = tuple(p[0] for p in PARAMETERS)
# The classes whose mean rate is the objective.
OBJECTIVE_CLASSES = ("char", "bond", "hash")
DEFAULT_SETS = ("styles", "default", "stereo", "labels", "abbrev")
NOTE_TAG = "calibrate-classification"
UNTUNED = re.compile(r";?\s*start from the drawing geometry, not yet calibrated")
# A note ends the comment; a new one takes its place.
OLD_NOTE = re.compile(r"\s*\[[^\]]*\]$")
VALUE_COLUMN = 34


class CalibrationError(Exception):
    pass


def prepare_sets(names, split, work):
    """Each set's folder under work, made with make-set when not made yet."""
    folders = []
    for name in names:
        manifest = sets.load_manifest(name)
        folder = os.path.join(work, "sets", "%s-%s" % (manifest["name"], split))
        if not os.path.exists(os.path.join(folder, "images.txt")):
            shutil.rmtree(folder, ignore_errors=True)
            sets.make_set(manifest, folder, split, quiet=True)
        folders.append(folder)
    return folders


def sample_images(folders, size):
    """An evenly spread sample of the sets' images, in a fixed order."""
    images = [os.path.join(folder, image) for folder in folders for image in list_images(folder)]
    return subset(images, size)


def read_truth(images):
    """Per image, its components' truth rows."""
    return {image: components.read_tsv(os.path.join(os.path.dirname(image), stem(image) + ".cc.tsv"))
            for image in images}


def write_parameters(text, values, note):
    """text with the lines of the names in values set to them; with a note,
    each such line's comment keeps its description and gains the note."""
    out = []
    for line in text.splitlines(True):
        name, _, rest = line.partition("=")
        name = name.strip()
        if name not in values or line.startswith("#"):
            out.append(line)
            continue
        comment = rest.partition("#")[2].strip()
        if note:
            comment = OLD_NOTE.sub("", UNTUNED.sub("", comment)).strip()
            comment = (comment + " " if comment else "") + "[" + note + "]"
        head = "%s = %d" % (name, values[name])
        if comment:
            head = head.ljust(VALUE_COLUMN - 1) + " # " + comment
        out.append(head + "\n")
    return "".join(out)


def objective(rates):
    """Mean percent in their groups over the objective classes the sample holds."""
    shares = [100.0 * rates[k][0] / rates[k][1] for k in OBJECTIVE_CLASSES if rates[k][1]]
    return sum(shares) / len(shares) if shares else 0.0


class Evaluator:
    """Runs stage-dump after the classification on every image for a set of
    values and scores the groups against the truth classes."""

    def __init__(self, stage_dump, base_text, images, work, jobs):
        self.stage_dump = stage_dump
        self.base_text = base_text
        self.images = images
        self.truth = read_truth(images)
        self.work = work
        self.jobs = jobs
        self.cache = {}
        self.matches = {}
        self.runs = 0
        self.env = dict(os.environ, HOME=os.path.join(work, "home"))
        os.makedirs(self.env["HOME"], exist_ok=True)

    def dump_share(self, share, parameter_file, folder):
        """Dumps of the images of one share in one stage-dump process."""
        listing = os.path.join(folder, "list-%d.txt" % share)
        paths = [os.path.join(folder, "%04d.json" % i) for i in range(share, len(self.images), self.jobs)]
        with open(listing, "w", encoding="utf-8") as handle:
            for image, path in zip(self.images[share::self.jobs], paths):
                handle.write("%s\t%s\n" % (image, path))
        result = subprocess.run([self.stage_dump, "--parameters", parameter_file, "--until", "4", "--list", listing],
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=self.env,
                                universal_newlines=True)
        if result.returncode != 0:
            raise CalibrationError("stage-dump failed (%d) on %s: %s" % (result.returncode, listing,
                                                                         result.stdout.strip()[-300:]))
        dumps = []
        for path in paths:
            with open(path, encoding="utf-8") as handle:
                dumps.append(json.load(handle))
            os.remove(path)
        return dumps

    def rates(self, values):
        key = tuple(values[n] for n in NAMES)
        if key in self.cache:
            return self.cache[key]
        self.runs += 1
        folder = os.path.join(self.work, "candidate")
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        parameter_file = os.path.join(folder, "talvo_parameters.txt")
        with open(parameter_file, "w", encoding="utf-8") as handle:
            handle.write(write_parameters(self.base_text, values, None))
        with ThreadPoolExecutor(max_workers=self.jobs) as pool:
            shares = list(pool.map(lambda share: self.dump_share(share, parameter_file, folder), range(self.jobs)))
        dumps = [None] * len(self.images)
        for share, share_dumps in enumerate(shares):
            dumps[share::self.jobs] = share_dumps
        totals = stages.new_totals()
        for image, dump in zip(self.images, dumps):
            rows = self.truth[image]
            found = stages.image_page(dump).get("components", [])
            # Boxes do not depend on the classification: match once.
            if image not in self.matches:
                self.matches[image] = stages.match_components(rows, found)
            stages.count_groups(rows, found, self.matches[image], totals)
        rates = stages.class_rates(totals["confusion"])
        self.cache[key] = rates
        return rates

    def score(self, values):
        return objective(self.rates(values))


def describe(rates):
    return ", ".join("%s %d/%d" % (k, rates[k][0], rates[k][1]) for k in stages.CLASS_GROUPS)


def coordinate_descent(evaluator, seed, budget, log=sys.stderr):
    """From the starts, changes one value at a time by its step, keeps a change
    that raises the objective and goes on the same way while it does; steps
    halve when a round finds nothing. Stops after budget runs."""
    rng = random.Random(seed)
    values = {p[0]: p[1] for p in PARAMETERS}
    bounds = {p[0]: (p[2], p[3]) for p in PARAMETERS}
    steps = {p[0]: p[4] for p in PARAMETERS}
    best = evaluator.score(values)
    print("start: %.2f (%s)" % (best, describe(evaluator.rates(values))), file=log, flush=True)
    while evaluator.runs < budget:
        improved = False
        order = list(NAMES)
        rng.shuffle(order)
        for name in order:
            directions = [1, -1]
            rng.shuffle(directions)
            for direction in directions:
                step = steps[name]
                while evaluator.runs < budget:
                    low, high = bounds[name]
                    value = min(high, max(low, values[name] + direction * step))
                    if value == values[name]:
                        break
                    candidate = dict(values, **{name: value})
                    score = evaluator.score(candidate)
                    if score <= best:
                        break
                    best, values, improved = score, candidate, True
                    print("%s = %d: %.2f (%s)" % (name, value, best, describe(evaluator.rates(values))), file=log,
                          flush=True)
            if evaluator.runs >= budget:
                break
        if not improved:
            if all(s == 1 for s in steps.values()):
                break
            steps = {n: max(1, s // 2) for n, s in steps.items()}
    return values, best
