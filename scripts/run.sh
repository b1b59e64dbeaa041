#!/usr/bin/env bash
# Builds the program and starts it in the working folder run/, which holds language.txt (and
# where default.vkm is looked for). Without a display it runs under Xvfb, saves a screenshot
# of the main window and ends.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"

cmake -S "$root" -B "$root/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVKM_TESTS=OFF >/dev/null
cmake --build "$root/build-release" --target vkmsetup

work="$root/run"
mkdir -p "$work"
cp "$root/data/language.txt" "$work/language.txt"
cd "$work"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$root/build-release/app/vkmsetup"
fi

display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $program $xvfb 2>/dev/null || true' EXIT
sleep 1
DISPLAY="$display" "$root/build-release/app/vkmsetup" &
program=$!
sleep 3
shot="$work/screenshot.png"
DISPLAY="$display" import -window root "$shot"
echo "No display: ran under Xvfb; screenshot of the main window saved as $shot"
