#!/bin/sh
# Runs a test program in a network namespace of its own that holds only its loopback interface,
# up, with the default route on it: the network scan's broadcasts cannot leave it. Where no such
# namespace can be made it runs nothing and exits with 77 (skipped), its first line saying why as
# a skipped test does ("[  SKIPPED ]"): CTest takes that line for the skip, and the test command
# takes 77 for a skip only with it, never from a program itself.
if ! error="$(unshare -rn true 2>&1)"; then
  case " $* " in
    *" --gtest_list_tests"*) exec "$@" ;; # listing the tests runs none of them
  esac
  echo "[  SKIPPED ] private_network.sh: no network namespace of its own can be made here" \
    "(unshare -rn: $(echo "${error:-failed}" | head -n 1)); the network scan tests need one"
  exit 77
fi
# VKM_PRIVATE_NETWORK tells a test program that it runs in such a namespace.
exec unshare -rn sh -c 'ip link set lo up && ip route add default dev lo && VKM_PRIVATE_NETWORK=1 exec "$@"' \
  private-network "$@"
