"""Tunes the component classification's parameters on bench sets by seeded
coordinate descent from the parameter file's values, scoring stage dumps
after the classification and breaking ties by drawings read exactly."""

import hashlib
import json
import os
import random
import re
import shutil
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

from . import components, score, sets, stages
from .score import list_images, stem, subset

# name, lowest, highest, first step; the search starts from the file's values.
PARAMETERS = (
    ("CharacterMaxSize", 10, 80, 3),
    ("AverageHeight", 1, 40, 2),
    ("GraphicMinSize", 0, 10, 1),
    ("GapAndPeakMinWidth", 1, 10, 1),
    ("GapAndPeakWidth", 1, 20, 1),
    ("GapMaxHeight", 0, 10, 1),
    ("PeakRatio", 0, 100, 5),
    ("DashRatio", 5, 100, 5),
    ("LargeDashRatio", 40, 300, 10),
    ("DashDiameterContourRatio", 10, 50, 2),
    ("LineDiameterContourRatio", 10, 50, 2),
    ("MaxHeightOfSmallDashes", 1, 30, 1),
    # Box over ink: about 250 for a letter with a bowl (O), 380 and more for a
    # bond stroke on its own; the threshold is this + 50.
    ("SmallGraphicsSurfaceRatio", 0, 500, 10),
    ("MinSmallGraphicSizeRatio", 10, 200, 5),
)
NAMES = tuple(p[0] for p in PARAMETERS)
# The classes whose mean rate is the objective.
OBJECTIVE_CLASSES = ("char", "bond", "hash")
DEFAULT_SETS = ("styles", "stereostyles", "default", "stereo", "labels", "abbrev")
# Seconds one drawing may take end to end.
EXACT_TIMEOUT = 120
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


def read_values(text):
    """The file's values of the tuned names, each put within its range."""
    values = {}
    for line in text.splitlines():
        name, _, rest = line.partition("=")
        name = name.strip()
        if name in NAMES and not line.startswith("#"):
            try:
                values[name] = int(rest.partition("#")[0].strip())
            except ValueError:
                raise CalibrationError("%s is not a whole number" % name)
    missing = [n for n in NAMES if n not in values]
    if missing:
        raise CalibrationError("no value for %s" % ", ".join(missing))
    return {p[0]: min(p[2], max(p[1], values[p[0]])) for p in PARAMETERS}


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


def fingerprint(dump):
    """What the steps up to the dump found, without their times."""
    pages = [{k: v for k, v in page.items() if k != "seconds"} for page in dump.get("pages", [])]
    return hashlib.sha1(json.dumps(pages, sort_keys=True).encode("utf-8")).hexdigest()


