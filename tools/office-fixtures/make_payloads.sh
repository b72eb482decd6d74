#!/bin/sh
# Writes the structures embedded in objects.docx with the program's own
# writers: benzene as CDX, ethanol as ISIS sketch, propane as qln.
#
#     make_payloads.sh <build folder>
set -e
here="$(cd "$(dirname "$0")" && pwd)"
tool="$1/bin/office-payload"
"$tool" cdx < "$here/payloads/benzene.mol" > "$here/payloads/benzene.cdx"
"$tool" skc < "$here/payloads/ethanol.mol" > "$here/payloads/ethanol.skc"
"$tool" qln < "$here/payloads/propane.mol" > "$here/payloads/propane.qln"
