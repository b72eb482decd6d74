#!/bin/sh
# Writes one CDXML file per line of molecules.smi (SMILES, then a name):
# m01.cdxml to m30.cdxml, each as obabel draws it in 2D.
set -e
cd "$(dirname "$0")"
n=0
while read -r smiles name; do
    [ -n "$smiles" ] || continue
    n=$((n + 1))
    out=$(printf 'm%02d.cdxml' "$n")
    obabel -:"$smiles" --gen2d -ocdxml -O "$out" 2>/dev/null
    [ -s "$out" ] || { echo "no output for $name" >&2; exit 1; }
done < molecules.smi
