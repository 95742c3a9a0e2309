#!/bin/bash
# qbgame with a broken picture in data/: a missing font and a truncated background each show
# their message box, and the program ends (exit code 0) without writing the settings file.
# Usage: qbgame_badtexture.sh <build dir>
set -u
BUILD_DIR=$(cd "${1:?usage: qbgame_badtexture.sh <build dir>}" && pwd)
GAME="$BUILD_DIR/qbgame"
[ -x "$GAME" ] || { echo "no qbgame in $BUILD_DIR"; exit 1; }
[ -d "$BUILD_DIR/data" ] || { echo "no data in $BUILD_DIR"; exit 1; }
for tool in Xvfb xwininfo xdotool; do
    command -v $tool >/dev/null || { echo "$tool is missing"; exit 1; }
done

WORK=$(mktemp -d)
OWN_XVFB=
GAME_PID=
cleanup() {
    [ -n "$GAME_PID" ] && kill "$GAME_PID" 2>/dev/null && wait "$GAME_PID" 2>/dev/null
    [ -n "$OWN_XVFB" ] && kill "$OWN_XVFB" 2>/dev/null && wait "$OWN_XVFB" 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}

if [ -z "${DISPLAY:-}" ]; then
    exec 3<> "$WORK/displayfd"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
    OWN_XVFB=$!
    for _ in $(seq 50); do
        [ -s "$WORK/displayfd" ] && break
        sleep 0.1
    done
    export DISPLAY=":$(head -n1 "$WORK/displayfd")"
fi
export ALSOFT_DRIVERS=null
export XDG_CONFIG_HOME="$WORK/config"
SETTINGS="$XDG_CONFIG_HOME/Harrowmil/QuonbrelVesk/Quonbrel.cfg"

# A copy of the program beside a data folder of links to the real files, one of them broken
# by the caller. The program finds data/ beside itself.
make_install() {
    rm -rf "$WORK/game"
    mkdir -p "$WORK/game/data"
    cp "$GAME" "$WORK/game/qbgame"
    for f in "$BUILD_DIR"/data/*; do
        ln -s "$f" "$WORK/game/data/$(basename "$f")"
    done
    rm -rf "$XDG_CONFIG_HOME"
    mkdir -p "$(dirname "$SETTINGS")"
    printf '<Graphics>\r\n <resx type="Integer">800</resx>\r\n</Graphics>\r\n' > "$SETTINGS"
    touch -d '2000-01-01' "$SETTINGS"
}

# expect_message_and_end <what>: an "ERROR" box appears, is answered, and the program ends
# with exit code 0 and the settings file untouched.
expect_message_and_end() {
    "$WORK/game/qbgame" > "$WORK/game.log" 2>&1 &
    GAME_PID=$!
    local g=""
    for _ in $(seq 150); do
        local id
        id=$(xwininfo -root -tree 2>/dev/null | awk '/"ERROR":/ { print $1; exit }')
        [ -n "$id" ] && g=$(xwininfo -id "$id" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
            /Width/ {w=$2} /Height/ {h=$2} /IsViewable/ {v=1} END {if (v) print x, y, w, h}')
        [ -n "$g" ] && break
        kill -0 "$GAME_PID" 2>/dev/null || fail "$1: ended without a message"
        sleep 0.1
    done
    [ -n "$g" ] || fail "$1: no ERROR message box"
    set -- "$1" $g
    xdotool mousemove $(( $2 + $4 / 2 )) $(( $3 + $5 - 25 )) click 1
    local waited=0
    while kill -0 "$GAME_PID" 2>/dev/null; do
        sleep 0.1
        waited=$((waited + 1))
        [ $waited -lt 100 ] || fail "$1: qbgame did not end after the message"
    done
    wait "$GAME_PID"
    local rc=$?
    GAME_PID=
    [ $rc -eq 0 ] || fail "$1: exit code $rc"
    [ "$(stat -c %Y "$SETTINGS")" -le 946684800 ] || fail "$1: the settings file was written"
    echo "$1: message, end, settings untouched"
}

make_install
rm "$WORK/game/data/font.tga"
expect_message_and_end "missing font"

make_install
rm "$WORK/game/data/tlo.tga"
head -c 100 "$BUILD_DIR/data/tlo.tga" > "$WORK/game/data/tlo.tga"
expect_message_and_end "truncated background"
echo PASS
