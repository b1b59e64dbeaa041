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

. "$root/scripts/xvfb.sh"
start_xvfb || exit 1
program=""
trap 'kill $program $xvfb_pid 2>/dev/null || true' EXIT
DISPLAY="$xvfb_display" "$root/build-release/app/vkmsetup" &
program=$!
sleep 3
if ! kill -0 "$program" 2>/dev/null; then
  echo "The program ended at once under Xvfb (display $xvfb_display)." >&2
  exit 1
fi
shot="$work/screenshot.png"
DISPLAY="$xvfb_display" import -window root "$shot"
echo "No display: ran under Xvfb; screenshot of the main window saved as $shot"
