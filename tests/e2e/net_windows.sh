#!/usr/bin/env bash
# A network game with a window on the joiner's side: `qbgame --join` without an address opens
# the entry screen, where the host's address is typed; the host (without a window) starts the
# game at once. Escape in the joiner's window pauses both sides at the same tick, RETURN TO
# GAME resumes both. When the host vanishes, the joiner says so within 5 s and goes back to the
# entry screen; closing the window then ends it cleanly.
#
#   bash tests/e2e/net_windows.sh <build folder>
set -euo pipefail
# The entry screen looks for hosts by broadcast: where a network namespace can be made (root),
# the whole test runs in one of its own with loopback alone, so that nothing reaches the
# machine's own network (the X server's socket is a file, which still reaches in).
if [[ -z "${QB_NET_WINDOWS_NETNS:-}" && $(id -u) -eq 0 ]] && unshare --net true 2>/dev/null; then
    exec env QB_NET_WINDOWS_NETNS=1 unshare --net bash -c 'ip link set lo up && exec bash "$0" "$@"' "$0" "$@"
fi
BUILD_DIR="$(cd "${1:?usage: net_windows.sh <build folder>}" && pwd)"
screens="${QB_SCREENS:-$BUILD_DIR/screens}"
mkdir -p "$screens"
NEEDS="xdotool import convert compare xwininfo"
source "$(dirname "$0")/game_lib.inc"
export SDL_AUDIODRIVER=dummy
HOST_PID=
trap 'if [ -n "$HOST_PID" ]; then kill "$HOST_PID" 2>/dev/null || true; fi; cleanup' EXIT

log() { echo "net_windows: $*"; }
count() { grep -cF -- "$2" "$1" 2>/dev/null || true; }

XDG_CONFIG_HOME="$WORK/host-config" QB_SEED=5 "$GAME" --host 0 --no-window --no-port-mapping --stun none > "$WORK/host.out" 2> "$WORK/host.err" &
HOST_PID=$!
wait_for 20 "$WORK/host.err" "waiting for player 2 on port" || fail "the host did not start listening"
PORT=$(sed -n 's/.*waiting for player 2 on port \([0-9]*\).*/\1/p' "$WORK/host.err" | head -n1)

"$GAME" --window --join > "$WORK/join.out" 2> "$WORK/join.err" &
GAME_PID=$!
find_game_window
wait_keys_taken
root_lit "$screens/net_entry.png" || fail "the entry screen is black"

# The address as typed on the keyboard; the semicolon key types the port's colon.
for key in 1 2 7 period 0 period 0 period 1 semicolon $(echo "$PORT" | sed 's/./& /g'); do
    tap "$key"
done
tap Return
wait_for 15 "$WORK/join.err" "network game 1 started" || fail "the typed address did not join the host's game"
wait_for 5 "$WORK/host.err" "network game 1 started" || fail "the host did not start the game"
log "joined through the entry screen, game started"
sleep 1
import -window root "$screens/net_game.png"

tap Escape
wait_for 5 "$WORK/join.err" "paused at tick" || fail "Escape did not pause the joiner's game"
wait_for 5 "$WORK/host.err" "paused at tick" || fail "Escape did not pause the host's game"
[ "$(sed -n 's/.*paused at tick //p' "$WORK/join.err")" = "$(sed -n 's/.*paused at tick //p' "$WORK/host.err")" ] ||
    fail "the two sides paused at different ticks"
sleep 0.5
# Standing paused, the late keys still come in and are checked: the games stay together.
! grep -q "WENT APART" "$WORK/join.err" "$WORK/host.err" || fail "the games went apart at the pause: $(cat "$WORK/join.err")"
import -window root "$screens/net_paused.png"
tap Down
tap Down
tap Return # RETURN TO GAME
wait_for 5 "$WORK/join.err" "continued the game" || fail "RETURN TO GAME did not resume the joiner's game"
wait_for 5 "$WORK/host.err" "the other side continued the game" || fail "the host's game did not resume"
log "paused at the same tick on both sides, resumed on both"

# The joiner's window loses the focus (to the root window): the game goes on and is still drawn.
pauses=$(count "$WORK/join.err" "paused at tick")
xdotool windowfocus "$(xwininfo -root | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p')"
sleep 0.5
import -window root "$WORK/unfocused1.png"
sleep 0.5
import -window root "$WORK/unfocused2.png"
[ "$(compare -metric AE "$WORK/unfocused1.png" "$WORK/unfocused2.png" null: 2>&1 || true)" != 0 ] ||
    fail "the joiner's window stopped drawing when it lost the focus"
[ "$(count "$WORK/join.err" "paused at tick")" = "$pauses" ] || fail "losing the focus paused the network game"
xdotool windowfocus "$window"
wait_keys_taken
log "without the focus the game goes on, drawn"

before=$(count "$WORK/join.err" "back at the title")
kill -9 "$HOST_PID"
HOST_PID=
start=$(date +%s%N)
wait_for 6 "$WORK/join.err" "PLAYER 1 HAS LEFT" || fail "the joiner did not notice the host vanish"
for _ in $(seq 60); do
    [ "$(count "$WORK/join.err" "back at the title")" -gt "$before" ] && break
    sleep 0.1
done
elapsed=$((($(date +%s%N) - start) / 1000000))
[ "$(count "$WORK/join.err" "back at the title")" -gt "$before" ] || fail "the joiner's game did not end"
[ "$elapsed" -le 5000 ] || fail "the joiner took $elapsed ms to end the game"
log "vanished host: the joiner's game ended after $elapsed ms"
sleep 1
import -window root "$screens/net_entry_again.png"
kill -TERM "$GAME_PID"
game_ended "the joiner did not close"
[ "$GAME_RC" -eq 0 ] || fail "the joiner ended with status $GAME_RC"
echo "net_windows: all passed"
