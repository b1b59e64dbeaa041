#!/usr/bin/env bash
# run_fuzz_targets of scripts/fuzzing.sh with stand-in targets that act as libFuzzer does: a
# target that exits with an error, or leaves an artifact while it exits with 0, fails the run and
# is named with its input (or its last lines where it left none); one that does neither passes.
set -uo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
. "$root/scripts/fuzzing.sh"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# A stand-in target in a build folder: prints a figure, leaves the artifact (if one is named)
# where -artifact_prefix says, says its last words and exits with the status.
standin() { # build folder, name, exit status, artifact, last words
  mkdir -p "$1/fuzz"
  cat >"$1/fuzz/$2" <<SCRIPT
#!/bin/sh
for a in "\$@"; do case "\$a" in -artifact_prefix=*) prefix="\${a#-artifact_prefix=}" ;; esac; done
echo "stat::number_of_executed_units: 10"
[ -n "$4" ] && echo data >"\${prefix}$4"
echo "$5" >&2
exit $3
SCRIPT
  chmod +x "$1/fuzz/$2"
}

standin "$work/good" fuzz_good 0 "" "Done 10 runs"
output="$(run_fuzz_targets "$work/good" 1 "$work/none" 2>&1)" || fail "a target that passed failed the run: $output"
case "$output" in *FAILED*) fail "a target that passed was named: $output" ;; esac

standin "$work/bad" fuzz_good 0 "" "Done 10 runs"
standin "$work/bad" fuzz_oom 1 oom-5e1f "==42== ERROR: libFuzzer: out-of-memory (malloc(4294967296))"
standin "$work/bad" fuzz_slow 0 slow-unit-77aa "Done 3 runs"
standin "$work/bad" fuzz_start 134 "" "Aborted while starting"
output="$(run_fuzz_targets "$work/bad" 1 "$work/none" 2>&1)" && fail "failing targets passed the run: $output"
for expected in "FAILED: fuzz_oom exited with 1" "input: $work/bad/artifacts/fuzz_oom/oom-5e1f" \
  "FAILED: fuzz_slow exited with 0" "input: $work/bad/artifacts/fuzz_slow/slow-unit-77aa" \
  "FAILED: fuzz_start exited with 134" "Aborted while starting"; do
  case "$output" in *"$expected"*) ;; *) fail "not said: $expected; the output: $output" ;; esac
done
case "$output" in *"FAILED: fuzz_good"*) fail "a target that passed was named: $output" ;; esac

[ "$failures" -eq 0 ] && echo "fuzz: all passed"
exit "$failures"
