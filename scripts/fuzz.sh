#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UndefinedBehaviorSanitizer, no
# recovery) and runs each for the given number of seconds (default 20).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-20}"
build="$root/build-fuzz"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVKM_FUZZ=ON -DVKM_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
export QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
for target in "$build"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name="$(basename "$target")"
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  seeds="$root/fuzz/seeds/${name#fuzz_}"
  # The two targets that drive the main window per input run near 1,000 inputs a second;
  # they get three times the time so that each still tries some tens of thousands.
  case "$name" in
    fuzz_config_text_file | fuzz_image_decoders) time=$((seconds * 3)) ;;
    *) time="$seconds" ;;
  esac
  echo "-- $name (${time}s)"
  (cd "$build" && "$target" -max_total_time="$time" -print_final_stats=1 "$corpus" $( [ -d "$seeds" ] && echo "$seeds" ) 2>&1 |
    grep -E '^(stat::number_of_executed_units|stat::average_exec_per_sec|stat::new_units_added|==[0-9]+==ERROR|SUMMARY)' || true)
  # A crash leaves an artifact and a non-zero exit; make it fail the run.
  if ls "$build"/crash-* "$build"/leak-* "$build"/timeout-* >/dev/null 2>&1; then
    echo "$name found a failing input"; exit 1
  fi
done
