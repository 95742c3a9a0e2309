#!/usr/bin/env bash
# Two qbgame processes play a network game on loopback, without windows, through qbnetrelay
# (100 ms round trip, 20 ms jitter, 5 % loss), each side pressing its player's keys from a
# recording made first by the game itself (two players and three hard computer frogs, an
# eat-all-the-flies level to its table). Both sides print the local game's table, both
# recordings verify and print it again; garbage datagrams change nothing. Refused: a program
# with other data files, a third player while the game runs, a host that does not answer.
# Then a side is killed (at the title, then in a game): the other reaches its title within 5 s.
# The game runs twice as fast as real time (QB_TICK_SPEED=2): the round trip stays within the
# ticks a side may predict.
#
#   bash tests/e2e/net_play.sh <build folder>
set -euo pipefail
BUILD_DIR="$(cd "${1:?usage: net_play.sh <build folder>}" && pwd)"
GAME="$BUILD_DIR/qbgame"
RELAY="$BUILD_DIR/qbnetrelay"
[ -x "$GAME" ] && [ -x "$RELAY" ] || { echo "no qbgame or qbnetrelay in $BUILD_DIR"; exit 1; }
source "$(dirname "$0")/common.inc"

WORK=$(mktemp -d)
PIDS=()
cleanup() {
    for pid in "${PIDS[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    for f in "$WORK"/*.err; do
        [ -f "$f" ] && { echo "--- $f"; cat "$f"; }
    done
    exit 1
}
log() { echo "net_play: $*"; }
cd "$WORK"
export XDG_CONFIG_HOME="$WORK/config"
unset DISPLAY

# ms_since <start in ns>
ms_since() { echo $((($(date +%s%N) - $1) / 1000000)); }

printf '<Game>\r\n <NumberOfFrogs type="Integer">5</NumberOfFrogs>\r\n' > game.cfg
for i in 1 2 3 4 5; do
    control=$((i == 1 ? 0 : i == 2 ? 1 : 4))
    printf ' <Frog%d_control type="Integer">%d</Frog%d_control>\r\n' $i $control $i >> game.cfg
done
printf ' <StartingLevel type="Integer">3</StartingLevel>\r\n</Game>\r\n' >> game.cfg
cp game.cfg join.cfg

cat > keys.txt <<'EOF'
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
EOF
"$GAME" --config game.cfg --record keys.qbr --keys keys.txt > local.txt 2> keys.err || fail "the keys were not recorded"
grep -q "LEVEL 3 FINISHED" local.txt || fail "the local game printed no table"

export QB_TICK_SPEED=2 QB_SEED=13
# The host reads player 1's keys at once (the recording's first tick holds one); the joiner
# plays its keys a tick late.
"$GAME" --config game.cfg --host 0 --no-window --no-port-mapping --stun none --net-delay 0 --play-keys keys.qbr --record host.qbr \
    > host.out 2> host.err &
HOST=$!
PIDS+=($HOST)
wait_for 20 host.err "waiting for player 2 on port" || fail "the host did not start listening"
PORT=$(sed -n 's/.*waiting for player 2 on port \([0-9]*\).*/\1/p' host.err | head -n1)
log "host on port $PORT"

# Another program: the same, with other data files. Both sides say what differs; the host waits on.
mkdir other
cp "$GAME" other/
cp -r "$BUILD_DIR/data" other/
printf 'x' >> other/data/font.tga
set +e
XDG_CONFIG_HOME="$WORK/other-config" timeout 20 other/qbgame --config join.cfg --join "127.0.0.1:$PORT" \
    --no-window > other.out 2> other.err
rc=$?
set -e
[ $rc -eq 1 ] || fail "a joiner with other data files ended with $rc"
grep -q "cannot play with 127.0.0.1:$PORT: THE DATA FILES DIFFER" other.err || fail "the joiner did not say the data differ"
wait_for 5 host.err "a player was turned away: THE DATA FILES DIFFER" || fail "the host did not say the data differ"
log "other data files refused on both sides"

"$RELAY" 0 "$PORT" --delay 50 --jitter 20 --loss 0.05 --seed 7 > relay.out 2> relay.err &
PIDS+=($!)
wait_for 10 relay.out "relay listening on" || fail "the relay did not start"
RELAY_PORT=$(sed -n 's/.*relay listening on \([0-9]*\).*/\1/p' relay.out)

