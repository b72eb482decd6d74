#!/usr/bin/env python3
"""Checks that includes, links and the subsystem map follow tools/layers/layers.txt.

For every section of the order file ([batch] for src/batch, [molgraph] for
src/molgraph, [plugins] for src/plugins), a file under
src/<section>/<folder>/ may include "<section>/<other>/..." only when <other>
is <folder> or comes before it; for [src], a file under src/<folder>/ may
include "<other>/..." of the top folders only when <other> is <folder> or
comes before it. For [batch] it also checks that src/batch/CMakeLists.txt
links each subsystem only to lower ones, that src/batch/README.md lists the
subsystems in the declared order, and that every member of a lower
subsystem's class defined in a higher folder and every forward declaration
of a higher subsystem's type in a lower folder is listed in [extensions];
the README's "reached from above" column is made from that list (--write
rewrites it). Prints one line per fault, naming the file and line, and
exits 1 when there is any.
"""

import argparse
import pathlib
import re
import sys

SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc", ".def", ".inc"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z]+)/([A-Za-z0-9_/.]+)"')


# Sections that are not a folder order.
EXTENSIONS = "extensions"
EXTENSION = re.compile(r"^(\S+) (defines|declares) (\S+)$")
# A class or struct with a body (not a forward declaration).
CLASS = re.compile(r"^\s*(?:template\s*<[^>]*>\s*)?(?:class|struct)\s+(?:\w+\s+)?(\w+)\b[^;]*$")
FORWARD = re.compile(r"^\s*(?:class|struct)\s+(\w+)\s*;")
# A member definition at the start of a line: [type] [Scope::]Class::member(
MEMBER = re.compile(r"^(?!\s)(?:[\w:<>,*&~ ]+?\s+[*&]?)?(?:\w+::)*?(\w+)(?:<[^>]*>)?::(~?\w+)\s*\(")


def read_order(path):
    """The order file as {section: [folder or entry, ...]}, lowest first."""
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


def source_lines(root, base, rank, section, faults):
    """(folder, path, line number, line) of every source line in the folders of
    base that the [section] order holds; a folder outside it is a fault."""
    for folder in sorted(p for p in base.iterdir() if p.is_dir()):
        if folder.name not in rank:
            faults.append(f"{folder.relative_to(root)}: folder is not in the [{section}] order")
            continue
        for path in sorted(folder.rglob("*")):
            if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
                continue
            for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
                yield folder, path, number, line


def check_includes(root, section, order, faults):
    base = root / "src" / section
    if not base.is_dir():
        return
    rank = {folder: index for index, folder in enumerate(order)}
    for _, path, number, line in source_lines(root, base, rank, section, faults):
        match = INCLUDE.match(line)
        if not match or match.group(1) != section:
            continue
        own = layer_of(path.relative_to(base).as_posix(), order)
        target = layer_of(match.group(2), order)
        where = f"{path.relative_to(root)}:{number}"
        shown = match.group(2).rsplit("/", 1)[0] + "/"
        if target is None:
            faults.append(f'{where}: includes "{section}/{shown}", which is not in the [{section}] order')
        elif rank[target] > rank[own]:
            faults.append(f'{where}: includes "{section}/{shown}", a layer above {own}')


def check_top_includes(root, order, faults):
    """[src]: includes between the top folders of src."""
    base = root / "src"
    if not base.is_dir():
        faults.append("src: missing, so the [src] order cannot be checked")
        return
    rank = {folder: index for index, folder in enumerate(order)}
    for folder, path, number, line in source_lines(root, base, rank, "src", faults):
        match = INCLUDE.match(line)
        if match and match.group(1) in rank and rank[match.group(1)] > rank[folder.name]:
            faults.append(f'{path.relative_to(root)}:{number}: includes "{match.group(1)}/", '
                          f"a top folder above {folder.name}")


def batch_files(root, order):
    """(folder, path relative to src/batch, path) of every source file of a subsystem."""
    base = root / "src" / "batch"
    for folder in order:
        for path in sorted((base / folder).rglob("*")):
            if path.suffix in SOURCE_SUFFIXES and path.is_file():
                yield folder, path.relative_to(base).as_posix(), path


