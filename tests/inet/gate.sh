#!/usr/bin/env bash
# The host's gate on a small internet of namespaces (inet.inc): qbgame hosts without window
# behind a UPnP router (r1), which maps its port, and has a second network of its own with a
# neighbour machine on it.
#   neighbour  joins by the host's address on their network: asked, the host tells its ticket
#              and the neighbour gets in
#   pub        a machine on the internet joining by the router's address is never told the
#              ticket: NO ANSWER, and why, within 10 s, status 1; by the invite code it gets in
#   forged     1,000 connection requests without the ticket (and 1,000 discovery probes) from
#              forged internet addresses reach the host through its mapping: it sends nothing
#              back (nftables counts what leaves its game port)
# Prints the bytes the host sent in answer to the forged requests (goal 0).
# Usage: gate.sh <build folder>
set -uo pipefail
BUILD_DIR="$(cd "${1:?usage: gate.sh <build folder>}" && pwd)"
GAME="$BUILD_DIR/qbgame"
source "$(dirname "$0")/inet.inc"
source "$(dirname "$0")/../e2e/common.inc"
inet_skip_unless_able python3
trap inet_teardown EXIT
[[ -x "$GAME" ]] || { echo "FAIL: no qbgame in $BUILD_DIR"; exit 1; }
WORK="$QB_INET_DIR"
cd "$WORK"
export XDG_CONFIG_HOME="$WORK/config"
unset DISPLAY
failed=0
fail() { echo "FAIL: $*"; failed=1; }
log() { echo "gate: $*"; }

inet_backbone
inet_router 1 cone upnp
# The host's second network: h1's eth1 192.168.77.2/24, the neighbour nb at 192.168.77.3.
inet_ns nb
ip link add "${QB_INET}n1" type veth peer name "${QB_INET}n2"
ip link set "${QB_INET}n1" netns "$QB_INET-h1"
ip link set "${QB_INET}n2" netns "$QB_INET-nb"
inet_in h1 ip link set "${QB_INET}n1" name eth1
inet_in h1 ip addr add 192.168.77.2/24 dev eth1
inet_in h1 ip link set eth1 up
inet_in nb ip link set "${QB_INET}n2" name eth0
inet_in nb ip addr add 192.168.77.3/24 dev eth0
inet_in nb ip link set eth0 up
# What reaches the host's game port and what leaves it, counted.
inet_in h1 nft -f - <<'NFT'
table inet count {
  counter heard { }
  counter sent { }
  chain input {
    type filter hook input priority 0; policy accept;
    udp dport 24750 counter name heard
  }
  chain output {
    type filter hook output priority 0; policy accept;
    udp sport 24750 counter name sent
  }
}
NFT
counted() { inet_in h1 nft list counter inet count "$1" | grep -oE "$2 [0-9]+" | grep -oE '[0-9]+'; }
inet_wait_ready 1 || exit 1

inet_start h1 "$WORK/host.err" "$GAME" --host --no-window --stun "$QB_INET_STUN"
host_pid=$INET_PID
GAME_PID=$host_pid wait_for 20 host.err "invite code:" || { fail "the host showed no invite code"; exit 1; }
grep -q "internet address: $QB_INET_NET.1:24750 (mapped by UPnP)" host.err || fail "not mapped by UPnP: $(cat host.err)"
code=$(sed -n 's/.*invite code: //p' host.err | head -n 1)
[[ ${#code} -eq 19 ]] || fail "the invite code is not nineteen characters: $code"

# joined <case> <namespace> <address or code>: joins, waits until it is in, leaves.
joined() {
  local name="$1" ns="$2" where="$3" left
  left=$(grep -c "HAS LEFT" host.err)
  inet_start "$ns" "$WORK/$name.err" "$GAME" --join "$where" --no-window
  local pid=$INET_PID
  if GAME_PID=$pid wait_for 15 "$name.err" "joined "; then
    log "$name: in ($(grep -m1 -oE '(asking|joining) [^ ]+' "$name.err"))"
  else
    fail "$name: did not get in: $(tr '\n' ' ' < "$name.err")"
  fi
  kill "$pid" 2>/dev/null
  for _ in $(seq 50); do (($(grep -c "HAS LEFT" host.err) > left)) && break; sleep 0.1; done
}
joined neighbour nb 192.168.77.2
grep -q "asking 192.168.77.2:24750 for its ticket" neighbour.err || fail "neighbour: did not ask for the ticket"
joined pub-code pub "$code"

# From the internet by address: never told the ticket.
start=$(date +%s%N)
inet_in pub timeout 20 "$GAME" --join "$QB_INET_NET.1" --no-window > pub-address.out 2> pub-address.err
status=$?
took=$((($(date +%s%N) - start) / 1000000))
((status == 1)) || fail "pub by address: ended with $status"
grep -q "NO ANSWER FROM $QB_INET_NET.1:24750" pub-address.err || fail "pub by address: no NO ANSWER: $(cat pub-address.err)"
grep -q "the host did not tell its ticket" pub-address.err || fail "pub by address: not told why"
grep -q "joined" pub-address.err && fail "pub by address: got in without the ticket"
((took < 10000)) || fail "pub by address: took $took ms"
log "pub by address: NO ANSWER after $took ms"

# Forged: from addresses on the internet that are not pub's, through the router's mapping.
before=$(counted sent bytes)
heard=$(counted heard packets)
inet_in pub python3 - "$QB_INET_NET.1" 24750 <<'PY' || fail "forged: could not send"
import random, socket, struct, sys
to, port = sys.argv[1], int(sys.argv[2])
s = socket.socket(socket.AF_INET, socket.SOCK_RAW, socket.IPPROTO_RAW)
rng = random.Random(7)
def connect():
    # ENet's connection request: no peer yet, the sent time, CONNECT with no ticket.
    head = struct.pack('>HH', 0x8FFF, rng.randrange(65536)) + bytes([0x82, 0xFF, 0, 1, 0, 0, 0xFF, 0xFF])
    return head + struct.pack('>10I', 1392, 65536, 2, 0, 0, 5000, 2, 2, rng.randrange(1 << 32), 0)
def probe():
    return b'QV\x02\x0c' + struct.pack('<I', rng.randrange(1 << 32))
for i in range(2000):
    source = '11.22.33.%d' % rng.randrange(150, 250)
    data = connect() if i % 2 == 0 else probe()
    udp = struct.pack('>HHHH', rng.randrange(1024, 65536), port, 8 + len(data), 0) + data
    ip = struct.pack('>BBHHHBBH4s4s', 0x45, 0, 20 + len(udp), 0, 0, 64, 17, 0,
                     socket.inet_aton(source), socket.inet_aton(to))
    s.sendto(ip + udp, (to, 0))
PY
sleep 1
after=$(counted sent bytes)
forged=$((after - before))
heard=$(($(counted heard packets) - heard))
((heard >= 2000)) || fail "forged: only $heard of 2,000 datagrams reached the host"
echo "gate: bytes the host sent in answer to 1,000 forged connection requests and 1,000 probes: $forged (goal 0)"
((forged == 0)) || fail "forged: the host sent $forged bytes back"
kill -0 "$host_pid" 2>/dev/null || fail "the host ended"

# The neighbour still gets in after all that.
joined neighbour-after nb 192.168.77.2

((failed == 0)) || exit 1
echo "gate: all passed"