class Evaluator:
    """Runs stage-dump after the classification on every image for a set of
    values and scores the groups against the truth classes; with a program,
    also tells whether it reads a drawing exactly with those values. The
    classification's values act on nothing after it, so a drawing whose dump
    is the same reads the same: the program runs once per image and dump."""

    def __init__(self, stage_dump, base_text, images, work, jobs, program=None):
        self.stage_dump = stage_dump
        self.base_text = base_text
        self.images = images
        self.truth = read_truth(images)
        self.work = work
        self.jobs = jobs
        self.cache = {}
        self.prints = {}
        self.verdicts = [{} for _ in images]
        self.matches = {}
        self.runs = 0
        self.program_runs = 0
        self.env = dict(os.environ, HOME=os.path.join(work, "home"))
        os.makedirs(self.env["HOME"], exist_ok=True)
        self.program = None
        if program:
            # A copy of the install tree whose data folder takes each candidate's file.
            root = os.path.join(work, "program")
            shutil.rmtree(root, ignore_errors=True)
            shutil.copytree(os.path.dirname(os.path.dirname(program)), root, symlinks=True)
            self.program = os.path.join(root, "bin", os.path.basename(program))
            self.program_parameters = os.path.join(root, "data", "talvo_parameters.txt")
            if not os.path.exists(self.program_parameters):
                raise CalibrationError("%s has no data/talvo_parameters.txt beside its bin folder" % program)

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
        self.prints[key] = tuple(fingerprint(dump) for dump in dumps)
        return rates

    def score(self, values):
        return objective(self.rates(values))

    def fingerprints(self, values):
        self.rates(values)
        return self.prints[tuple(values[n] for n in NAMES)]

    def exact_on(self, values, indices):
        """How many of the images at indices the program reads exactly with values."""
        prints = self.fingerprints(values)
        missing = [i for i in indices if prints[i] not in self.verdicts[i]]
        if missing:
            with open(self.program_parameters, "w", encoding="utf-8") as handle:
                handle.write(write_parameters(self.base_text, values, None))
            out_root = os.path.join(self.work, "exact")
            shutil.rmtree(out_root, ignore_errors=True)
            os.makedirs(out_root)

            def one(index):
                image = self.images[index]
                row = score.score_image("talvo-batch", self.program, os.path.dirname(image),
                                        os.path.basename(image), os.path.join(out_root, "%04d" % index),
                                        EXACT_TIMEOUT, self.env)
                return row["verdict"] == "exact"

            with ThreadPoolExecutor(max_workers=self.jobs) as pool:
                for index, exact in zip(missing, pool.map(one, missing)):
                    self.verdicts[index][prints[index]] = exact
            self.program_runs += len(missing)
            shutil.rmtree(out_root, ignore_errors=True)
        return sum(self.verdicts[i][prints[i]] for i in indices)

    def exact(self, values):
        """Drawings of the sample the program reads exactly with values."""
        return self.exact_on(values, range(len(self.images)))

    def known_exact(self, values):
        """The exact count of values when the program read every drawing with them, else None."""
        prints = self.prints.get(tuple(values[n] for n in NAMES))
        if prints is None or any(p not in v for p, v in zip(prints, self.verdicts)):
            return None
        return sum(v[p] for p, v in zip(prints, self.verdicts))

    def better(self, candidate, values, best):
        """Whether candidate beats values, whose objective is best: a higher
        objective, or the same and, with a program, more drawings read
        exactly among those whose dumps differ; with a program, never fewer."""
        value = self.score(candidate)
        if value < best or (value == best and self.program is None):
            return False
        if self.program is None:
            return True
        differ = [i for i, (a, b) in enumerate(zip(self.fingerprints(candidate), self.fingerprints(values)))
                  if a != b]
        if not differ:
            return value > best
        gain = self.exact_on(candidate, differ) - self.exact_on(values, differ)
        return gain > 0 or (gain == 0 and value > best)


def describe(rates):
    return ", ".join("%s %d/%d" % (k, rates[k][0], rates[k][1]) for k in stages.CLASS_GROUPS)


def coordinate_descent(evaluator, values, seed, budget, log=sys.stderr):
    """From values, changes one value at a time by its step, keeps a change
    that beats the best so far and goes on the same way while it does; steps
    halve when a round finds nothing. Stops after budget runs."""
    rng = random.Random(seed)
    bounds = {p[0]: (p[1], p[2]) for p in PARAMETERS}
    steps = {p[0]: p[3] for p in PARAMETERS}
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
                    if not evaluator.better(candidate, values, best):
                        break
                    best, values, improved = evaluator.score(candidate), candidate, True
                    exact = evaluator.known_exact(values)
                    exact = "" if exact is None else ", exact %d" % exact
                    print("%s = %d: %.2f (%s%s)" % (name, value, best, describe(evaluator.rates(values)), exact),
                          file=log, flush=True)
            if evaluator.runs >= budget:
                break
        if not improved:
            if all(s == 1 for s in steps.values()):
                break
            steps = {n: max(1, s // 2) for n, s in steps.items()}
    return values, best
