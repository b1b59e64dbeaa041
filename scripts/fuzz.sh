#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UndefinedBehaviorSanitizer, no
# recovery) and runs each for the given number of seconds (default 20). A target that fails in
# any way fails the run (see scripts/fuzzing.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-20}"
build="$root/build-fuzz"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVKM_FUZZ=ON -DVKM_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
export QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
. "$root/scripts/fuzzing.sh"
if ! run_fuzz_targets "$build" "$seconds" "$root/fuzz/seeds"; then
  echo "Fuzzing failed: see the targets named FAILED above."
  exit 1
fi