XDG_CONFIG_HOME="$WORK/join-config" "$GAME" --config join.cfg --join "127.0.0.1:$RELAY_PORT" --no-window \
    --play-keys keys.qbr --record join.qbr > join.out 2> join.err &
JOINER=$!
PIDS+=($JOINER)
wait_for 20 join.err "network game 1 started" || fail "the joiner's game did not start"
wait_for 5 host.err "network game 1 started" || fail "the host's game did not start"

# While the game runs: a third player is turned away, and garbage reaches both ports.
set +e
start=$(date +%s%N)
XDG_CONFIG_HOME="$WORK/third-config" timeout 20 "$GAME" --config join.cfg --join "127.0.0.1:$PORT" \
    --no-window > third.out 2> third.err
rc=$?
set -e
[ $rc -eq 1 ] || fail "a third player ended with $rc"
grep -q "THE HOST ALREADY HAS A SECOND PLAYER" third.err || fail "the third player was not told the game is full"
[ "$(ms_since "$start")" -lt 10000 ] || fail "turning the third player away took too long"
for i in $(seq 40); do
    head -c $((i * 7 % 300 + 1)) /dev/urandom > "/dev/udp/127.0.0.1/$PORT" || true
    printf 'QV\001\004garbage' > "/dev/udp/127.0.0.1/$RELAY_PORT" || true
done
log "third player refused, garbage sent"

wait_for 120 host.out "LEVEL 3 FINISHED" || fail "the host's level did not end"
wait_for 30 join.out "LEVEL 3 FINISHED" || fail "the joiner's level did not end"
for _ in $(seq 300); do
    [ -f host.qbr ] && [ -f join.qbr ] && break
    sleep 0.1
done
[ -f host.qbr ] && [ -f join.qbr ] || fail "the recordings were not closed when the game ended"
diff local.txt host.out || fail "the host's table is not the local game's"
diff local.txt join.out || fail "the joiner's table is not the local game's"
for side in host join; do
    "$GAME" --replay "$side.qbr" --verify > "$side.verify" 2> "$side.verify.err" || fail "$side.qbr does not verify"
    diff local.txt "$side.verify" || fail "$side.qbr does not print the game's table"
done
grep -q "THE GAMES WENT APART" host.err join.err && fail "the games went apart"
log "both sides printed the local game's table, both recordings verify"

# The joiner vanishes at the title: the host notices within 5 s and waits for the next player.
before=$(grep -c "back at the title" host.err || true)
kill -9 "$JOINER"
start=$(date +%s%N)
wait_for 6 host.err "PLAYER 2 HAS LEFT" || fail "the host did not notice the joiner vanish"
[ "$(ms_since "$start")" -le 5000 ] || fail "noticing the vanished joiner took over 5 s"
log "vanished joiner noticed after $(ms_since "$start") ms"

# A new joiner without keys: the host starts a game at once; then the host vanishes mid-game.
XDG_CONFIG_HOME="$WORK/late-config" "$GAME" --config join.cfg --join "127.0.0.1:$RELAY_PORT" --no-window \
    > late.out 2> late.err &
LATE=$!
PIDS+=($LATE)
wait_for 20 late.err "network game 2 started" || fail "the second game did not start"
wait_for 5 host.err "network game 2 started" || fail "the host's second game did not start"
kill -9 "$HOST"
start=$(date +%s%N)
wait_for 6 late.err "back at the title" || fail "the joiner did not return to its title"
[ "$(ms_since "$start")" -le 5000 ] || fail "the joiner took over 5 s to return to its title"
grep -q "PLAYER 1 HAS LEFT" late.err || fail "the joiner did not say the host has left"
log "vanished host noticed, title after $(ms_since "$start") ms"
[ "$before" -ge 1 ] || fail "the host never returned to its title after the first game"

# Nobody answers: said within 10 s, status 1.
QUIET_PORT=$(python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
set +e
start=$(date +%s%N)
XDG_CONFIG_HOME="$WORK/none-config" timeout 20 "$GAME" --join "127.0.0.1:$QUIET_PORT" --no-window \
    > none.out 2> none.err
rc=$?
set -e
[ $rc -eq 1 ] || fail "joining nobody ended with $rc"
grep -q "NO ANSWER FROM 127.0.0.1:$QUIET_PORT" none.err || fail "joining nobody did not say so"
[ "$(ms_since "$start")" -lt 10000 ] || fail "joining nobody took 10 s or more"
log "no answer told after $(ms_since "$start") ms"
echo "net_play: all passed"
