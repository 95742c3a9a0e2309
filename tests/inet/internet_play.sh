#!/usr/bin/env bash
# qbgame across a small internet of namespaces (inet.inc), without windows, each side pressing
# its player's keys from one recording; every case side by side:
#   upnp    host behind the UPnP router, joiner behind a plain home router: the invite code
#           alone brings them together; after the host ends (SIGTERM) the router holds no mapping
#   natpmp  host behind a NAT-PMP-only router, joiner straight on the internet: the same
#   punch   no port mapping anywhere, both behind home routers: the joiner's answer code,
#           given to the host on standard input, lets it in (hole punching)
#   random  a joiner behind a router that gives every flow a new port: NO ANSWER within 60 s,
#           status 1, though the host was given its answer code
#   typo    a mistyped invite code is refused at once, status 1
# Both sides of every game print the local game's table. Prints the time from --join to the
# game's start, the time to give up and the bytes per second each way in play.
# Usage: internet_play.sh <build folder>
set -uo pipefail
BUILD_DIR="$(cd "${1:?usage: internet_play.sh <build folder>}" && pwd)"
GAME="$BUILD_DIR/qbgame"
source "$(dirname "$0")/inet.inc"
source "$(dirname "$0")/../e2e/common.inc"
inet_skip_unless_able
trap inet_teardown EXIT
[[ -x "$GAME" ]] || { echo "FAIL: no qbgame in $BUILD_DIR"; exit 1; }
WORK="$QB_INET_DIR"
cd "$WORK"
export XDG_CONFIG_HOME="$WORK/config"
unset DISPLAY
failed=0
fail() { echo "FAIL: $*"; failed=1; }
log() { echo "internet_play: $*"; }
# wait_for_side <variable of the program's pid> <seconds> <file> <text>: wait_for (common.inc),
# giving up at once when that program has ended.
wait_for_side() { GAME_PID=${!1} wait_for "${@:2}"; }
now_ms() { echo $(($(date +%s%N) / 1000000)); }
bytes() { inet_in "$1" cat "/sys/class/net/eth0/statistics/$2_bytes"; }

# The game and the keys: as tests/e2e/net_play.sh, a level of two players and hard computer frogs.
printf '<Game>\r\n <NumberOfFrogs type="Integer">5</NumberOfFrogs>\r\n' > game.cfg
for i in 1 2 3 4 5; do
  control=$((i == 1 ? 0 : i == 2 ? 1 : 4))
  printf ' <Frog%d_control type="Integer">%d</Frog%d_control>\r\n' $i $control $i >> game.cfg
done
printf ' <StartingLevel type="Integer">3</StartingLevel>\r\n</Game>\r\n' >> game.cfg
cat > keys.txt <<'KEYS'
seed 13
30
2 Right_Ctrl
2
until 3
    24 Arrow_Right A
    8 Arrow_Right A Arrow_Up
    20 Arrow_Left D W
    4
    6 Right_Ctrl Left_Ctrl
    30 Arrow_Left
    10 Arrow_Up S Left_Ctrl
    16 D
    5 W Right_Ctrl
    40
end
60
KEYS
"$GAME" --config game.cfg --record keys.qbr --keys keys.txt > local.txt 2> keys.err || { echo "FAIL: the keys were not recorded"; exit 1; }
grep -q "LEVEL 3 FINISHED" local.txt || { echo "FAIL: the local game printed no table"; exit 1; }

inet_backbone
inet_router 1 cone upnp
inet_router 2 cone none
inet_router 3 cone natpmp
inet_router 4 cone none
inet_router 6 random none
inet_wait_ready 1 3 || exit 1
export QB_TICK_SPEED=2 QB_SEED=13
STUN=(--stun "$QB_INET_STUN")

# host <case> <namespace> <port> [options...]: a host without window, its standard input a fifo.
host() {
  local name="$1" ns="$2" port="$3"; shift 3
  mkfifo "$name.in"
  inet_start "$ns" /dev/null bash -c 'exec "$@" < "$0" > "$0.out" 2> "$0.err"' "$name.in" \
    "$GAME" --config game.cfg --host "$port" --no-window --net-delay 0 --play-keys keys.qbr "${STUN[@]}" "$@"
  eval "${name}_pid=$INET_PID"
  exec {fd}>"$name.in" # held open: the host reads answer codes until the end
  eval "${name}_fd=$fd"
}
# join <case> <namespace> <code> [options...]
join() {
  local name="$1" ns="$2" code="$3"; shift 3
  eval "${name}_start=$(now_ms)"
  inet_start "$ns" /dev/null bash -c 'exec "$@" > "$0.out" 2> "$0.err"' "$name-join" \
    "$GAME" --config game.cfg --join "$code" --no-window --play-keys keys.qbr "${STUN[@]}" "$@"
  eval "${name}_join=$INET_PID"
}
invite() { sed -n 's/.*invite code: //p' "$1.in.err" | head -n 1; }

host upnp h1 24750
host natpmp h3 24750
host punch h4 24750
host random h4 24760
for c in upnp natpmp punch random; do
  wait_for_side "${c}_pid" 20 "$c.in.err" "invite code:" || fail "$c: the host showed no invite code"
