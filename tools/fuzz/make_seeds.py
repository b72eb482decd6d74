#!/usr/bin/env python3
"""Rebuilds the fuzz seed corpus, tests/fuzz/corpus/<target>/, from the
project's fixtures and fixture makers.

Usage: make_seeds.py --build BUILD_DIR [--out CORPUS_DIR] [--recognition-only]

BUILD_DIR is a built tree of the normal test build: its tests/cdx_convert
writes CML, qln, CDX, sketch and RGfile seeds through our writers, and its
fuzz/fuzz_seed_buffers the PDF plug-in's buffers. RDKit (Debian's
python3-rdkit, run by /usr/bin/python3) writes molfiles and SDfiles,
obabel CML, ImageMagick's convert the small pictures. Every folder is
emptied first; every seed is at most 64 KB. --recognition-only rebuilds the
folders of the targets that run recognition alone, leaving the others as
they are. The corpus grows
with the inputs the fuzz runs found when tools/fuzz/run.sh merge is run.
"""

import argparse
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
DATA = os.path.join(ROOT, "tests", "data")
MAX_SEED = 64 * 1024

sys.path.insert(0, os.path.join(ROOT, "tools", "engine-stream"))
import make_engine_stream  # noqa: E402

# Small molecules covering charges, isotopes, stereo, rings and radicals.
SMILES = [
    ("ethanol", "CCO"),
    ("benzoic-acid", "OC(=O)c1ccccc1"),
    ("alanine", "C[C@H](N)C(=O)O"),
    ("salt", "[NH4+].[Cl-]"),
    ("isotope", "[13CH3]C([2H])=O"),
    ("stereo-alkene", "F/C=C/Cl"),
    ("radical", "[CH2]C"),
    ("fused", "c1ccc2ccccc2c1"),
]

RGFILE = """$MDL  REV  1
$MOL
$HDR
core


$END HDR
$CTAB
  3  2  0  0  0  0  0  0  0  0999 V2000
    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
    1.2990    0.7500    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
    2.5981    0.0000    0.0000 R#  0  0  0  0  0  0  0  0  0  0  0  0
  1  2  1  0  0  0  0
  2  3  1  0  0  0  0
M  RGP  1   3   1
M  END
$END CTAB
$RGP
  1
$CTAB
  1  0  0  0  0  0  0  0  0  0999 V2000
    0.0000    0.0000    0.0000 Cl  0  0  0  0  0  0  0  0  0  0  0  0
M  APO  1   1   1
M  END
$END CTAB
$CTAB
  2  1  0  0  0  0  0  0  0  0999 V2000
    0.0000    0.0000    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0
    1.2990    0.7500    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
  1  2  1  0  0  0  0
M  APO  1   1   1
M  END
$END CTAB
$END RGP
$END MOL
"""

SUPERATOM_MOLFILE = """superatom
  fixture

  2  1  0  0  0  0  0  0  0  0999 V2000
    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
    1.2990    0.7500    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0
  1  2  1  0  0  0  0
M  STY  1   1 SUP
M  SAL   1  1   2
M  SMT   1 OH
M  CHG  1   1  -1
M  ISO  1   2  17
A    1
C1
V    2 note
M  END
"""


class Corpus:
    def __init__(self, out):
        self.out = out
        self.count = 0

    def reset(self, target):
        path = os.path.join(self.out, target)
        shutil.rmtree(path, ignore_errors=True)
        os.makedirs(path)

    def add(self, target, name, data):
        if data is None or len(data) > MAX_SEED:
            print("skipped %s/%s (%s bytes)" % (target, name, None if data is None else len(data)))
            return
        with open(os.path.join(self.out, target, name), "wb") as f:
            f.write(data)
        self.count += 1


def add_engine_streams(corpus, target, descriptions, base, scratch):
    """Writes each description as an engine stream (files named in it are
    read from base) and adds it to the target's corpus."""
    for name, description in sorted(descriptions.items()):
        path = os.path.join(base, name + ".json")
        with open(path, "w") as f:
            json.dump(description, f)
        output = os.path.join(scratch, name + ".stream")
        run([sys.executable, os.path.join(ROOT, "tools", "engine-stream", "make_engine_stream.py"),
             path, output, "--base", base])
        corpus.add(target, name, read(output))


