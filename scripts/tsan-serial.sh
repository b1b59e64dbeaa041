#!/usr/bin/env bash
# The Qt-free parts of the serial layer (device, port mapping, threads, the serial unit) under
# ThreadSanitizer. Prebuilt Qt is not instrumented and gives false alarms, so this is a small
# build of its own with a plain GUI loop in place of Qt's.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-tsan-serial"
mkdir -p "$build"
cxx="${CXX_TSAN:-clang++}"
sources=(
  platform/serial_port.cpp platform/serial_termios2.cpp platform/serial_ports_linux.cpp
  platform/thread.cpp platform/sysutils.cpp platform/text.cpp
  serial/Serial.cpp
  tests/support/serial_pty.cpp tests/support/serial_pty_termios2.cpp tests/support/serial_port_folder.cpp
  tests/tsan/gui_loop.cpp platform/component.cpp tests/tsan/serial_tsan.cpp
)
objects=()
for s in "${sources[@]}"; do
  o="$build/$(echo "$s" | tr / _).o"
  if [ ! -e "$o" ] || [ "$root/$s" -nt "$o" ] || [ -n "$(find "$root/platform" "$root/serial" "$root/tests/tsan" "$root/tests/support" -name '*.h' -newer "$o" -print -quit)" ]; then
    "$cxx" -std=c++20 -g -O1 -fsanitize=thread -fno-omit-frame-pointer -Wall -Wextra -I"$root" -c "$root/$s" -o "$o"
  fi
  objects+=("$o")
done
"$cxx" -fsanitize=thread -o "$build/serial_tsan" "${objects[@]}" -lutil -lpthread
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}" timeout 300 "$build/serial_tsan"
