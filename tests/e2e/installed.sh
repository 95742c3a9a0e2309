#!/bin/bash
# The installed tree: `cmake --install` into a staging folder under the build folder, then the
# installed qbgame and Konfig started from an unrelated folder find their data, show their
# windows and write the settings file.
# Usage: installed.sh <build dir>
set -u
BUILD_DIR=$(cd "${1:?usage: installed.sh <build dir>}" && pwd)
NEEDS="xwininfo xdotool xprop import convert"
source "$(dirname "$0")/game_lib.inc"

STAGE=$(mktemp -d "$BUILD_DIR/install-test.XXXXXX")
trap 'cleanup; rm -rf "$STAGE"' EXIT
PREFIX=/opt/quonbrel
DESTDIR="$STAGE" cmake --install "$BUILD_DIR" --prefix "$PREFIX" > "$WORK/install.log" 2>&1 \
    || fail "cmake --install failed: $(cat "$WORK/install.log")"
ROOT="$STAGE$PREFIX"

# The tree: programs, data and the desktop's files where a system looks for them.
for f in games/qbgame games/Konfig share/games/quonbrel-vesk/data/zaba.tga \
         share/games/quonbrel-vesk/data/muzyka1.ogg share/doc/quonbrel-vesk/README.md; do
    [ -e "$ROOT/$f" ] || fail "not installed: $f"
done
[ -z "$(find "$ROOT" -name '*.a' -o -name 'test_*' -o -name '*.cmake')" ] || fail "build leftovers installed"
echo "installed into $ROOT"

# Started from a folder that holds nothing of the game: the staged tree is a moved prefix, so
# the data is found by the programs' own location alone. An unrelated, empty data folder beside
# the programs is not taken for the game's.
ELSEWHERE="$WORK/elsewhere"
mkdir -p "$ELSEWHERE" "$ROOT/games/data"
GAME="$ROOT/games/qbgame"
rm -rf "$XDG_CONFIG_HOME"
(cd "$ELSEWHERE" && exec "$GAME") > "$WORK/game.log" 2>&1 &
GAME_PID=$!
wait_window "Quonbrel Vesk" > /dev/null || fail "installed qbgame: no window: $(cat "$WORK/game.log")"
sleep 1.5
root_lit "$WORK/title.png" || fail "installed qbgame: the title is not drawn"
# The window carries the program's icon (SDL hands it to the X server as _NET_WM_ICON, which
# xprop shows as a picture of its size).
icon=$(xprop -id "$(xdotool search --name '^Quonbrel Vesk$' | head -n1)" _NET_WM_ICON 2>/dev/null)
grep -q "Icon (64 x 64):" <<< "$icon" || fail "installed qbgame: no window icon: '${icon:0:80}'"
kill -TERM "$GAME_PID"
game_ended "installed qbgame did not end"
[ $GAME_RC -eq 0 ] || fail "installed qbgame: exit $GAME_RC: $(cat "$WORK/game.log")"
[ -f "$SETTINGS" ] || fail "installed qbgame: no settings file written"
[ -z "$(ls -A "$ELSEWHERE")" ] || fail "installed qbgame wrote into the current folder"
echo "installed qbgame: title and window icon shown, settings written"

# Konfig: its window, then "Save and exit" writes the file.
rm -rf "$XDG_CONFIG_HOME"
(cd "$ELSEWHERE" && exec timeout -k 2 60 "$ROOT/games/Konfig") > "$WORK/konfig.log" 2>&1 &
GAME_PID=$!
WIN=
for _ in $(seq 100); do
    WIN=$(xdotool search --name '^Quonbrel Vesk - configuration$' 2>/dev/null | head -n1)
    [ -n "$WIN" ] && break
    sleep 0.1
done
[ -n "$WIN" ] || fail "installed Konfig: no window: $(cat "$WORK/konfig.log")"
sleep 0.5
icon=$(xprop -id "$WIN" _NET_WM_ICON 2>/dev/null)
grep -q "Icon (64 x 64):" <<< "$icon" || fail "installed Konfig: no window icon: '${icon:0:80}'"
xdotool mousemove --window "$WIN" 534 319 click 1   # "Save and exit"
game_ended "installed Konfig did not end on Save and exit"
[ $GAME_RC -eq 0 ] || fail "installed Konfig: exit $GAME_RC: $(cat "$WORK/konfig.log")"
[ -s "$SETTINGS" ] || fail "installed Konfig: no settings file written"
[ -z "$(ls -A "$ELSEWHERE")" ] || fail "installed Konfig wrote into the current folder"
echo "installed Konfig: window and its icon shown, settings saved"
echo PASS
