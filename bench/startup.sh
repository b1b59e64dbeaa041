#!/usr/bin/env bash
# Start-up of the whole process until its main window is mapped, and its peak memory at that
# moment, for the program and for the bare Qt window; under Xvfb, N runs each (default 15).
# Usage: bench/startup.sh <build-dir> [runs]
set -euo pipefail
build="$(cd "$1" && pwd)"
runs="${2:-15}"
root="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
cp "$root/data/language.txt" "$work/"
display=":$((150 + RANDOM % 50))"
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
sleep 1
export DISPLAY="$display"
unset QT_QPA_PLATFORM # the windows must really map on the X server

measure() { # program title -> prints "ms kib"
  local program="$1" title="$2" start end pid hwm
  start=$(date +%s%N)
  (cd "$work" && exec "$program") &
  pid=$!
  for _ in $(seq 1 2000); do
    if xwininfo -root -tree 2>/dev/null | grep -q "\"$title\""; then break; fi
    sleep 0.002
  done
  end=$(date +%s%N)
  hwm=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status")
  kill "$pid"; wait "$pid" 2>/dev/null || true
  echo "$(( (end - start) / 1000000 )) $hwm"
}

report() { # label program title
  local label="$1" times=() mems=()
  for _ in $(seq 1 "$runs"); do
    read -r t m < <(measure "$2" "$3")
    times+=("$t"); mems+=("$m")
  done
  local tmed mmed
  tmed=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
  mmed=$(printf '%s\n' "${mems[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
  echo "$label: median start-up ${tmed} ms, median peak memory ${mmed} KiB (runs: ${times[*]})"
  eval "${label}_t=$tmed; ${label}_m=$mmed"
}

report bare "$build/bench/bench_bare_qt_window" "Bare Qt"
report vkmsetup "$build/app/vkmsetup" "VKM Setup"
awk -v a="$vkmsetup_t" -v b="$bare_t" -v c="$vkmsetup_m" -v d="$bare_m" \
  'BEGIN {printf "ratio: time %.2f, peak memory %.2f\n", a / b, c / d}'
