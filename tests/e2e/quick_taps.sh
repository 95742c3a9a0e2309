#!/usr/bin/env bash
# Taps with no time between the key's press and its release (one xdotool sends both at once),
# which a read of the keys' state alone never sees down: only a press noted as it comes counts
# them. Each moves the title's menu once: Down four times to OPTIONS, select, Left ten times
# takes SOUND VOLUME from 25 to 5, which the settings file shows when the game closes. A tap
# that went unseen would leave another line chosen or another volume. Three games, fifteen
# taps each.
#
#   bash tests/e2e/quick_taps.sh <build folder>
set -euo pipefail
BUILD_DIR="$(cd "${1:?usage: quick_taps.sh <build folder>}" && pwd)"
NEEDS="xdotool import convert xwininfo"
source "$(dirname "$0")/game_lib.inc"
export SDL_AUDIODRIVER=dummy

SELECT=105 # right Ctrl by its raw keycode
# quick <key> [times]: the press and the release back to back (xdotool waits 12 ms after each
# key unless told --delay 0), then a pause as between a person's taps.
quick() {
    local i
    for ((i = 0; i < ${2:-1}; i++)); do
        xdotool keydown --delay 0 "$1" keyup --delay 0 "$1"; sleep 0.2
    done
}

for run in 1 2 3; do
    old_settings '<Sound>\r\n</Sound>\r\n'
    "$GAME" --window >"$WORK/game.log" 2>&1 &
    GAME_PID=$!
    find_game_window
    wait_keys_taken
    quick Down 4   # OPTIONS
    quick $SELECT
    quick Left 10  # SOUND VOLUME 25 -> 5
    kill -TERM "$GAME_PID"
    game_ended "qbgame did not end on SIGTERM"
    [ "$GAME_RC" -eq 0 ] || fail "qbgame ended with status $GAME_RC: $(cat "$WORK/game.log")"
    volume=$(grep -A1 '<SoundVolume ' "$SETTINGS" | sed -n '2s/^ *\([0-9]*\).*/\1/p' || true)
    [ "$volume" = 5 ] || fail "run $run: the sound volume is '${volume}', not 5: a quick tap went unseen"
    echo "run $run: fifteen taps with no time held, all seen"
done
echo PASS
