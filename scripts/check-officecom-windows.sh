#!/usr/bin/env bash
# Compiles the Word plug-in's sources for 32-bit Windows against mingw-w64's
# own headers, syntax only, so that code built on Linux over src/wincompat
# also builds on Windows. Needs g++-mingw-w64-i686; basekit's boost headers
# are the only Linux headers it sees.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
compiler="${MINGW_CXX:-i686-w64-mingw32-g++}"
if ! command -v "$compiler" > /dev/null; then
    echo "$compiler not found: install g++-mingw-w64-i686" >&2
    exit 2
fi
headers="$(mktemp -d)"
trap 'rm -rf "$headers"' EXIT
ln -s /usr/include/boost "$headers/boost"

failed=0
for source in "$root"/src/plugins/officecom/*.cpp; do
    if "$compiler" -std=c++17 -fsyntax-only -Wall -Wextra -Werror -I"$root/src" -isystem "$headers" "$source"; then
        echo "ok   ${source#"$root"/}"
    else
        echo "FAIL ${source#"$root"/}"
        failed=1
    fi
done
exit "$failed"