def read(path):
    with open(path, "rb") as f:
        return f.read()


def run(command, stdin=b""):
    result = subprocess.run(command, input=stdin, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    if result.returncode != 0:
        raise RuntimeError("failed: %s" % " ".join(command))
    return result.stdout


def rdkit_blocks():
    """Molfiles of SMILES and one SDfile of them all, written by RDKit."""
    script = (
        "import json, sys\n"
        "from rdkit import Chem\n"
        "from rdkit.Chem import AllChem\n"
        "out = {}\n"
        "sdf = ''\n"
        "for name, smiles in json.loads(sys.stdin.read()):\n"
        "    m = Chem.MolFromSmiles(smiles)\n"
        "    AllChem.Compute2DCoords(m)\n"
        "    m.SetProp('_Name', name)\n"
        "    m.SetProp('SMILES', smiles)\n"
        "    block = Chem.MolToMolBlock(m)\n"
        "    out[name] = block\n"
        "    sdf += block + '>  <SMILES>\\n' + smiles + '\\n\\n$$$$\\n'\n"
        "out['__sdf__'] = sdf\n"
        "print(json.dumps(out))\n"
    )
    text = run(["/usr/bin/python3", "-c", script], json.dumps(SMILES).encode())
    return json.loads(text)


def convert(build, source_format, target_format, data):
    return run([os.path.join(build, "tests", "cdx_convert"), source_format, target_format], data)


def structure_seeds(corpus, build):
    blocks = rdkit_blocks()
    molfiles = {name: blocks[name].encode() for name, _ in SMILES}
    molfiles["ethanol-fixture"] = read(os.path.join(DATA, "engine", "ethanol.mol"))
    molfiles["superatom"] = SUPERATOM_MOLFILE.encode()

    for target in ("mdl_molfile", "mdl_sdfile", "mdl_rgfile", "cml", "cdx", "cdxml", "skc_single", "skc_list"):
        corpus.reset(target)
    for name, data in sorted(molfiles.items()):
        corpus.add("mdl_molfile", name + ".mol", data)
    corpus.add("mdl_sdfile", "rdkit.sdf", blocks["__sdf__"].encode())
    corpus.add("mdl_sdfile", "roundtrip.sdf", read(os.path.join(DATA, "skc", "roundtrip.sdf")))
    corpus.add("mdl_sdfile", "crossings.sdf", read(os.path.join(DATA, "ctbuilders", "crossings.sdf")))
    corpus.add("mdl_rgfile", "two-members.rg", RGFILE.encode())
    corpus.add("mdl_rgfile", "ethanol.rg", convert(build, "mol", "rg", molfiles["ethanol"]))

    for name in ("ethanol.cml", "ethanol-line.cml", "two-molecules.cml"):
        corpus.add("cml", name, read(os.path.join(DATA, "engine", name)))
    for name, smiles in SMILES[:4]:
        corpus.add("cml", "obabel-" + name + ".cml",
                   run(["obabel", "-:" + smiles, "--gen2d", "-ocml"]))
    for name, data in sorted(molfiles.items()):
        corpus.add("cml", name + ".cml", convert(build, "mol", "cml", data))
        corpus.add("cml", name + ".qln", convert(build, "mol", "qln", data))
        corpus.add("cdx", name + ".cdx", convert(build, "mol", "cdx", data))
        sketch = convert(build, "mol", "skc", data)
        corpus.add("skc_single", name + ".skc", sketch)
        corpus.add("skc_list", name + ".skc", sketch)
    corpus.add("mdl_rgfile", "superatom.rg", convert(build, "mol", "rg", molfiles["superatom"]))

    cdxml = sorted(n for n in os.listdir(os.path.join(DATA, "cdxml")) if n.endswith(".cdxml"))
    for name in cdxml[:8]:
        corpus.add("cdxml", name, read(os.path.join(DATA, "cdxml", name)))
    for name in ("worked_example.skc", "two_molecules.skc"):
        corpus.add("skc_single", name, read(os.path.join(DATA, "skc", name)))
        corpus.add("skc_list", name, read(os.path.join(DATA, "skc", name)))
    return molfiles


def pdf_buffers(build, scratch):
    """The plug-in's text and vector buffers of the cairo PDFs."""
    folder = os.path.join(scratch, "buffers")
    os.makedirs(folder)
    tool = os.path.join(build, "fuzz", "fuzz_seed_buffers")
    for name in ("text.pdf", "vectors.pdf", "text-rotated.pdf", "image.pdf"):
        run([tool, os.path.join(DATA, "plugins", "poppler", name), folder])
    return {name: read(os.path.join(folder, name)) for name in sorted(os.listdir(folder))}


def buffer_seeds(corpus, buffers):
    for target in ("text_page", "text_compressed", "primitives", "engine_regions"):
        corpus.reset(target)
    for name, data in buffers.items():
        stem, kind = name.rsplit(".", 1)
        if kind == "text" and len(data) > 4:
            corpus.add("text_page", stem + ".pdf-form", data)
            # Engine streams store the page id first.
            corpus.add("text_page", stem + ".engine-form", struct.pack("<i", 3) + data)
        elif kind == "textz":
            corpus.add("text_compressed", stem + ".textz", data)
        elif kind == "vectors" and len(data) > 4:
            corpus.add("primitives", stem + ".vectors", data)
    regions = [
        {"polygons": [[[0, 0], [100, 0], [100, 80], [0, 80]]]},
        {"polygons": [[[10, 10], [60, 10], [60, 60]], [[5, 5], [9, 9], [5, 9]]],
         "groups": [{"image": 3, "polygons": [[[0, 0], [4, 0], [4, 4]]]}]},
        {"polygons": []},
    ]
    for index, description in enumerate(regions):
        corpus.add("engine_regions", "regions-%d" % index, make_engine_stream.regions_content(description))


def engine_seeds(corpus, buffers, scratch):
    corpus.reset("engine_stream")
    base = os.path.join(scratch, "engine")
    shutil.copytree(os.path.join(DATA, "engine"), base)
    text = buffers.get("text-0.text", b"")
    vectors = buffers.get("vectors-0.vectors", b"")
    with open(os.path.join(base, "text.bin"), "wb") as f:
        f.write(struct.pack("<i", 0) + text)
    with open(os.path.join(base, "vectors.bin"), "wb") as f:
        f.write(vectors)
    sketch = read(os.path.join(DATA, "skc", "two_molecules.skc"))
    with open(os.path.join(base, "two.skc"), "wb") as f:
        f.write(sketch)
    regions = {"polygons": [[[0, 0], [300, 0], [300, 300], [0, 300]]],
               "groups": [{"image": 3, "polygons": [[[0, 0], [8, 0], [8, 8]]]}]}
    descriptions = {
        "pdf-two-pages": {
            "source": "doc.pdf",
            "pages": [
                {"id": 4, "width": 595, "height": 842,
                 "images": [{"tiff": "blank.tif", "id": 3, "placement": [10, 20, 30, 40], "molfile": "ethanol.mol"}],
                 "objects": [{"kind": 3, "file": "ethanol.cml", "id": 7, "placement": [100, 110, 50, 60]},
                             {"kind": 2, "file": "two.skc", "id": 8, "placement": [0, 0, 50, 60]}],
                 "regions": regions,
                 "text": {"file": "text.bin"},
                 "vectors": {"file": "vectors.bin", "compress": True}},
                {"id": 5, "width": 200, "height": 100},
            ]},
        "compressed-text": {
            "source": "doc.pdf",
            "pages": [{"id": 0, "width": 595, "height": 842,
                       "regions": dict(regions, compress=True),
                       "text": {"file": "text.bin", "compress": True},
                       "vectors": {"file": "vectors.bin"}}]},
        "picture-source": {
            "source": "scan.png",
            "pages": [{"id": 1, "width": 16, "height": 12,
                       "images": [{"tiff": "blank.tif", "id": 0, "placement": [0, 0, 16, 12]}],
                       "objects": [{"kind": 3, "file": "two-molecules.cml", "id": 1, "placement": [0, 0, 8, 8]}]}]},
    }
    add_engine_streams(corpus, "engine_stream", descriptions, base, scratch)


def document_seeds(corpus, molfiles, scratch):
    for target in ("html", "picture", "tiff", "pdf"):
        corpus.reset(target)
    pages = os.path.join(ROOT, "tests", "plugins", "htmltables", "pages")
    for name in sorted(os.listdir(pages)):
        corpus.add("html", name, read(os.path.join(pages, name)))
    corpus.add("html", "two-tables.html", read(os.path.join(DATA, "pdfhtml", "two-tables.html")))

    document = os.path.join(DATA, "batch", "document")
    for name in ("blank.png", "transparent.png", "molecule.png", "huge.png"):
        corpus.add("picture", name, read(os.path.join(document, name)))
    source = os.path.join(document, "molecule.png")
    for kind, options in (("jpg", ["-quality", "60"]), ("gif", []), ("bmp", []), ("pnm", []), ("ico", [])):
        output = os.path.join(scratch, "small." + kind)
        run(["convert", source, "-resize", "32x32"] + options + [output])
        corpus.add("picture", "small." + kind, read(output))

    for name in ("orient1.tif", "orient3.tif", "resolution.tif", "wide32767.tif"):
        corpus.add("tiff", name, read(os.path.join(document, name)))
    for kind, options in (("lzw", ["-compress", "lzw"]), ("group4", ["-monochrome", "-compress", "group4"]),
                          ("packbits", ["-compress", "rle"]), ("gray", ["-colorspace", "gray", "-depth", "8"])):
        output = os.path.join(scratch, "small-" + kind + ".tif")
        run(["convert", source, "-resize", "40x30"] + options + [output])
        corpus.add("tiff", "small-" + kind + ".tif", read(output))

    poppler = os.path.join(DATA, "plugins", "poppler")
    for name in sorted(os.listdir(poppler)):
        if name.endswith(".pdf"):
            corpus.add("pdf", name, read(os.path.join(poppler, name)))


def drawn_pictures(scratch):
    """Pictures of molecules drawn by RDKit, at most 256 pixels a side, as
    {name: path}; a one-bit copy of the first and netpbm copies."""
    drawings = [("benzoic-acid", "OC(=O)c1ccccc1", 200, 160), ("alanine", "C[C@H](N)C(=O)O", 160, 120),
                ("salt", "[NH4+].[Cl-]", 140, 90), ("wedges", "C[C@@H](O)[C@H](N)CC#N", 256, 200)]
    script = (
        "import json, os, sys\n"
        "from rdkit import Chem\n"
        "from rdkit.Chem.Draw import rdMolDraw2D\n"
        "folder, drawings = json.loads(sys.stdin.read())\n"
        "for name, smiles, width, height in drawings:\n"
        "    d = rdMolDraw2D.MolDraw2DCairo(width, height)\n"
        "    d.drawOptions().useBWAtomPalette()\n"
        "    d.DrawMolecule(Chem.MolFromSmiles(smiles))\n"
        "    d.FinishDrawing()\n"
        "    open(os.path.join(folder, name + '.png'), 'wb').write(d.GetDrawingText())\n"
    )
    run(["/usr/bin/python3", "-c", script], json.dumps([scratch, drawings]).encode())
    pictures = {name + ".png": os.path.join(scratch, name + ".png") for name, _, _, _ in drawings}
    first = pictures["benzoic-acid.png"]
    mono = os.path.join(scratch, "benzoic-acid-mono.png")
    run(["convert", first, "-colorspace", "gray", "-threshold", "60%", "-depth", "1", mono])
    pictures["benzoic-acid-mono.png"] = mono
    # Formats without checksums, whose pixels a mutation reaches.
    for name, kind, options in (("benzoic-acid", "pbm", []), ("wedges", "pbm", []),
                                ("alanine", "pgm", ["-colorspace", "gray"])):
        output = os.path.join(scratch, name + "." + kind)
        run(["convert", pictures[name + ".png"]] + options + [output])
        pictures[name + "." + kind] = output
    return pictures


def recognition_seeds(corpus, build, scratch):
    """Whole drawings for the targets that run recognition: pictures, the
    plug-in's buffers of a cairo-drawn molecule, engine streams of both
    with selected regions."""
    for target in ("picture_recognition", "vector_recognition", "engine_selection"):
        corpus.reset(target)
    pictures = drawn_pictures(scratch)
    for name, path in sorted(pictures.items()):
        corpus.add("picture_recognition", name, read(path))
    corpus.add("picture_recognition", "molecule.png", read(os.path.join(DATA, "batch", "document", "molecule.png")))

    # The mutants' base drawing: a ring, a chain and O, OH labels.
    folder = os.path.join(scratch, "drawing")
    os.makedirs(folder)
    run(["/usr/bin/python3", os.path.join(ROOT, "tools", "fuzz", "pdf_mutants.py"), folder, "--count", "0"])
    buffers = os.path.join(scratch, "drawing-buffers")
    os.makedirs(buffers)
    tool = os.path.join(build, "fuzz", "fuzz_seed_buffers")
    run([tool, os.path.join(folder, "base.pdf"), buffers])
    run([tool, os.path.join(DATA, "plugins", "poppler", "vectors.pdf"), buffers])
    for stem in ("base-0", "vectors-0"):
        text = struct.pack("<i", 0) + read(os.path.join(buffers, stem + ".text"))
        vectors = read(os.path.join(buffers, stem + ".vectors"))
        corpus.add("vector_recognition", stem, struct.pack("<I", len(text)) + text + vectors)
    drawing_text = os.path.join(buffers, "engine-text.bin")
    with open(drawing_text, "wb") as f:
        f.write(struct.pack("<i", 0) + read(os.path.join(buffers, "base-0.text")))

    tiff = os.path.join(scratch, "drawing.tif")
    run(["convert", pictures["benzoic-acid.png"], "-monochrome", "-compress", "group4", tiff])
    base = {"text": {"file": drawing_text}, "vectors": {"file": os.path.join(buffers, "base-0.vectors")}}
    descriptions = {
        # Regions in the units of the page's text and primitives (four to
        # the point): the left half of the drawing's page, the whole page,
        # and a triangle over part of the ring.
        "drawing-left-half": {"source": "doc.pdf", "pages": [dict(base, id=0, width=200, height=160,
                              regions={"polygons": [[[0, 0], [400, 0], [400, 640], [0, 640]]]})]},
        "drawing-whole": {"source": "doc.pdf", "pages": [dict(base, id=0, width=200, height=160,
                          regions={"polygons": [[[0, 0], [800, 0], [800, 640], [0, 640]]]})]},
        "drawing-ring": {"source": "doc.pdf", "pages": [dict(base, id=0, width=200, height=160,
                         regions={"polygons": [[[40, 240], [300, 240], [170, 520]]]})]},
        # A picture placed on a page (in points): its own polygons, in its
        # placement's frame, keep its left half.
        "picture-on-page": {"source": "doc.pdf", "pages": [{
            "id": 0, "width": 300, "height": 300,
            "images": [{"tiff": tiff, "id": 2, "placement": [20, 30, 200, 160]}],
            "regions": {"polygons": [[[0, 0], [300, 0], [300, 300], [0, 300]]],
                        "groups": [{"image": 2, "polygons": [[[0, 0], [100, 0], [100, 160], [0, 160]]]}]}}]},
        "picture-source": {"source": "scan.png", "pages": [{
            "id": 0, "width": 200, "height": 160,
            "images": [{"tiff": tiff, "id": 0, "placement": [0, 0, 200, 160]}],
            "regions": {"polygons": [[[0, 0], [200, 0], [200, 120], [0, 120]]],
                        "groups": [{"image": 0, "polygons": [[[0, 0], [200, 0], [200, 120], [0, 120]]]}]}}]},
    }
    add_engine_streams(corpus, "engine_selection", descriptions, scratch, scratch)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True)
    parser.add_argument("--out", default=os.path.join(ROOT, "tests", "fuzz", "corpus"))
    parser.add_argument("--recognition-only", action="store_true",
                        help="rebuild only the seeds of the targets that run recognition")
    args = parser.parse_args()
    corpus = Corpus(os.path.abspath(args.out))
    with tempfile.TemporaryDirectory(prefix="talvo-seeds-") as scratch:
        if args.recognition_only:
            recognition_seeds(corpus, os.path.abspath(args.build), scratch)
            print("%d seeds in %s" % (corpus.count, args.out))
            return
        molfiles = structure_seeds(corpus, os.path.abspath(args.build))
        buffers = pdf_buffers(os.path.abspath(args.build), scratch)
        buffer_seeds(corpus, buffers)
        engine_seeds(corpus, buffers, scratch)
        document_seeds(corpus, molfiles, scratch)
        recognition_seeds(corpus, os.path.abspath(args.build), scratch)
    print("%d seeds in %s" % (corpus.count, args.out))


if __name__ == "__main__":
    main()
