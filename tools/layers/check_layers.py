#!/usr/bin/env python3
"""Checks that includes, links and the subsystem map follow tools/layers/layers.txt.

For every section of the order file ([batch] for src/batch, [molgraph] for
src/molgraph), a file under src/<section>/<folder>/ may include
"<section>/<other>/..." only when <other> is <folder> or comes before it.
For [batch] it also checks that src/batch/CMakeLists.txt links each
subsystem only to lower ones and that src/batch/README.md lists the
subsystems in the declared order. Prints one line per fault, naming the
file and line, and exits 1 when there is any.
"""

import argparse
import pathlib
import re
import sys

SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc", ".def", ".inc"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z]+)/([A-Za-z0-9_/.]+)"')


def read_order(path):
    """The order file as {section: [folder, ...]}, lowest first."""
    sections = {}
    current = None
    for number, raw in enumerate(path.read_text().splitlines(), 1):
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        if line.startswith("[") and line.endswith("]"):
            current = line[1:-1]
            sections[current] = []
        elif current is None:
            raise SystemExit(f"{path}:{number}: a folder before any [section]")
        elif line in sections[current]:
            raise SystemExit(f"{path}:{number}: '{line}' is listed twice")
        else:
            sections[current].append(line)
    return sections


def layer_of(path, order):
    """The layer of a path under the section's folder: the longest listed
    folder that holds it (a layer may be a sub-folder such as cdx/xml)."""
    best = None
    for folder in order:
        if path.startswith(folder + "/") and (best is None or len(folder) > len(best)):
            best = folder
    return best


def check_includes(root, section, order, faults):
    base = root / "src" / section
    if not base.is_dir():
        return
    rank = {folder: index for index, folder in enumerate(order)}
    for folder in sorted(p for p in base.iterdir() if p.is_dir()):
        if folder.name not in rank:
            faults.append(f"{folder.relative_to(root)}: folder is not in the [{section}] order")
            continue
        for path in sorted(folder.rglob("*")):
            if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
                continue
            own = layer_of(path.relative_to(base).as_posix(), order)
            lines = path.read_text(errors="replace").splitlines()
            for number, line in enumerate(lines, 1):
                match = INCLUDE.match(line)
                if not match or match.group(1) != section:
                    continue
                target = layer_of(match.group(2), order)
                where = f"{path.relative_to(root)}:{number}"
                shown = match.group(2).rsplit("/", 1)[0] + "/"
                if target is None:
                    faults.append(f'{where}: includes "{section}/{shown}", which is not in the [{section}] order')
                elif rank[target] > rank[own]:
                    faults.append(f'{where}: includes "{section}/{shown}", a layer above {own}')


def check_links(root, order, faults):
    """talvo_subsystem(<folder> USES ...) in src/batch/CMakeLists.txt."""
    path = root / "src" / "batch" / "CMakeLists.txt"
    if not path.is_file():
        return
    rank = {folder: index for index, folder in enumerate(order)}
    text = path.read_text()
    calls = list(re.finditer(r"^talvo_subsystem\(([^)]*)\)", text, re.M))
    seen = []
    for call in calls:
        words = call.group(1).split()
        folder = words[0]
        number = text.count("\n", 0, call.start()) + 1
        where = f"{path.relative_to(root)}:{number}"
        if folder not in rank:
            faults.append(f"{where}: subsystem {folder} is not in the [batch] order")
            continue
        if seen and rank[folder] < rank[seen[-1]]:
            faults.append(f"{where}: subsystem {folder} is made after {seen[-1]}, which is above it")
        seen.append(folder)
        uses = []
        if "USES" in words:
            for word in words[words.index("USES") + 1:]:
                if word.isupper():
                    break
                uses.append(word)
        for use in uses:
            if use not in rank:
                faults.append(f"{where}: {folder} uses {use}, which is not in the [batch] order")
            elif rank[use] >= rank[folder]:
                faults.append(f"{where}: {folder} links {use}, which is not below it")
    for folder in order:
        if (root / "src" / "batch" / folder).is_dir() and folder not in seen:
            faults.append(f"{path.relative_to(root)}: src/batch/{folder} has no talvo_subsystem()")


def check_map(root, order, faults):
    """The first column of src/batch/README.md's table lists the order."""
    path = root / "src" / "batch" / "README.md"
    if not path.is_file():
        faults.append("src/batch/README.md: missing")
        return
    listed = re.findall(r"^\|\s*`([a-z]+)/?`\s*\|", path.read_text(), re.M)
    if listed != order:
        faults.append(f"src/batch/README.md: the table lists {listed}, the order is {order}")


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=pathlib.Path(__file__).resolve().parents[2], type=pathlib.Path,
                        help="the repository root")
    args = parser.parse_args(argv)
    root = args.root.resolve()
    sections = read_order(root / "tools" / "layers" / "layers.txt")
    faults = []
    for section, order in sections.items():
        check_includes(root, section, order, faults)
    if "batch" in sections:
        check_links(root, sections["batch"], faults)
        check_map(root, sections["batch"], faults)
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} layering fault(s)")
        return 1
    print("layers: " + "; ".join(f"{s}: {len(o)} folders" for s, o in sections.items()))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
