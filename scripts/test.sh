#!/usr/bin/env bash
# Builds and runs every test: the plain build, then the whole suite again under
# AddressSanitizer and UndefinedBehaviorSanitizer, the serial layer under ThreadSanitizer, and
# each fuzz target for a short bounded time.
#
# This script installs what the X server tests need, so here they fail where they cannot run
# (VKM_REQUIRE_XSERVER), saying why, rather than skip unseen.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
jobs="$(nproc)"
export QT_QPA_PLATFORM=offscreen
export VKM_REQUIRE_XSERVER=1

echo "== plain build and tests"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVKM_BENCH=ON >/dev/null
cmake --build "$root/build" -j "$jobs"
ctest --test-dir "$root/build" -j "$jobs" --output-on-failure --timeout 300

echo "== each test program run whole, as one process"
# As a developer runs one: its tests share the process, so none may rely on a fresh one. The
# scan tests go through their private network namespace; the X server tests start their own.
pids=()
for program in "$root"/build/tests/test_*; do
  [ -x "$program" ] || continue
  log="$root/build/tests/whole-$(basename "$program").log"
  case "$(basename "$program")" in
    test_netscan | test_netscan_xserver) runner=("$root/tests/netscan/private_network.sh" "$program") ;;
    *) runner=("$program") ;;
  esac
  (cd "$root/build/tests" && timeout 900 "${runner[@]}" >"$log" 2>&1 ||
    { status=$?; [ "$status" -eq 77 ] || { echo "$(basename "$program") failed run whole ($status), see $log"; exit 1; }; }) &
  pids+=($!)
done
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
[ "$failed" -eq 0 ]

echo "== AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S "$root" -B "$root/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVKM_SANITIZE=ON >/dev/null
cmake --build "$root/build-asan" -j "$jobs"
# Leaks are looked for; only those of the font library are passed over.
ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$root/scripts/lsan-suppressions.txt:print_suppressions=0" \
  UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$root/build-asan" -j "$jobs" --output-on-failure --timeout 600

for script in "$root"/scripts/tsan-*.sh; do
  [ -e "$script" ] || continue
  echo "== $(basename "$script")"
  bash "$script"
done

echo "== fuzz targets"
"$root/scripts/fuzz.sh" "${FUZZ_SECONDS:-20}"
echo "All tests passed."