done
grep -q "internet address: $QB_INET_NET.1:24750 (mapped by UPnP)" upnp.in.err || fail "upnp: not mapped by UPnP"
grep -q "internet address: $QB_INET_NET.3:24750 (mapped by NAT-PMP)" natpmp.in.err || fail "natpmp: not mapped by NAT-PMP"
grep -q "internet address: $QB_INET_NET.4:24750 (not mapped)" punch.in.err || fail "punch: should be unmapped"
[[ "$(inet_mappings 1)" == "dport 24750" ]] || fail "router 1 does not hold the host's mapping"
[[ "$(inet_mappings 3)" == "dport 24750" ]] || fail "router 3 does not hold the host's mapping"

# A mistyped code: refused at once.
code=$(invite upnp)
typo="${code:0:5}$([[ ${code:5:1} == A ]] && echo B || echo A)${code:6}"
start=$(now_ms)
inet_in h2 timeout 10 "$GAME" --join "$typo" --no-window > typo.out 2> typo.err
status=$?
((status == 1)) || fail "typo: a mistyped code ended with $status"
grep -q "THAT CODE IS NOT RIGHT" typo.err || fail "typo: not refused as a wrong code"
log "typo: refused after $(($(now_ms) - start)) ms"

join upnp h2 "$(invite upnp)"
join natpmp pub "$(invite natpmp)"
join punch h2 "$(invite punch)"
join random h6 "$(invite random)"

# The answer codes (the unmapped hosts' joiners are not answered), given to the hosts.
for c in punch random; do
  if wait_for_side "${c}_join" 15 "$c-join.err" "answer code:"; then
    grep -q "GIVE THIS CODE TO THE HOST" "$c-join.err" || fail "$c: no word to give the code to the host"
    fd_var="${c}_fd"
    sed -n 's/.*answer code: //p' "$c-join.err" | head -n 1 >&"${!fd_var}"
    log "$c: answer code after $(($(now_ms) - $(eval echo "\$${c}_start"))) ms"
  else
    fail "$c: the joiner showed no answer code"
  fi
done

for c in upnp natpmp punch; do
  if wait_for_side "${c}_join" 40 "$c-join.err" "network game 1 started"; then
    log "$c: game started $(($(now_ms) - $(eval echo "\$${c}_start"))) ms after --join"
    # The UPnP host's traffic from here to the level's end (nothing else runs on its machine).
    [[ $c == upnp ]] && { play0=$(now_ms); rx0=$(bytes h1 rx); tx0=$(bytes h1 tx); }
  else
    fail "$c: the joiner's game did not start"
  fi
done
grep -q "letting in" punch.in.err || fail "punch: the host did not take the answer code"

start_random=$random_start
end=$((SECONDS + 60))
while kill -0 "$random_join" 2>/dev/null && ((SECONDS < end)); do sleep 0.2; done
if kill -0 "$random_join" 2>/dev/null; then
  fail "random: the joiner still runs after 60 s"
else
  wait "$random_join"
  status=$?
  ((status == 1)) || fail "random: the joiner ended with $status"
  grep -q "NO ANSWER FROM $QB_INET_NET.4:24760" random-join.err || fail "random: no NO ANSWER"
  grep -q "forwarded" random-join.err || fail "random: no hint about the router"
  log "random: gave up after $(($(now_ms) - start_random)) ms"
fi

for c in upnp natpmp punch; do
  wait_for_side "${c}_pid" 120 "$c.in.out" "LEVEL 3 FINISHED" || fail "$c: the host's level did not end"
  [[ $c == upnp ]] && { play1=$(now_ms); rx1=$(bytes h1 rx); tx1=$(bytes h1 tx); }
  wait_for_side "${c}_join" 30 "$c-join.out" "LEVEL 3 FINISHED" || fail "$c: the joiner's level did not end"
done
for c in upnp natpmp punch; do
  diff -q local.txt "$c.in.out" >/dev/null || fail "$c: the host's table is not the local game's"
  diff -q local.txt "$c-join.out" >/dev/null || fail "$c: the joiner's table is not the local game's"
  grep -q "THE GAMES WENT APART" "$c.in.err" "$c-join.err" && fail "$c: the games went apart"
done
# Per second of play at the normal pace: the game ran QB_TICK_SPEED times faster.
if [[ -n "${play0:-}" && -n "${play1:-}" ]] && ((play1 > play0)); then
  log "in play, per second at the normal pace: $(((rx1 - rx0) * 1000 / (play1 - play0) / QB_TICK_SPEED)) bytes to the host, $(((tx1 - tx0) * 1000 / (play1 - play0) / QB_TICK_SPEED)) bytes from it (IP and UDP headers included)"
fi

# The hosts end as a desktop's log-out ends them; the routers then hold no mapping.
for c in upnp natpmp; do
  pid_var="${c}_pid"
  kill -TERM "${!pid_var}"
done
for c in upnp natpmp; do
  pid_var="${c}_pid"
  for _ in $(seq 100); do kill -0 "${!pid_var}" 2>/dev/null || break; sleep 0.1; done
done
[[ -z "$(inet_mappings 1)" ]] || fail "router 1 still holds a mapping after the host ended"
[[ -z "$(inet_mappings 3)" ]] || fail "router 3 still holds a mapping after the host ended"
((failed)) && { for f in *.err; do echo "--- $f"; tail -n 20 "$f"; done; exit 1; }
log "all cases passed"
exit 0
