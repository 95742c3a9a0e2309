#!/usr/bin/env bash
# Port mapping and STUN against real routers: UPnP and NAT-PMP from miniupnpd (mapped, renewed,
# removed), a router with neither, and coturn's STUN answers behind each kind of router.
# Usage: portmap_stun.sh <build folder>
set -uo pipefail
build="${1:?usage: portmap_stun.sh <build folder>}"
source "$(dirname "$0")/inet.inc"
inet_skip_unless_able
trap inet_teardown EXIT
test_net="$build/test_net"
[[ -x "$test_net" ]] || { echo "FAIL: $test_net is missing"; exit 1; }

inet_backbone
inet_router 1 cone upnp
inet_router 2 cone natpmp
inet_router 3 random none
inet_wait_ready 1 2 || exit 1

failed=0
check() { # <what> <command...>
  local what="$1"; shift
  if "$@"; then echo "ok: $what"; else echo "FAIL: $what"; failed=1; fi
}
run() { # <host> <env...>: the Inet cases of test_net in that host's namespace
  local host="$1"; shift
  inet_in "$host" env "$@" "$test_net" --gtest_filter='Inet.*' --gtest_brief=1 >"$QB_INET_DIR/$host.out" 2>&1
  local status=$?
  grep -E '^(port mapping|STUN):' "$QB_INET_DIR/$host.out"
  # Both cases must have run, not been skipped.
  [[ $(grep -cE '^(port mapping|STUN):' "$QB_INET_DIR/$host.out") -eq 2 ]] || status=1
  ((status == 0)) || cat "$QB_INET_DIR/$host.out"
  return $status
}

# The three hosts side by side: the port mapping cases take about 7 s each.
run h1 QB_INET_PORTMAP=upnp QB_INET_EXTERNAL="$QB_INET_NET.1" QB_INET_STUN="$QB_INET_STUN" QB_INET_KEEPS_PORT=1 & p1=$!
run h2 QB_INET_PORTMAP=natpmp QB_INET_EXTERNAL="$QB_INET_NET.2" QB_INET_STUN="$QB_INET_STUN" QB_INET_KEEPS_PORT=1 & p2=$!
run h3 QB_INET_PORTMAP=none QB_INET_EXTERNAL="$QB_INET_NET.3" QB_INET_STUN="$QB_INET_STUN" & p3=$!
check "UPnP: mapped, renewed and removed; STUN through a cone router" wait $p1
check "NAT-PMP: mapped and renewed; STUN through a cone router" wait $p2
check "no port mapping where the router has none; STUN through a random-port router" wait $p3
# The mapper removed what it asked for: neither router holds a mapping now.
check "router 1 holds no mapping after the program stopped" test -z "$(inet_mappings 1)"
check "router 2 holds no mapping after the program stopped" test -z "$(inet_mappings 2)"
exit $failed
