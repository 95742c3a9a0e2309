#!/bin/bash
# qbgame's display modes under Xvfb (whose only mode is its screen, 1280 x 1024):
# - full screen in a mode the display has: the window covers the screen; closing writes the
#   settings;
# - a mode it lacks: the "Drevla GL" question; Yes gives an 800 x 600 window, No gives
#   "Program will now close." and the program ends without writing the settings.
# Usage: qbgame_fullscreen.sh <build dir>
set -u
BUILD_DIR=$(cd "${1:?usage: qbgame_fullscreen.sh <build dir>}" && pwd)
GAME="$BUILD_DIR/qbgame"
[ -x "$GAME" ] || { echo "no qbgame in $BUILD_DIR"; exit 1; }
for tool in Xvfb xwininfo xdotool import convert; do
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
SCREEN=$(xwininfo -root | awk '/Width/ {w=$2} /Height/ {h=$2} END {print w "x" h}')
[ "$SCREEN" = 1280x1024 ] || { echo "SKIP: the X screen is $SCREEN, not 1280x1024"; exit 0; }

# start_game <fullscreen 0/1> <w> <h>: old-dated settings asking for that mode, then qbgame.
start_game() {
    rm -rf "$XDG_CONFIG_HOME"
    mkdir -p "$(dirname "$SETTINGS")"
    printf '<Graphics>\r\n <Fullscreen type="Boolean">%d</Fullscreen>\r\n <resx type="Integer">%d</resx>\r\n <resy type="Integer">%d</resy>\r\n</Graphics>\r\n' \
        "$1" "$2" "$3" > "$SETTINGS"
    touch -d '2000-01-01' "$SETTINGS"
    "$GAME" > "$WORK/game.log" 2>&1 &
    GAME_PID=$!
}

# window_geometry <name>: "x y w h" of the viewable window with that title, or nothing.
window_geometry() {
    local id
    id=$(xwininfo -root -tree 2>/dev/null | awk -v n="\"$1\":" '$2 == n || index($0, n) { print $1; exit }')
    [ -n "$id" ] || return 0
    xwininfo -id "$id" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} /Width/ {w=$2}
        /Height/ {h=$2} /Map State: IsViewable/ {v=1} END {if (v) print x, y, w, h}'
}

# wait_window <name>: waits for it and prints its geometry.
wait_window() {
    local g=""
    for _ in $(seq 150); do
        g=$(window_geometry "$1")
        [ -n "$g" ] && { echo "$g"; return 0; }
        kill -0 "$GAME_PID" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

# click_button <dialog geometry> <fraction of the width, in thousandths>: a button of the
# dialog's bottom row.
click_button() {
    set -- $1 "$2"
    xdotool mousemove $(( $1 + $3 * $5 / 1000 )) $(( $2 + $4 - 25 )) click 1
}

# wait_drawn <w> <h>: the game window of that size shows a picture.
wait_drawn() {
    local g want="$1x$2"
    for _ in $(seq 100); do
        g=$(window_geometry "Quonbrel Vesk")
        if [ -n "$g" ]; then
            set -- $g
            if [ "$3x$4" = "$want" ]; then
                import -window root -crop "$3x$4+$1+$2" "$WORK/shot.png" 2>/dev/null
                [ "$(convert "$WORK/shot.png" -format '%[fx:mean>0.02]' info:)" = 1 ] && return 0
            fi
        fi
        sleep 0.1
    done
    fail "no drawn $want game window (last: ${g:-none})"
}

ended_with() {
    local waited=0
    while kill -0 "$GAME_PID" 2>/dev/null; do
        sleep 0.1
        waited=$((waited + 1))
        [ $waited -lt 100 ] || fail "qbgame did not end"
    done
    wait "$GAME_PID"
    local rc=$?
    GAME_PID=
    [ $rc -eq "$1" ] || fail "exit code $rc, not $1"
}

settings_written() { [ "$(stat -c %Y "$SETTINGS")" -gt 946684800 ]; }

# A mode the display has: full screen, no question asked.
start_game 1 1280 1024
wait_drawn 1280 1024
[ "$(window_geometry "Quonbrel Vesk")" = "0 0 1280 1024" ] || fail "full screen window at $(window_geometry "Quonbrel Vesk")"
[ -z "$(window_geometry "Drevla GL")" ] || fail "asked about a supported mode"
kill -TERM "$GAME_PID"
ended_with 0
settings_written || fail "full screen: settings not written on close"
echo "full screen 1280x1024: covers the screen, settings written on close"

# A mode it lacks, answered Yes: a window of the asked size.
start_game 1 800 600
DIALOG=$(wait_window "Drevla GL") || fail "no question for an unsupported mode"
click_button "$DIALOG" 378
wait_drawn 800 600
kill -TERM "$GAME_PID"
ended_with 0
settings_written || fail "after Yes: settings not written on close"
echo "unsupported mode, Yes: 800x600 window, settings written on close"

# Answered No: the closing message, then the end, with the settings untouched.
start_game 1 800 600
DIALOG=$(wait_window "Drevla GL") || fail "no question for an unsupported mode"
click_button "$DIALOG" 619
CLOSING=$(wait_window "ERROR") || fail "no closing message after No"
click_button "$CLOSING" 500
ended_with 0
settings_written && fail "after No: the settings file was written"
echo "unsupported mode, No: program closed, settings untouched"
echo PASS
