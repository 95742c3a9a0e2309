#!/bin/bash
# qbgame's window under Xvfb (a 1280 x 1024 screen, no window manager):
# - Alt+Enter covers the screen at the desktop's resolution, a second Alt+Enter brings the
#   800 x 600 window back; neither has side bars (both are 4:3 or narrower);
# - a window resized to 1280 x 720 shows the black side bars of a 16:9 client;
# - another window taking the focus during a level opens the in-game menu: the pond stands
#   still until the player goes on.
# Usage: qbgame_window.sh <build dir>
set -u
BUILD_DIR=$(cd "${1:?usage: qbgame_window.sh <build dir>}" && pwd)
NEEDS="xwininfo xdotool import convert compare"
source "$(dirname "$0")/game_lib.inc"
export SDL_AUDIODRIVER=dummy
SCREEN=$(xwininfo -root | awk '/Width/ {w=$2} /Height/ {h=$2} END {print w "x" h}')
[ "$SCREEN" = 1280x1024 ] || { echo "SKIP: the X screen is $SCREEN, not 1280x1024"; exit 77; }

old_settings '<Graphics>\r\n <Fullscreen type="Boolean">0</Fullscreen>\r\n <resx type="Integer">800</resx>\r\n <resy type="Integer">600</resy>\r\n</Graphics>\r\n'
cp "$SETTINGS" "$WORK/before.cfg"
"$GAME" > "$WORK/game.log" 2>&1 &
GAME_PID=$!

# bars_in <png> <w> <h> <bar width in pixels>: black columns of that width on both sides and a
# picture right inside them (none at all for a width of 0), checked in the upper part, where
# the sky is. Prints what is wrong and fails, else prints nothing.
bars_in() {
    local png="$1" w="$2" h="$3" bar="$4" y
    for y in $((h / 8)) $((h / 4)); do
        if [ "$bar" -gt 0 ]; then
            is_black "$(pixel "$png" 1 $y)" || { echo "no left bar at y $y"; return 1; }
            is_black "$(pixel "$png" $((bar - 2)) $y)" || { echo "left bar narrower than $bar"; return 1; }
            is_black "$(pixel "$png" $((w - bar + 1)) $y)" || { echo "right bar narrower than $bar"; return 1; }
        fi
        is_black "$(pixel "$png" $((bar + 2)) $y)" && { echo "black at x $((bar + 2)), y $y"; return 1; }
        is_black "$(pixel "$png" $((w - bar - 3)) $y)" && { echo "black at x $((w - bar - 3)), y $y"; return 1; }
    done
    return 0
}

# bars <w> <h> <bar width>: the window's picture shows those bars within a few seconds (a
# loaded machine may take a while to draw the first frames of a new size).
bars() {
    local why=""
    for _ in $(seq 30); do
        grab "$WORK/shot.png"
        why=$(bars_in "$WORK/shot.png" "$@") && return 0
        sleep 0.2
    done
    fail "$1 x $2: $why"
}

# grab <png>: the game window's picture.
grab() {
    set -- "$1" $(window_geometry "Quonbrel Vesk")
    import -window root -crop "$4x$5+$2+$3" +repage "$1" 2>/dev/null
}

wait_drawn 800 600
bars 800 600 0
WIN=$(xdotool search --onlyvisible --name '^Quonbrel Vesk$' | head -n1)
[ -n "$WIN" ] || fail "no game window id"

xdotool windowfocus "$WIN"
xdotool key alt+Return
wait_drawn 1280 1024
[ "$(window_geometry "Quonbrel Vesk")" = "0 0 1280 1024" ] || fail "Alt+Enter: window at $(window_geometry "Quonbrel Vesk")"
bars 1280 1024 0
echo "Alt+Enter: the window covers the screen"

xdotool windowfocus "$WIN"
xdotool key alt+Return
wait_drawn 800 600
bars 800 600 0
echo "Alt+Enter again: 800 x 600"

