#!/bin/sh
# Runs a test program in a network namespace of its own that holds only its loopback interface,
# up, with the default route on it: the network scan's broadcasts cannot leave it. Exits with 77
# (skipped) where no such namespace can be made.
if ! unshare -rn true 2>/dev/null; then
  case " $* " in
    *" --gtest_list_tests"*) exec "$@" ;; # listing the tests runs none of them
  esac
  echo "unshare -rn is not available: the network scan tests are skipped"
  exit 77
fi
exec unshare -rn sh -c 'ip link set lo up && ip route add default dev lo && exec "$@"' private-network "$@"
