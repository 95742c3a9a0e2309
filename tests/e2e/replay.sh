#!/usr/bin/env bash
# A game recorded while played by key presses (two players and two computer frogs, one level
# to its result table), then verified headless and watched again at normal speed: the tables
# printed must be the recording's, and the replay in a window shows its table on screen.
# The game's clock runs faster than real time (QB_E2E_SPEED, default 8; the replay in the window
# half as fast, so its table stays on screen long enough to be caught): waits are in game time.
# Bad replay files: each kind says so, ends with status 1 and leaves the settings file as it was.
#
#   bash tests/e2e/replay.sh <build folder>
set -euo pipefail
BUILD_DIR="$(cd "${1:?usage: replay.sh <build folder>}" && pwd)"
screens="${QB_SCREENS:-$BUILD_DIR/screens}"
mkdir -p "$screens"
NEEDS="xdotool import convert xwininfo"
source "$(dirname "$0")/game_lib.inc"
export SDL_AUDIODRIVER=dummy

log() { echo "replay: $*"; }

SPEED="${QB_E2E_SPEED:-8}"
WATCH_SPEED=$(( SPEED > 1 ? SPEED / 2 : 1 ))

SELECT=105 # right Ctrl by its raw keycode
hold() { xdotool keydown "$1"; sleep "$2"; xdotool keyup "$1"; }

stop_game() {
    local status=0
    kill -TERM "$GAME_PID" 2>/dev/null || true
    wait "$GAME_PID" || status=$?
    GAME_PID=
    ((status == 0)) || { cat "$WORK/game.err" >&2; fail "qbgame ended with status $status"; }
}

# Four frogs: player 1, player 2, computer easy, computer hard; level 1 ends at nightfall.
game='<Game>\r\n <NumberOfFrogs type="Integer">4</NumberOfFrogs>\r\n <Frog1_control type="Integer">0</Frog1_control>\r\n'
game+=' <Frog2_control type="Integer">1</Frog2_control>\r\n <Frog3_control type="Integer">2</Frog3_control>\r\n'
game+=' <Frog4_control type="Integer">4</Frog4_control>\r\n <StartingLevel type="Integer">1</StartingLevel>\r\n</Game>\r\n'
old_settings "$game"

# --- Record --------------------------------------------------------------------------------
rec="$WORK/game.qbr"
QB_TICK_SPEED=$SPEED timeout -k 30 400 "$GAME" --window --record "$rec" >"$WORK/recorded.txt" 2>"$WORK/game.err" &
GAME_PID=$!
find_game_window
wait_keys_taken
# START NEW GAME: the recording's header is written as the game starts.
tap $SELECT
for _ in $(seq 100); do
    [ -s "$rec.part" ] && break
    sleep 0.1
done
[ -s "$rec.part" ] || { cat "$WORK/game.err" >&2; fail "START NEW GAME did not start a recorded game"; }
log "recording: both players hop, jump and shoot until the night"
start=$(date +%s)
while ! grep -q FINISHED "$WORK/recorded.txt"; do
    (( $(date +%s) - start < 200 )) || fail "no result table while recording"
    kill -0 "$GAME_PID" 2>/dev/null || { cat "$WORK/game.err" >&2; fail "qbgame ended while recording"; }
    hold Right 0.3; hold d 0.25; hold Up 0.5; tap $SELECT; hold w 0.4; tap Control_L
    hold Left 0.3; hold a 0.3
done
game_sleep 8 # the table stays on in the recording for a while (it shows for 10 s)
stop_game
[[ -s "$rec" ]] || fail "no recording at $rec"
[[ ! -e "$rec.part" ]] || fail "the part file stayed"
grep -q '^LEVEL 1 FINISHED$' "$WORK/recorded.txt" || fail "no LEVEL 1 FINISHED line"
[[ "$(grep -c 'POINTS (TOTAL' "$WORK/recorded.txt")" -eq 4 ]] || fail "the table should have four frog lines"
grep -q $'^1) \xc2\xa9 ' "$WORK/recorded.txt" || fail "the frog mark is not a UTF-8 copyright sign"
log "recorded $(stat -c %s "$rec") bytes; table:"
cat "$WORK/recorded.txt"
cp "$SETTINGS" "$WORK/settings.before"

# --- Verify headless ---------------------------------------------------------------------
# No display at all: the verification needs none.
status=0
env -u DISPLAY timeout 120 "$GAME" --replay "$rec" --verify >"$WORK/verified.txt" 2>"$WORK/verify.err" || status=$?
((status == 0)) || { cat "$WORK/verify.err"; fail "--verify ended with status $status"; }
diff "$WORK/recorded.txt" "$WORK/verified.txt" || fail "--verify printed other tables than the recording"
cmp -s "$SETTINGS" "$WORK/settings.before" || fail "--verify changed the settings file"
log "--verify printed the same tables"

