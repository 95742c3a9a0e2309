#!/bin/bash
# qbgame under Xvfb: the title frame (sky, background, water band, menu) appears; on a
# 1280 x 720 setting the play field is framed by two black bars of 18.5 units (27.75 pixels),
# on 800 x 600 there are none; SIGTERM closes the window and writes the settings file.
# Usage: qbgame_frame.sh <build dir> [folder to keep the screenshots in]
set -u
BUILD_DIR=$(cd "${1:?usage: qbgame_frame.sh <build dir> [keep folder]}" && pwd)
KEEP=${2:-}
NEEDS="xwininfo import convert"
source "$(dirname "$0")/game_lib.inc"

# run_game <w> <h> <shot name>: starts qbgame with that window size, waits for a drawn frame,
# keeps a screenshot of the window in $WORK/<name>.png and leaves the game running.
run_game() {
    local w=$1 h=$2 name=$3
    old_settings '<Graphics>\r\n <resx type="Integer">%d</resx>\r\n <resy type="Integer">%d</resy>\r\n</Graphics>\r\n' \
        "$w" "$h"
    "$GAME" > "$WORK/$name.log" 2>&1 &
    GAME_PID=$!
    local id="" geometry=""
    for _ in $(seq 200); do
        kill -0 "$GAME_PID" 2>/dev/null || fail "qbgame ended during start-up: $(cat "$WORK/$name.log")"
        id=$(xwininfo -root -tree 2>/dev/null | awk '/"Quonbrel Vesk": \("qbgame"/ { print $1; exit }')
        if [ -n "$id" ] && xwininfo -id "$id" | grep -q IsViewable; then
            import -window "$id" "$WORK/$name.png" 2>/dev/null
            # The first frames may still be on their way: wait for a picture that is not all black.
            lit_picture "$WORK/$name.png" && break
        fi
        sleep 0.1
    done
    [ -s "$WORK/$name.png" ] || fail "no window appeared"
    sleep 0.5
    import -window "$id" "$WORK/$name.png" 2>/dev/null
    geometry=$(convert "$WORK/$name.png" -format '%wx%h' info:)
    [ "$geometry" = "${w}x${h}" ] || fail "$name: window is $geometry, not ${w}x${h}"
    [ -n "$KEEP" ] && mkdir -p "$KEEP" && cp "$WORK/$name.png" "$KEEP/$name.png"
}

# close_game: SIGTERM, as closing the window; the settings file must be written again.
close_game() {
    kill -TERM "$GAME_PID"
    game_ended "qbgame did not end after SIGTERM"
    [ $GAME_RC -eq 0 ] || fail "exit code $GAME_RC"
    [ -f "$SETTINGS" ] || fail "settings file missing after close"
    settings_written || fail "settings file was not written on close"
    grep -q '<Graphics>' "$SETTINGS" || fail "settings written without the display settings: $(cat "$SETTINGS")"
}

# 16:9: bars of 18.5 units = 27.75 pixels at 1.5 pixels per unit.
run_game 1280 720 frame_1280x720
SHOT="$WORK/frame_1280x720.png"
for y in 2 200 400 710; do
    for x in 0 26 1253 1279; do
        p=$(pixel "$SHOT" $x $y)
        is_black "$p" || fail "1280x720: ($x, $y) is $p, not a black side bar"
    done
    for x in 29 1250; do
        p=$(pixel "$SHOT" $x $y)
        [ "$(brightness "$p")" -gt 30 ] || fail "1280x720: ($x, $y) is $p: the picture should show there"
    done
done
# The sky at the top and the water band at the bottom are lit, not the bars' black.
close_game
echo "1280x720: two side bars, picture between them, settings written on close"

# 4:3: no bars, the picture reaches both edges.
run_game 800 600 frame_800x600
SHOT="$WORK/frame_800x600.png"
for y in 2 300 590; do
    for x in 0 799; do
        p=$(pixel "$SHOT" $x $y)
        [ "$(brightness "$p")" -gt 30 ] || fail "800x600: ($x, $y) is $p: no bar expected"
    done
done
close_game
echo "800x600: no bars, settings written on close"
echo PASS
