"""Set manifests and make-set."""

import json
import os
import shutil
import tempfile

from rdkit import Chem

from . import molecules, render
from .molecules import SetError

SETS_DIR = os.path.join(molecules.BENCH_DIR, "sets")


def load_manifest(name_or_path):
    path = name_or_path
    if not os.path.exists(path):
        path = os.path.join(SETS_DIR, name_or_path + ".json")
    if not os.path.exists(path):
        raise SetError("no manifest %s" % name_or_path)
    with open(path, encoding="utf-8") as handle:
        manifest = json.load(handle)
    manifest.setdefault("name", os.path.splitext(os.path.basename(path))[0])
    return manifest


def split_sources(split):
    """The source files of a split."""
    with open(os.path.join(SETS_DIR, "splits.json"), encoding="utf-8") as handle:
        splits = json.load(handle)
    if split not in splits:
        raise SetError("unknown split %s" % split)
    return splits[split]


def entries_of(manifest, split):
    """The set's molecules as (id, mol)."""
    if "molecules" in manifest:
        entries = []
        for item in manifest["molecules"]:
            mol = Chem.MolFromSmiles(item["smiles"])
            if mol is None:
                raise SetError("bad SMILES for %s" % item["id"])
            entries.append((item["id"], mol))
        return entries
    sources = split_sources(split)
    # "sources" names, per split, the files of the split the set draws from.
    chosen = manifest.get("sources", {}).get(split)
    if chosen is not None:
        unknown = set(chosen) - {os.path.basename(s) for s in sources}
        if unknown:
            raise SetError("sources %s are not in split %s" % (sorted(unknown), split))
        sources = [s for s in sources if os.path.basename(s) in chosen]
    entries = molecules.select(sources, manifest.get("filter"), manifest.get("limit", 0),
                               manifest.get("max_atoms", 0))
    if manifest.get("drop_stereo", False):
        # The renderer wedges from the source, so the stereo goes before drawing.
        for _, mol in entries:
            Chem.RemoveStereochemistry(mol)
    return entries


def image_name(molecule_id, style):
    return "%s-%s" % (molecule_id, style["name"])


def make_set(manifest, out_dir, split="check", quiet=False):
    """Renders every molecule of the set in every style of the manifest into out_dir."""
    entries = entries_of(manifest, split)
    molecules.refuse_held_out(entries)
    if split == "tune":
        # A tune set, its molecules listed by hand or not, never draws a
        # molecule the check split reports on.
        molecules.refuse_split(entries, split_sources("check"), "check")
    styles = [render.style_of(s) for s in manifest["styles"]]
    os.makedirs(out_dir, exist_ok=True)
    names = []
    scratch = tempfile.mkdtemp(prefix="bench-")
    drawings = [(molecule_id, mol, style) for molecule_id, mol in entries for style in styles]
    try:
        render.batch_pdfs([(image_name(m, s), mol, s) for m, mol, s in drawings], scratch)
        for molecule_id, mol, style in drawings:
            name = image_name(molecule_id, style)
            try:
                record = render.make_image(out_dir, name, molecule_id, mol, style, scratch)
            except SetError as error:
                if manifest.get("strict", False):
                    raise
                if not quiet:
                    print("skipped %s: %s" % (name, error))
                continue
            names.append(record["image"])
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    with open(os.path.join(out_dir, "images.txt"), "w", encoding="utf-8") as handle:
        handle.write("".join(n + "\n" for n in names))
    if not quiet:
        print("%s: %d images in %s" % (manifest["name"], len(names), out_dir))
    return names
