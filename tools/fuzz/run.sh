#!/usr/bin/env bash
# Builds the clang "fuzz" preset and runs libFuzzer targets on their corpus
# and dictionary.
#
#   tools/fuzz/run.sh list                 names of the targets
#   tools/fuzz/run.sh build                only build
#   tools/fuzz/run.sh <target>|all [SECONDS] [-- libFuzzer options...]
#                                          fuzz each for SECONDS (default 60)
#   tools/fuzz/run.sh merge <target>|all   add what the runs found to the corpus (-merge=1)
#
# The build folder is TALVO_FUZZ_BUILD_DIR (default: build-fuzz beside the
# source tree). TALVO_FUZZ_JOBS fuzzer processes run at a time (default 2),
# TALVO_JOBS build jobs (default 2). New inputs go to
# <build>/fuzz/work/<target>/corpus, findings to <build>/fuzz/work/<target>/
# (crash-*, leak-*, timeout-*, oom-*), a log per target beside them.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
export TALVO_FUZZ_BUILD_DIR="${TALVO_FUZZ_BUILD_DIR:-$(dirname "$root")/build-fuzz}"
build="$TALVO_FUZZ_BUILD_DIR"
jobs="${TALVO_JOBS:-2}"
parallel="${TALVO_FUZZ_JOBS:-2}"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/talvo-ccache}"

case "$build" in
  "$root"|"$root"/*) echo "run.sh: the build folder must lie outside the source tree" >&2; exit 2 ;;
esac

targets() {
  sed -n 's/^ *"\([a-z_]*\)|.*/\1/p' "$root/tests/fuzz/CMakeLists.txt"
}

dictionary() {
  case "$1" in
    mdl_*) echo "$root/tests/fuzz/dict/mdl.dict" ;;
    cml) echo "$root/tests/fuzz/dict/cml.dict" ;;
    cdxml) echo "$root/tests/fuzz/dict/cdxml.dict" ;;
    html) echo "$root/tests/fuzz/dict/html.dict" ;;
  esac
}

install_packages() {
  mapfile -t wanted < <(sed -e 's/#.*//' -e 's/[[:space:]]//g' "$root/tools/fuzz/packages.txt" | grep -v '^$')
  missing=()
  for pkg in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    SUDO=""
    [[ $(id -u) -eq 0 ]] || SUDO="sudo"
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

build_preset() {
  bash "$root/scripts/setup-deps.sh"
  install_packages
  (cd "$root" && cmake --preset fuzz >/dev/null)
  cmake --build "$build" --target fuzz-targets -j "$jobs"
}

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# fuzz TARGET SECONDS [options...]: the target's corpus and regressions are
# read, new inputs are written to its work corpus only.
fuzz_one() {
  local target="$1" seconds="$2"
  shift 2
  local work="$build/fuzz/work/$target"
  mkdir -p "$work/corpus"
  local dict
  dict="$(dictionary "$target")"
  local options=(-max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb=1024 -timeout=10
                 -max_len=65536 -print_final_stats=1 -artifact_prefix="$work/")
  [[ -n "$dict" ]] && options+=(-dict="$dict")
  local inputs=("$work/corpus" "$root/tests/fuzz/corpus/$target")
  [[ -d "$root/tests/fuzz/regressions/$target" ]] && inputs+=("$root/tests/fuzz/regressions/$target")
  local status=0
  (cd "$work" && "$build/fuzz/fuzz_$target" "${options[@]}" "$@" "${inputs[@]}" >"$work/log" 2>&1) || status=$?
  local line
  line="$(grep -E '^#[0-9]+.*(DONE|INITED)' "$work/log" | tail -1 || true)"
  if ((status)); then
    echo "$target: FINDING (status $status), see $work/log"
    grep -E '^==[0-9]+==ERROR|^SUMMARY|Test unit written' "$work/log" | head -5 || true
  else
    echo "$target: no finding; $line"
  fi
  return $status
}

# Adds to the committed corpus the inputs of the runs that reach edges it
# does not (hit counts aside, which would add many times more files); the
# seeds stay, one of each kind the reader takes, since the decoders behind
# some readers are not instrumented.
merge_one() {
  local target="$1"
  local corpus="$root/tests/fuzz/corpus/$target"
  mkdir -p "$build/fuzz/work/$target/corpus" "$build/fuzz/merge"
  "$build/fuzz/fuzz_$target" -merge=1 -use_counters=0 -max_len=65536 -rss_limit_mb=2048 -timeout=10 "$corpus" \
    "$build/fuzz/work/$target/corpus" >"$build/fuzz/merge/$target.log" 2>&1
  echo "$target: $(ls "$corpus" | wc -l) inputs after merge"
}

command="${1:-}"
[[ -n "$command" ]] || { sed -n '2,16p' "$0"; exit 2; }
shift
case "$command" in
  list) targets; exit 0 ;;
  build) build_preset; exit 0 ;;
  merge)
    build_preset
    what="${1:-all}"
    if [[ "$what" == all ]]; then for t in $(targets); do merge_one "$t"; done; else merge_one "$what"; fi
    exit 0 ;;
esac

seconds="${1:-60}"
shift || true
[[ "${1:-}" == "--" ]] && shift
build_preset

if [[ "$command" != all ]]; then
  targets | grep -qx "$command" || { echo "run.sh: no target $command" >&2; exit 2; }
  fuzz_one "$command" "$seconds" "$@"
  exit $?
fi

# Every target, at most $parallel fuzzer processes at a time.
failed=0
pids=()
for target in $(targets); do
  while (($(jobs -rp | wc -l) >= parallel)); do wait -n || failed=1; done
  fuzz_one "$target" "$seconds" "$@" &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
exit $failed
