#!/usr/bin/env bash
# Builds and runs every test: the plain build, then the whole suite again under
# AddressSanitizer and UndefinedBehaviorSanitizer, the serial layer under ThreadSanitizer, and
# each fuzz target for a short bounded time.
#
# Nothing is left out unseen: this script installs what the X server tests need, so here they
# fail where they cannot run (VKM_REQUIRE_XSERVER). A test that skips for a reason the machine
# decides (the scan tests where no network namespace can be made) is named with the reason in
# the last lines of the output.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
jobs="$(nproc)"
export QT_QPA_PLATFORM=offscreen
export VKM_REQUIRE_XSERVER=1
wrapper="$root/tests/netscan/private_network.sh"
# The tests that did not run, one a line: the reason, a tab, where and which.
skipped="$(mktemp)"
trap 'rm -f "$skipped"' EXIT

# Adds the tests that did not run in a CTest run (its JUnit file) to the list, each with the
# reason its output gives: a skipped test's message, or the namespace wrapper's line.
note_skipped() { # where, JUnit file
  awk -v where="$1" '
    function text(s) {
      sub(/^[ \t]*<system-out>/, "", s)
      gsub(/&lt;/, "<", s); gsub(/&gt;/, ">", s); gsub(/&quot;/, "\"", s); gsub(/&apos;/, "\047", s)
      gsub(/&amp;/, "\\&", s)
      return s
    }
    /<testcase / {
      notrun = index($0, "status=\"notrun\"") > 0
      name = $0; sub(/.*<testcase name="/, "", name); sub(/".*/, "", name)
      reason = ""; message_next = 0
      next
    }
    !notrun { next }
    /<\/testcase>/ {
      print (reason != "" ? reason : "no reason given") "\t" where ": " text(name)
      notrun = 0
      next
    }
    reason != "" || /<skipped / { next }
    message_next { reason = text($0); message_next = 0; next }
    /: Skipped$/ { message_next = 1; next }
    /\[  SKIPPED \] private_network\.sh: / { reason = text($0); sub(/.*\[  SKIPPED \] private_network\.sh: /, "", reason); next }
  ' "$2" >>"$skipped"
}

echo "== plain build and tests"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVKM_BENCH=ON >/dev/null
cmake --build "$root/build" -j "$jobs"
ctest --test-dir "$root/build" -j "$jobs" --output-on-failure --timeout 300 \
  --output-junit "$root/build/ctest-results.xml"
note_skipped "plain build" "$root/build/ctest-results.xml"

echo "== each test program run whole, as one process"
# As a developer runs one: its tests share the process, so none may rely on a fresh one. The
# scan tests go through their private network namespace; the X server tests start their own.
# Only the namespace wrapper's 77, with its line saying why, is a skip.
pids=()
for program in "$root"/build/tests/test_*; do
  [ -x "$program" ] || continue
  name="$(basename "$program")"
  log="$root/build/tests/whole-$name.log"
  case "$name" in
    test_netscan | test_netscan_xserver) runner=("$wrapper" "$program") ;;
    *) runner=("$program") ;;
  esac
  (cd "$root/build/tests" && timeout 900 "${runner[@]}" >"$log" 2>&1 || {
    status=$?
    said="$(head -n 1 "$log")"
    if [ "$status" -eq 77 ] && [ "${runner[0]}" = "$wrapper" ] &&
      [ "${said#\[  SKIPPED \] private_network.sh: }" != "$said" ]; then
      printf '%s\trun whole: %s\n' "${said#\[  SKIPPED \] private_network.sh: }" "$name" >>"$skipped"
    else
      echo "$name failed run whole ($status), see $log"
      exit 1
    fi
  }) &
  pids+=($!)
done
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
[ "$failed" -eq 0 ]

echo "== AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S "$root" -B "$root/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVKM_SANITIZE=ON >/dev/null
cmake --build "$root/build-asan" -j "$jobs"
# Leaks are looked for; only those of the font and D-Bus libraries are passed over.
ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$root/scripts/lsan-suppressions.txt:print_suppressions=0" \
  UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$root/build-asan" -j "$jobs" --output-on-failure --timeout 600 \
  --output-junit "$root/build-asan/ctest-results.xml"
note_skipped "sanitizer build" "$root/build-asan/ctest-results.xml"

for script in "$root"/scripts/tsan-*.sh; do
  [ -e "$script" ] || continue
  echo "== $(basename "$script")"
  bash "$script"
done

echo "== fuzz targets"
"$root/scripts/fuzz.sh" "${FUZZ_SECONDS:-20}"
if [ -s "$skipped" ]; then
  # Last, so that nobody has to scroll for it: each reason, then the tests it kept from running.
  echo "All tests passed, but $(wc -l <"$skipped") did not run:"
  sort -s -t "$(printf '\t')" -k1,1 "$skipped" |
    awk -F '\t' '$1 != last { print "  " $1 ":"; last = $1 } { print "    " $2 }'
else
  echo "All tests passed."
fi
