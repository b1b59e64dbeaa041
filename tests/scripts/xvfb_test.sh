#!/usr/bin/env bash
# start_xvfb of scripts/xvfb.sh: two servers started side by side each get a free display of
# their own that answers, and a server that cannot start fails the call with its own message.
set -uo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
# Without the programs nothing here can run: skipped (77) with the reason, or failed where the
# X server tests are required (VKM_REQUIRE_XSERVER=1).
for program in Xvfb xdpyinfo; do
  if ! command -v "$program" >/dev/null; then
    echo "$program is not installed"
    [ "${VKM_REQUIRE_XSERVER:-}" = 1 ] && exit 1
    exit 77
  fi
done
. "$root/scripts/xvfb.sh"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true' EXIT

if start_xvfb; then
  pids+=("$xvfb_pid")
  first="$xvfb_display"
  if start_xvfb; then
    pids+=("$xvfb_pid")
    [ "$xvfb_display" != "$first" ] || fail "both servers got $first"
    for d in "$first" "$xvfb_display"; do
      xdpyinfo -display "$d" >/dev/null 2>&1 || fail "no server answers on $d"
    done
  else
    fail "a second server could not start beside $first"
  fi
else
  fail "Xvfb did not start"
fi

# A server that ends at once with a message of its own.
fake="$(mktemp -d)"
cat >"$fake/Xvfb" <<'SCRIPT'
#!/bin/sh
echo "Fatal server error: cannot open log file" >&2
exit 1
SCRIPT
chmod +x "$fake/Xvfb"
errors="$(PATH="$fake:$PATH" start_xvfb 2>&1 >/dev/null)" && fail "a failing server was taken as started"
case "$errors" in
*"Fatal server error: cannot open log file"*) ;;
*) fail "the server's message was not shown: $errors" ;;
esac
rm -rf "$fake"

[ "$failures" -eq 0 ] && echo "xvfb: all passed"
exit "$failures"
