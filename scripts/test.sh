#!/usr/bin/env bash
# Builds the tree and runs every test: the plain build, the sanitized build
# (AddressSanitizer + UndefinedBehaviorSanitizer) and a short run of every fuzz target.
#   scripts/test.sh            everything
#   scripts/test.sh --quick    the plain build only
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
jobs=$(nproc)

run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 300
}

echo "== plain build"
run_suite build
[ "${1:-}" = "--quick" ] && exit 0

echo "== sanitized build"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite build-san -DKVRN_SANITIZE=ON -DKVRN_BENCH=OFF

echo "== fuzz targets (short run)"
bash scripts/fuzz.sh 15
