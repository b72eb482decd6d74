#!/usr/bin/env bash
# Sets up the machine, builds the tests with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs them with CTest.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup-deps.sh"

build="${TALVO_TEST_BUILD_DIR:-$root/build/asan}"
jobs="${TALVO_JOBS:-$(nproc)}"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/talvo-ccache}"

started=$SECONDS
# Line tables (-g1) are all the sanitizer reports need, and build faster than -g.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTALVO_SANITIZE=ON -DTALVO_TESTS=ON \
      -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1"
cmake --build "$build" -j "$jobs"
built=$SECONDS

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# The office tests fail here, rather than skip, when soffice is missing.
export TALVO_OFFICE_REQUIRED=1
# The real-set floor fails, rather than skips, without ../shared/realbench.
export TALVO_REALBENCH_REQUIRED=1
cd "$build"
status=0
ctest --output-on-failure -j "$jobs" --timeout 600 || status=$?
echo "Build: $((built - started)) s, tests: $((SECONDS - built)) s, on $jobs jobs"
exit $status
