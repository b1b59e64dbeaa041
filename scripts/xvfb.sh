# Sourced by the scripts that need an X server without a display.
#
# start_xvfb: starts Xvfb on a display number it picks itself among the free ones, and waits
# until it is ready. Sets xvfb_pid and xvfb_display (":N"). When Xvfb cannot start it prints
# Xvfb's own messages on stderr and returns 1.
start_xvfb() {
  local log fifo number=""
  log="$(mktemp)"
  fifo="$(mktemp -u)"
  mkfifo "$fifo"
  Xvfb -displayfd 4 -screen 0 1280x800x24 -nolisten tcp 4>"$fifo" 2>"$log" &
  xvfb_pid=$!
  # The number arrives once the server is ready; a server that fails closes the pipe at once.
  read -r -t "${XVFB_START_SECONDS:-20}" number <"$fifo" || true
  rm -f "$fifo"
  if [ -z "$number" ] || ! kill -0 "$xvfb_pid" 2>/dev/null; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    echo "Xvfb could not start:" >&2
    cat "$log" >&2
    rm -f "$log"
    xvfb_pid=""
    return 1
  fi
  rm -f "$log"
  xvfb_display=":$number"
}
