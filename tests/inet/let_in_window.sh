#!/usr/bin/env bash
# A host with a window, behind a router that maps nothing, lets a joiner in by the answer code
# given on its title (LET IN BY CODE): a mistyped code typed is refused, the right one pasted
# with Ctrl+V (while EXIT is the line chosen: Ctrl, a tongue key, must not choose it) lets the
# joiner (behind another home router, without window) in. Then a joiner with a window types a
# mistyped invite code on its entry screen, which is refused, pastes the right one over it with
# Shift+Insert and joins. Needs Xvfb, xdotool and xclip.
# Usage: let_in_window.sh <build folder>
set -uo pipefail
BUILD_DIR="$(cd "${1:?usage: let_in_window.sh <build folder>}" && pwd)"
GAME="$BUILD_DIR/qbgame"
source "$(dirname "$0")/inet.inc"
source "$(dirname "$0")/../xvfb.inc"
source "$(dirname "$0")/../e2e/common.inc"
inet_skip_unless_able Xvfb xdotool xclip import convert
trap inet_teardown EXIT
[[ -x "$GAME" ]] || { echo "FAIL: no qbgame in $BUILD_DIR"; exit 1; }
cd "$QB_INET_DIR"
export XDG_CONFIG_HOME="$QB_INET_DIR/config" ALSOFT_DRIVERS=null SDL_AUDIODRIVER=dummy
fail() { echo "FAIL: $*"; for f in *.err; do echo "--- $f"; tail -n 20 "$f"; done; exit 1; }
# wait_for (common.inc) gives up at once when the program in GAME_PID has ended: each wait
# below names the program that writes the file.

# wait_keys_taken: waits up to 30 s until a game window (not the loading splash) has the focus
# and shows a picture: from then on its screen takes the keys typed (a slow start, as in a
# sanitizer build, takes many seconds over it).
wait_keys_taken() {
  local w width
  for _ in $(seq 150); do
    for w in $(xdotool search --onlyvisible --name '^Quonbrel Vesk$' 2>/dev/null || true); do
      width="$(xdotool getwindowgeometry --shell "$w" 2>/dev/null | sed -n 's/^WIDTH=//p' || true)"
      [[ -n "$width" && "$width" -ge 640 && "$(xdotool getwindowfocus 2>/dev/null || true)" == "$w" ]] || continue
      import -window root keys_taken.png 2>/dev/null &&
        [[ "$(convert keys_taken.png -format '%[fx:mean>0.02]' info:)" == 1 ]] && return 0
    done
    sleep 0.2
  done
  return 1
}

# An X server of our own: the games in the namespaces reach it through its socket file in
# /tmp/.X11-unix, which its lock keeps every other server from taking.
xvfb_start || fail "Xvfb did not start"
QB_INET_PIDS+=("$XVFB_PID")

inet_backbone
inet_router 2 cone none
inet_router 4 cone none
inet_wait_ready || exit 1

inet_start h4 /dev/null bash -c 'exec "$@" > host.out 2> host.err' - "$GAME" --host 24750 --stun "$QB_INET_STUN" --no-sound
host_pid=$INET_PID # the game itself: ip netns exec and bash exec into it
GAME_PID=$host_pid wait_for 20 host.err "invite code:" || fail "the host showed no invite code"
invite=$(sed -n 's/.*invite code: //p' host.err)
inet_start h2 /dev/null bash -c 'exec "$@" > join.out 2> join.err' - "$GAME" --join "$invite" --no-window \
  --stun "$QB_INET_STUN"
join_pid=$INET_PID
GAME_PID=$join_pid wait_for 15 join.err "answer code:" || fail "the joiner showed no answer code"
wait_keys_taken || fail "the host's title never took the keys"
answer=$(sed -n 's/.*answer code: //p' join.err)

# type <code>: the code's keys, one by one, into the focused window.
type_code() {
  local i ch
  for ((i = 0; i < ${#1}; i++)); do
    ch="${1:i:1}"
    [[ "$ch" == - ]] && ch=minus
    xdotool key --delay 120 "${ch,,}"
  done
}
# mistyped <code>: the code with one symbol changed.
mistyped() { echo "${1:0:2}$([[ ${1:2:1} == Z ]] && echo Y || echo Z)${1:3}"; }
# clipboard <text>: xclip holds the text on the clipboard (until another text replaces it).
clipboard() {
  printf '%s' "$1" | xclip -quiet -selection clipboard >/dev/null 2>&1 &
  QB_INET_PIDS+=($!)
  for _ in $(seq 50); do
    [[ "$(xclip -o -selection clipboard 2>/dev/null)" == "$(printf '%s' "$1")" ]] && return 0
    sleep 0.1
  done
  fail "xclip did not take the clipboard"
}

# Up from START NEW GAME chooses EXIT, where a Ctrl read as the tongue would end the host.
xdotool key --delay 120 Up
wrong=$(mistyped "$answer")
type_code "$wrong"
GAME_PID=$host_pid wait_for 5 host.err "THAT CODE IS NOT RIGHT: $wrong" || fail "the host took a mistyped answer code"
# As the joiner's terminal shows it, with the line after.
clipboard "qbgame: answer code: $answer
qbgame: GIVE THIS CODE TO THE HOST
"
xdotool key --delay 120 ctrl+v
GAME_PID=$host_pid wait_for 5 host.err "letting in" || fail "the host did not take the pasted answer code"
GAME_PID=$join_pid wait_for 20 join.err "waiting for the host to start" || fail "the joiner was not let in"
GAME_PID=$host_pid wait_for 5 host.err "player 2 has joined" || fail "the host did not see the joiner"
kill -0 "$host_pid" 2>/dev/null || fail "the host ended: Ctrl chose EXIT"
echo "let_in_window: a mistyped code typed was refused, the answer code pasted on the title let the joiner in"

# The entry screen: a host straight on the internet (no router), a joiner with a window.
kill "$host_pid" 2>/dev/null
for _ in $(seq 100); do kill -0 "$host_pid" 2>/dev/null || break; sleep 0.1; done
inet_start pub /dev/null bash -c 'exec "$@" > host2.out 2> host2.err' - "$GAME" --host 24750 --no-window \
  --stun "$QB_INET_STUN"
host2_pid=$INET_PID
GAME_PID=$host2_pid wait_for 20 host2.err "invite code:" || fail "the second host showed no invite code"
grep -q "internet address: $QB_INET_PUB:24750 (not mapped)" host2.err || fail "the second host's address is wrong"
invite=$(sed -n 's/.*invite code: //p' host2.err)
inet_start h2 /dev/null bash -c 'exec "$@" > entry.out 2> entry.err' - "$GAME" --join --no-sound
entry_pid=$INET_PID
wait_keys_taken || fail "the joiner's entry screen never took the keys"
wrong=$(mistyped "$invite")
type_code "$wrong"
xdotool key --delay 120 Return
GAME_PID=$entry_pid wait_for 5 entry.err "THAT CODE IS NOT RIGHT: $wrong" || fail "the entry screen took a mistyped invite code"
# Lower case, spaced, on the second line: the code is found and takes the mistyped one's place.
spaced="${invite//-/ }"
clipboard "
${spaced,,}"
xdotool key --delay 120 shift+Insert Return
GAME_PID=$entry_pid wait_for 20 entry.err "network game 1 started" || fail "the invite code pasted on the entry screen did not join"
echo "let_in_window: a mistyped invite code typed was refused, the right one pasted on the entry screen joined"
