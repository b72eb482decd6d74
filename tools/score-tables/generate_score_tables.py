#!/usr/bin/env python3
"""Writes the vectoriser's score tables from data/sources/score-tables.txt.

The constants file holds "Name = integer" lines ('#' starts a comment); the
formulas that use them are described there. Both tables are written in the
integer-table file form: a line with the first and last row, a line with the
first and last column, then per row its values, ten to a line, each line
started by a line feed and each value followed by a tab, and "End of row N"
with a line feed. The output depends only on the constants, so every run
gives the same bytes.

Usage, from the project root:
    python3 tools/score-tables/generate_score_tables.py [constants] [line table] [curve table]
    python3 tools/score-tables/generate_score_tables.py --check [constants] [line table] [curve table]
With --check nothing is written: the tables are generated twice in memory and
compared with the given files; the exit status is 1 when they differ.
"""
import sys

DEFAULT_CONSTANTS = "data/sources/score-tables.txt"
DEFAULT_LINE_TABLE = "data/ScoreTable_Line.txt"
DEFAULT_CURVE_TABLE = "data/ScoreTable_Curve.txt"

NAMES = [
    "LineRowMax", "LineColumnMax", "LineLengthWeight", "LineErrorWeight", "LineMaxScore",
    "CurveRowMax", "CurveColumnMax", "CurveLengthWeight", "CurveMaxScore",
]


class ConstantsError(Exception):
    pass


def read_constants(path):
    values = {}
    with open(path, encoding="ascii") as source:
        for line_number, line in enumerate(source, start=1):
            text = line.split("#", 1)[0].strip()
            if not text:
                continue
            name, equals, value = (part.strip() for part in text.partition("="))
            where = "%s:%d" % (path, line_number)
            if not equals or name not in NAMES:
                raise ConstantsError("%s: expected one of %s = integer" % (where, ", ".join(NAMES)))
            if name in values:
                raise ConstantsError("%s: %s is set twice" % (where, name))
            try:
                values[name] = int(value)
            except ValueError:
                raise ConstantsError("%s: %r is not an integer" % (where, value))
    missing = [name for name in NAMES if name not in values]
    if missing:
        raise ConstantsError("%s: missing %s" % (path, ", ".join(missing)))
    for name in ("LineRowMax", "LineColumnMax", "CurveRowMax", "CurveColumnMax", "LineErrorWeight"):
        if values[name] < 0:
            raise ConstantsError("%s: %s must not be negative" % (path, name))
    if values["CurveColumnMax"] < 5:
        raise ConstantsError("%s: CurveColumnMax must reach column 5, which the curves read" % path)
    return values


def line_score(c, row, column):
    # The column is in tenths of a pixel, the error weight per pixel.
    length_part = min(c["LineMaxScore"], c["LineLengthWeight"] * row)
    return max(0, length_part - c["LineErrorWeight"] * column // 10)


def curve_score(c, row, column):
    return min(c["CurveMaxScore"], c["CurveLengthWeight"] * row)


def table_text(row_max, column_max, score):
    parts = ["0\t%d\trow_min, row_max\n" % row_max, "0\t%d\tcol_min, col_max\n" % column_max]
    for row in range(row_max + 1):
        for column in range(column_max + 1):
            if column % 10 == 0:
                parts.append("\n")
            parts.append("%d\t" % score(row, column))
        parts.append("End of row %d\n" % row)
    return "".join(parts)


def generate(constants_path):
    c = read_constants(constants_path)
    line = table_text(c["LineRowMax"], c["LineColumnMax"], lambda r, k: line_score(c, r, k))
    curve = table_text(c["CurveRowMax"], c["CurveColumnMax"], lambda r, k: curve_score(c, r, k))
    return line, curve


def main(argv):
    check = "--check" in argv
    args = [a for a in argv if a != "--check"]
    if len(args) > 3:
        sys.stderr.write(__doc__)
        return 2
    constants = args[0] if len(args) > 0 else DEFAULT_CONSTANTS
    outputs = [args[1] if len(args) > 1 else DEFAULT_LINE_TABLE, args[2] if len(args) > 2 else DEFAULT_CURVE_TABLE]
    try:
        tables = generate(constants)
        if check:
            if generate(constants) != tables:
                sys.stderr.write("two runs gave different tables\n")
                return 1
            status = 0
            for path, text in zip(outputs, tables):
                with open(path, "rb") as existing:
                    if existing.read() != text.encode("ascii"):
                        sys.stderr.write("%s differs from what %s gives\n" % (path, constants))
                        status = 1
            return status
        for path, text in zip(outputs, tables):
            with open(path, "wb") as out:
                out.write(text.encode("ascii"))
    except (OSError, ConstantsError) as error:
        sys.stderr.write("%s\n" % error)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
