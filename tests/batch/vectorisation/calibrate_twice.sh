#!/bin/sh
# Runs the vectoriser's calibration twice with one seed and a small budget,
# each on fresh copies of the data files, and fails unless both runs write
# the same bytes.
#   calibrate_twice.sh <vectoriser> <source root> <image>...
set -eu
vectoriser=$1 root=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for run in one two; do
    mkdir "$work/$run"
    cp "$root/data/talvo_parameters.txt" "$root/data/sources/score-tables.txt" "$work/$run/"
    "$vectoriser" calibrate --seed 7 --budget 5 \
        --parameters "$work/$run/talvo_parameters.txt" --constants "$work/$run/score-tables.txt" \
        --generator "$root/tools/score-tables/generate_score_tables.py" \
        --line-table "$work/$run/ScoreTable_Line.txt" --curve-table "$work/$run/ScoreTable_Curve.txt" \
        "$@" > "$work/$run/log"
done
for file in talvo_parameters.txt score-tables.txt ScoreTable_Line.txt ScoreTable_Curve.txt; do
    cmp "$work/one/$file" "$work/two/$file"
done
# The calibrated constants are what the generator reads back.
python3 "$root/tools/score-tables/generate_score_tables.py" --check "$work/one/score-tables.txt" \
    "$work/one/ScoreTable_Line.txt" "$work/one/ScoreTable_Curve.txt"
# A rewritten line carries the new note only, also where the line held
# nothing but an earlier note.
if grep -n '\] \[' "$work/one/talvo_parameters.txt" "$work/one/score-tables.txt"; then
    echo "a line keeps an earlier note" >&2
    exit 1
fi
