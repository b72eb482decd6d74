#!/usr/bin/env bash
# Sets up the machine, builds the release program tree and runs talvo-batch
# on the shipped sample.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup-deps.sh"

build="$root/build/release"
tree="$root/build/talvo-batch"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/talvo-ccache}"

# A configured tree reconfigures itself when a CMake file changes.
if [[ ! -f "$build/build.ninja" ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTALVO_TESTS=OFF
fi
cmake --build "$build" -j "$(nproc)"
cmake --install "$build" --prefix "$tree" >/dev/null

sample="${1:-$root/samples/benzoic-acid.png}"
if [[ ! -x "$tree/bin/talvo-batch" ]]; then
  echo "talvo-batch is not built yet: the libraries built, see $tree"
  exit 0
fi
"$tree/bin/talvo-batch" "$sample"