# 16:9: 853 units across, the play area 816 of them; bars of 18.5 units, 27.75 pixels.
xdotool windowmove "$WIN" 0 0
xdotool windowsize "$WIN" 1280 720
wait_drawn 1280 720
bars 1280 720 27
echo "resized to 1280 x 720: side bars of a 16:9 client"
xdotool windowsize "$WIN" 800 600
wait_drawn 800 600

# The in-game menu's lines stand in the upper part (its chosen line pulses); the pond below
# them stands still only while the game is held.
MENU=800x240+0+0
BELOW_MENU=800x360+0+240
# differ <png> <png> <part>: how many pixels of that part (a crop geometry) differ.
differ() {
    convert "$1" "$2" -crop "$3" +repage miff:- |
        compare -metric AE - null: 2>&1 | awk '{print int($1)}'
}
# moves <part>: waits up to 10 s for that part of the window's picture to change.
moves() {
    grab "$WORK/first.png"
    for _ in $(seq 50); do
        sleep 0.2
        grab "$WORK/next.png"
        [ "$(differ "$WORK/first.png" "$WORK/next.png" "$1")" -gt 0 ] && return 0
    done
    return 1
}
# still <png> <png>: two pictures a second apart; prints how many pixels below the menu differ.
still() {
    grab "$1"
    sleep 1
    grab "$2"
    differ "$1" "$2" $BELOW_MENU
}
# stands_still: waits up to 10 s for the whole picture to stay the same for a second (a
# window without the focus draws nothing).
stands_still() {
    for _ in $(seq 10); do
        grab "$WORK/a.png"
        sleep 1
        grab "$WORK/b.png"
        [ "$(differ "$WORK/a.png" "$WORK/b.png" 800x600+0+0)" = 0 ] && return 0
    done
    return 1
}
# focused <window>: waits up to 5 s for the X server to give that window the focus.
focused() {
    for _ in $(seq 50); do
        [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ] && return 0
        sleep 0.1
    done
    return 1
}

# A level, then the focus goes to the root window and comes back.
window=$WIN
xdotool windowfocus "$WIN"
tap 105 # START NEW GAME by right Ctrl
title_becomes gone 100 || fail "START NEW GAME did not start a level"
moves $BELOW_MENU || fail "the level does not move"
xdotool windowfocus "$(xwininfo -root | awk '/Window id/ {print $4}')"
# Once the game has taken the focus's loss, it draws no more.
stands_still || fail "the window goes on drawing after the focus was lost"
xdotool windowfocus "$WIN"
focused "$WIN" || fail "the game window did not get the focus back"
# It draws again: the menu's chosen line pulses; the pond under it stands still.
moves $MENU || fail "no in-game menu drawn after the focus came back"
moved=$(still "$WORK/pause1.png" "$WORK/pause2.png")
[ "$moved" = 0 ] || fail "the pond moves on after the focus was lost ($moved pixels differ)"
# The in-game menu: Escape goes back to the level, which moves again.
tap Escape
moves $BELOW_MENU || fail "Escape did not go back to the level"
echo "focus lost during a level: the in-game menu holds it"

kill -TERM "$GAME_PID"
game_ended "qbgame did not end"
[ "$GAME_RC" = 0 ] || fail "exit code $GAME_RC"
# What the window went through stays out of the settings.
value() { tr -d '\r' < "$SETTINGS" | awk -v o="<$1 " 'index($0, o) { sub(/^ *<[^>]*> */, ""); sub(/ *<.*$/, ""); v = $0; if (v == "") { getline v; sub(/^ +/, "", v) } print v; exit }'; }
[ "$(value resx)" = 800 ] || fail "resx is '$(value resx)' after the run"
[ "$(value resy)" = 600 ] || fail "resy is '$(value resy)' after the run"
[ "$(value Fullscreen)" = 0 ] || fail "Fullscreen is '$(value Fullscreen)' after the run"
echo PASS
