#!/bin/sh
# Rebuilds the sketch fixtures of this folder from their record lists, and the
# round-trip SDfile with RDKit.
set -e
here=$(cd "$(dirname "$0")" && pwd)
tool="$here/../../../tools/skc-stream/skc_stream.py"
for name in worked_example two_molecules; do
    python3 "$tool" "$here/$name.txt" "$here/$name.skc"
done
/usr/bin/python3 "$here/make_roundtrip_sdf.py" "$here/roundtrip.sdf"