# --- Replay in a window ------------------------------------------------------------------
QB_TICK_SPEED=$WATCH_SPEED timeout -k 30 300 "$GAME" --window --replay "$rec" >"$WORK/replayed.txt" 2>"$WORK/game.err" &
GAME_PID=$!
find_game_window
# Keys other than Escape do nothing to a replay.
game_sleep 2 $WATCH_SPEED; tap Left; tap $SELECT; tap Up
wait_for 200 "$WORK/replayed.txt" FINISHED || fail "the replay showed no result table"
shown=0
game_sleep 0.5 $WATCH_SPEED # fully drawn
for _ in $(seq 40); do
    grab_window "$WORK/table.png"
    if result_lines "$WORK/table.png"; then shown=1; break; fi
    sleep 0.1
done
((shown)) || fail "the replay's result table is not on screen"
cp "$WORK/table.png" "$screens/replay_result_table.png"
log "screenshot replay_result_table.png"
tap Escape # ends the replay: back to the title
sleep 1
stop_game
diff "$WORK/recorded.txt" "$WORK/replayed.txt" || fail "the replay printed other tables than the recording"
cmp -s "$SETTINGS" "$WORK/settings.before" || fail "the replay changed the settings file"
log "the replay showed and printed the same table"

# --- Bad files -----------------------------------------------------------------------------
# bad <file> <expected text>: headless with --verify (the message on stderr only), then with a
# display, where it also shows in a box; closing the box ends the program.
bad() {
    local status=0 geometry
    timeout -k 2 20 "$GAME" --replay "$WORK/$1" --verify >"$WORK/bad.out" 2>"$WORK/bad.err" || status=$?
    ((status == 1)) || { cat "$WORK/bad.err"; fail "$1 --verify: status $status, not 1"; }
    grep -qF "$2" "$WORK/bad.err" || { cat "$WORK/bad.err"; fail "$1: no message '$2'"; }
    [[ ! -s "$WORK/bad.out" ]] || fail "$1: something on standard output"
    log "$1: $(cat "$WORK/bad.err")"
    timeout -k 2 30 "$GAME" --replay "$WORK/$1" >/dev/null 2>"$WORK/bad.err" &
    GAME_PID=$!
    geometry="$(wait_window Replay)" || fail "$1: no message box"
    click_button "$geometry" 500
    game_ended "$1: the message box did not end the program"
    ((GAME_RC == 1)) || fail "$1: status $GAME_RC after the message box, not 1"
    grep -qF "$2" "$WORK/bad.err" || { cat "$WORK/bad.err"; fail "$1: no message '$2' with a display"; }
    cmp -s "$SETTINGS" "$WORK/settings.before" || fail "$1 changed the settings file"
}
size=$(stat -c %s "$rec")
# A file cut at a block boundary is a crash's part file and plays; cut inside the end block's
# checksum, which no boundary can meet whatever the recording's length.
head -c $((size - 3)) "$rec" >"$WORK/truncated.qbr"
cp "$rec" "$WORK/corrupted.qbr"
byte=$(od -An -tu1 -j $((size / 2)) -N1 "$rec" | tr -d ' ')
printf "\\x$(printf %02x $((byte ^ 0x40)))" | dd of="$WORK/corrupted.qbr" bs=1 seek=$((size / 2)) conv=notrunc status=none
cp "$rec" "$WORK/newer.qbr"
printf '\x09' | dd of="$WORK/newer.qbr" bs=1 seek=8 conv=notrunc status=none
cp "$rec" "$WORK/older.qbr"
printf '\x01' | dd of="$WORK/older.qbr" bs=1 seek=8 conv=notrunc status=none
printf 'not a game\n' >"$WORK/text.qbr"
mkdir "$WORK/folder.qbr"
bad missing.qbr "cannot open $WORK/missing.qbr: No such file or directory"
bad folder.qbr "$WORK/folder.qbr is not a replay of this game (it is a folder)"
bad truncated.qbr "$WORK/truncated.qbr is not a replay of this game"
bad corrupted.qbr "$WORK/corrupted.qbr is not a replay of this game"
bad newer.qbr "$WORK/newer.qbr was recorded by a newer version"
bad older.qbr "$WORK/older.qbr was recorded by an older version of the game"
bad text.qbr "$WORK/text.qbr is not a replay of this game"
log "bad files: messages, status 1, settings untouched"

# --- A recording that cannot be made -------------------------------------------------------
# Stopped before the game: the reason on stderr and in a box, status 1, the settings untouched.
mkdir "$WORK/blocked.qbr.part"
timeout -k 2 30 "$GAME" --record "$WORK/blocked.qbr" >/dev/null 2>"$WORK/record.err" &
GAME_PID=$!
geometry="$(wait_window Recording)" || fail "a recording that cannot be made showed no message box"
click_button "$geometry" 500
game_ended "the message box did not end the program"
((GAME_RC == 1)) || fail "status $GAME_RC for a recording that cannot be made, not 1"
grep -qF "qbgame: cannot record: $WORK/blocked.qbr.part: Is a directory" "$WORK/record.err" ||
    { cat "$WORK/record.err"; fail "no reason for the recording that cannot be made"; }
cmp -s "$SETTINGS" "$WORK/settings.before" || fail "a recording that cannot be made changed the settings file"
log "a recording that cannot be made: message, status 1, settings untouched"
