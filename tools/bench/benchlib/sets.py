"""Set manifests and make-set."""

import json
import os
import shutil
import tempfile

from rdkit import Chem

from . import groups, molecules, render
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


def _splits():
    with open(os.path.join(SETS_DIR, "splits.json"), encoding="utf-8") as handle:
        return json.load(handle)


def split_sources(split, named=False):
    """The source files a set of the split draws from when its manifest
    names none; with named, also the split's files drawn only when named."""
    splits = _splits()
    if split not in ("tune", "check"):
        raise SetError("unknown split %s" % split)
    return splits[split] + (splits.get("named", {}).get(split, []) if named else [])


def check_smiles():
    """Flat SMILES of the molecules the check split may report on: those of
    its files, less those of its named files that a tune file also holds
    (the check sets pass these over)."""
    named = molecules.split_smiles(_splits().get("named", {}).get("check", []))
    tune = molecules.split_smiles(split_sources("tune", named=True))
    return molecules.split_smiles(split_sources("check")) | (named - tune)


def _skip(split):
    """Molecules a selection passes over: held-out ones, on tune those the
    check split reports on, on check those of a tune file."""
    held = molecules.held_out_smiles()
    taken = check_smiles() if split == "tune" else molecules.split_smiles(split_sources("tune", named=True))

    def skip(mol):
        forms = {molecules.canonical(mol, stereo=False),
                 molecules.canonical(molecules.largest_fragment(mol), stereo=False)}
        return bool(forms & held or forms & taken)
    return skip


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
        every = split_sources(split, named=True)
        unknown = set(chosen) - {os.path.basename(s) for s in every}
        if unknown:
            raise SetError("sources %s are not in split %s" % (sorted(unknown), split))
        sources = [s for s in every if os.path.basename(s) in chosen]
    derive = manifest.get("derive")
    count = manifest.get("count", 0)
    # Only the new sets pass over held-out and check molecules; the others
    # keep the refusal as their guard.
    skip = _skip(split) if derive or count else None
    entries = molecules.select(sources, manifest.get("filter"), manifest.get("limit", 0),
                               manifest.get("max_atoms", 0), skip)
    if derive == "charged":
        entries = entries[:count]
        if len(entries) < count:
            natural = {molecules.canonical(m, stereo=False) for _, m in entries}
            entries += _derived_charged(sources, manifest, count - len(entries),
                                        lambda m: skip(m) or molecules.canonical(m, stereo=False) in natural)
    elif derive == "inline":
        # Judged in the first style: the label must not cover the drawing.
        style = render.style_of(manifest["styles"][0])
        entries = groups.choose_inline(entries, count, lambda mol: render.inline_fits(mol, style))
    elif derive:
        raise SetError("unknown derivation %s" % derive)
    elif "alternate" in manifest:
        entries = molecules.alternate(entries, manifest["alternate"], count)
    elif count:
        entries = entries[:count]
    if manifest.get("drop_stereo", False):
        # The renderer wedges from the source, so the stereo goes before drawing.
        for _, mol in entries:
            Chem.RemoveStereochemistry(mol)
    return entries


def _derived_charged(sources, manifest, count, skip):
    """Molecules of the `simple` filter, taken from the sources in turn, each
    with a charged group attached (groups.derive_charged)."""
    per_source = [molecules.select([s], "simple", 0, manifest.get("max_atoms", 0), skip) for s in sources]
    bases = []
    for index in range(max((len(p) for p in per_source), default=0)):
        bases += [p[index] for p in per_source if index < len(p)]
    return groups.derive_charged(bases, count, skip)


def image_name(molecule_id, style):
    return "%s-%s" % (molecule_id, style["name"])


# Molecules selected beyond a set's count, drawn in place of any the
# renderer cannot draw.
SPARE = 60


def make_set(manifest, out_dir, split="check", quiet=False):
    """Renders every molecule of the set in every style of the manifest into
    out_dir; a set with a count draws that many molecules, passing over one
    that fails to draw."""
    count = manifest.get("count", 0)
    entries = entries_of(dict(manifest, count=count + SPARE) if count else manifest, split)
    molecules.refuse_held_out(entries)
    if split == "tune":
        # A tune set, its molecules listed by hand or not, never draws a
        # molecule the check split reports on.
        molecules.refuse_split(entries, check_smiles(), "check")
    styles = [render.style_of(s) for s in manifest["styles"]]
    os.makedirs(out_dir, exist_ok=True)
    names = []
    scratch = tempfile.mkdtemp(prefix="bench-")
    in_turn = manifest.get("styles_in_turn", False)
    drawn = 0
    try:
        render.batch_pdfs([(image_name(m, s), mol, s) for m, mol in entries for s in styles], scratch)
        for molecule_id, mol in entries:
            if count and drawn >= count:
                break
            # One drawing per molecule, the styles taken in turn, or one per style.
            chosen = [styles[drawn % len(styles)]] if in_turn else styles
            made = []
            for style in chosen:
                name = image_name(molecule_id, style)
                try:
                    made.append(render.make_image(out_dir, name, molecule_id, mol, style, scratch)["image"])
                except SetError as error:
                    if manifest.get("strict", False):
                        raise
                    if not quiet:
                        print("skipped %s: %s" % (name, error))
                    if count:
                        _remove_images(out_dir, made + [name])
                        made = None
                        break
            if made is None:
                continue
            names += made
            drawn += 1
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    with open(os.path.join(out_dir, "images.txt"), "w", encoding="utf-8") as handle:
        handle.write("".join(n + "\n" for n in names))
    if not quiet:
        print("%s: %d images in %s" % (manifest["name"], len(names), out_dir))
    return names


def _remove_images(out_dir, names):
    """Removes the files of the drawings named (an image or its stem)."""
    for name in names:
        stem = os.path.splitext(name)[0] if name.endswith((".png", ".jpg")) else name
        for extension in (".png", ".jpg", ".json", ".cc.tsv", ".pdf"):
            path = os.path.join(out_dir, stem + extension)
            if os.path.exists(path):
                os.remove(path)
