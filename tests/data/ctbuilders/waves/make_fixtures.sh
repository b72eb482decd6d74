#!/bin/sh
# Cuts wavy bonds, with the strokes around them, out of drawings of the
# bench's wavy set (tune split) and writes them as bilevel PBM files beside
# this script. Needs the bench's make-set (system Python with RDKit) and
# ImageMagick's convert.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../../.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

/usr/bin/python3 "$root/tools/bench/make-set" wavy --split tune --out "$tmp" >/dev/null

cut() { # drawing geometry name
    convert "$tmp/$1.png" -crop "$2" +repage -colorspace Gray -threshold 50% "$here/$3.pbm"
}

# a terminal wave on a chain: its arcs are lower than the polygon's largest error
cut pubchem.200-2931090-wavy 80x95+235+5 wave-on-chain
# a terminal wave on a ring whose arcs are short polygon sides
cut pubchem.200-3236142-wavy 80x95+340+35 wave-on-ring
# a benzene ring with its inner double-bond lines and no wave
cut pubchem.200-3236142-wavy 130x140+95+65 ring-without-wave
# two waves meeting at a ring atom at an angle, in one component with the ring
cut pubchem.200-2940132-wavy 110x130+95+145 two-waves-at-an-atom
# a wave standing alone between a ring and a letter, among the letters
# N, S, N, N, H; the classification takes the wave for a letter
cut pubchem.200-2906489-wavy 200x200+0+120 wave-read-as-letter