def find_extensions(root, order):
    """The class owners {name: {folder}} and the extensions found:
    {(file, "defines", "Class::member") or (file, "declares", "Name"): first line}."""
    rank = {folder: index for index, folder in enumerate(order)}
    owners = {}
    files = list(batch_files(root, order))
    texts = {name: path.read_text(errors="replace").splitlines() for _, name, path in files}
    for folder, name, path in files:
        if path.suffix in {".h", ".hpp"}:
            for line in texts[name]:
                match = CLASS.match(line)
                if match and not line.rstrip().endswith(";"):
                    owners.setdefault(match.group(1), set()).add(folder)
    found = {}
    for folder, name, path in files:
        for number, line in enumerate(texts[name], 1):
            match = FORWARD.match(line)
            if match:
                held = owners.get(match.group(1), set())
                if held and folder not in held and min(rank[f] for f in held) > rank[folder]:
                    found.setdefault((name, "declares", match.group(1)), number)
            match = MEMBER.match(line) if path.suffix in {".cpp", ".cc"} else None
            if match and not line.rstrip().endswith(";"):
                held = owners.get(match.group(1), set())
                if held and folder not in held and max(rank[f] for f in held) < rank[folder]:
                    found.setdefault((name, "defines", f"{match.group(1)}::{match.group(2)}"), number)
    return owners, found


def check_extensions(root, order, listed, faults):
    """Every extension found is listed in [extensions] and every listed one exists."""
    owners, found = find_extensions(root, order)
    entries = set()
    for entry in listed:
        match = EXTENSION.match(entry)
        if not match:
            faults.append(f"tools/layers/layers.txt: [extensions] line '{entry}' is not "
                          "'<file> defines <Class>::<member>' or '<file> declares <Name>'")
            continue
        entries.add(match.groups())
    for key, number in sorted(found.items()):
        if key not in entries:
            what = "defines a member of a lower layer's class" if key[1] == "defines" \
                else "declares a type of a layer above"
            faults.append(f"src/batch/{key[0]}:{number}: {what}, {key[2]}, not listed in [extensions]")
    for key in sorted(entries - set(found)):
        faults.append(f"tools/layers/layers.txt: [extensions] lists '{' '.join(key)}', which the sources do not hold")
    return owners, sorted(entries & set(found))


def reached_from_above(order, owners, entries):
    """{folder: the README cell}: the members of its classes defined above
    and the names from above its files declare."""
    cells = {}
    for folder in order:
        parts = []
        members = {}
        for name, kind, what in entries:
            if kind == "defines" and folder in owners.get(what.split("::")[0], set()):
                members.setdefault(name, []).append(what)
        for name in sorted(members, key=lambda n: (order.index(n.split("/")[0]), n)):
            parts.append(", ".join(f"`{m}`" for m in members[name]) + f" in `{name}`")
        names = {}
        for name, kind, what in entries:
            if kind == "declares" and name.split("/")[0] == folder:
                names.setdefault(name, []).append(what)
        for name in sorted(names):
            parts.append(f"`{name}` names " + ", ".join(f"`{n}`" for n in names[name]))
        cells[folder] = "; ".join(parts) if parts else "—"
    return cells


REACHED = "reached from above"


def check_reached(root, cells, faults, write):
    """The README's last column, "reached from above", is made from the list."""
    path = root / "src" / "batch" / "README.md"
    if not path.is_file():
        return
    lines = path.read_text().splitlines(keepends=True)
    column = None
    for index, line in enumerate(lines):
        cells_of_line = [c.strip() for c in line.strip().strip("|").split("|")]
        if column is None and REACHED in cells_of_line:
            column = cells_of_line.index(REACHED)
            continue
        match = re.match(r"^\|\s*`([a-z]+)/?`\s*\|", line)
        if column is None or not match or match.group(1) not in cells:
            continue
        want = cells[match.group(1)]
        if len(cells_of_line) <= column:
            faults.append(f"src/batch/README.md:{index + 1}: no \"{REACHED}\" cell")
            continue
        if cells_of_line[column] != want:
            if write:
                cells_of_line[column] = want
                lines[index] = "| " + " | ".join(cells_of_line) + " |\n"
            else:
                faults.append(f"src/batch/README.md:{index + 1}: \"{REACHED}\" of {match.group(1)} is not "
                              f"made from [extensions]; it should read: {want}")
    if column is None:
        faults.append(f"src/batch/README.md: the table has no \"{REACHED}\" column")
    elif write:
        path.write_text("".join(lines))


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
    parser.add_argument("--write", action="store_true",
                        help=f'rewrite the "{REACHED}" column of src/batch/README.md from [extensions]')
    args = parser.parse_args(argv)
    root = args.root.resolve()
    sections = read_order(root / "tools" / "layers" / "layers.txt")
    listed = sections.pop(EXTENSIONS, [])
    faults = []
    for section, order in sections.items():
        if section == "src":
            check_top_includes(root, order, faults)
        else:
            check_includes(root, section, order, faults)
    if "batch" in sections:
        check_links(root, sections["batch"], faults)
        check_map(root, sections["batch"], faults)
        owners, entries = check_extensions(root, sections["batch"], listed, faults)
        check_reached(root, reached_from_above(sections["batch"], owners, entries), faults, args.write)
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} layering fault(s)")
        return 1
    print("layers: " + "; ".join(f"{s}: {len(o)} folders" for s, o in sections.items()))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
