#!/usr/bin/env bash
# The Qt-free parts of the serial layer under ThreadSanitizer: the CMake build with VKM_TSAN
# (clang by default, CXX_TSAN to choose another compiler), then its test.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-tsan-serial"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER="${CXX_TSAN:-clang++}" -DVKM_TSAN=ON >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}"
ctest --test-dir "$build" --output-on-failure
