#!/bin/bash
# qbgame's display modes under Xvfb (whose only mode is its screen, 1280 x 1024):
# - full screen in a mode the display has: the window covers the screen; closing writes the
#   settings;
# - a mode it lacks: the "Drevla GL" question; Yes gives an 800 x 600 window, No gives
#   "Program will now close." and the program ends without writing the settings.
# Usage: qbgame_fullscreen.sh <build dir>
set -u
BUILD_DIR=$(cd "${1:?usage: qbgame_fullscreen.sh <build dir>}" && pwd)
NEEDS="xwininfo xdotool import convert"
source "$(dirname "$0")/game_lib.inc"
SCREEN=$(xwininfo -root | awk '/Width/ {w=$2} /Height/ {h=$2} END {print w "x" h}')
[ "$SCREEN" = 1280x1024 ] || { echo "SKIP: the X screen is $SCREEN, not 1280x1024"; exit 77; }

# start_game <fullscreen 0/1> <w> <h>: old-dated settings asking for that mode, then qbgame.
start_game() {
    old_settings '<Graphics>\r\n <Fullscreen type="Boolean">%d</Fullscreen>\r\n <resx type="Integer">%d</resx>\r\n <resy type="Integer">%d</resy>\r\n</Graphics>\r\n' \
        "$1" "$2" "$3"
    "$GAME" > "$WORK/game.log" 2>&1 &
    GAME_PID=$!
}

ended_with() {
    game_ended "qbgame did not end"
    [ $GAME_RC -eq "$1" ] || fail "exit code $GAME_RC, not $1"
}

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
