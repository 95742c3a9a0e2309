#!/bin/bash
# qbgame under Xvfb: the title frame (sky, background, water band, menu) appears; on a
# 1280 x 720 setting the play field is framed by two black bars of 18.5 units (27.75 pixels),
# on 800 x 600 there are none; SIGTERM closes the window and writes the settings file.
# Usage: qbgame_frame.sh <build dir> [folder to keep the screenshots in]
set -u
BUILD_DIR=$(cd "${1:?usage: qbgame_frame.sh <build dir> [keep folder]}" && pwd)
KEEP=${2:-}
GAME="$BUILD_DIR/qbgame"
[ -x "$GAME" ] || { echo "no qbgame in $BUILD_DIR"; exit 1; }
for tool in Xvfb xwininfo import convert; do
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

# pixel <png> <x> <y>: "r g b" of one pixel, 0..255.
pixel() {
    convert "$1" -format "%[fx:int(255*p{$2,$3}.r+0.5)] %[fx:int(255*p{$2,$3}.g+0.5)] %[fx:int(255*p{$2,$3}.b+0.5)]" info:
}
is_black() { [ "$1" = "0 0 0" ]; }
brightness() { echo $(( $(echo "$1" | tr ' ' '+') )); }

# run_game <w> <h> <shot name>: starts qbgame with that window size, waits for a drawn frame,
# keeps a screenshot of the window in $WORK/<name>.png and leaves the game running.
run_game() {
    local w=$1 h=$2 name=$3
    rm -rf "$XDG_CONFIG_HOME"
    mkdir -p "$(dirname "$SETTINGS")"
    printf '<Graphics>\r\n <resx type="Integer">%d</resx>\r\n <resy type="Integer">%d</resy>\r\n</Graphics>\r\n' \
        "$w" "$h" > "$SETTINGS"
    touch -d '2000-01-01' "$SETTINGS"
    "$GAME" > "$WORK/$name.log" 2>&1 &
    GAME_PID=$!
    local id="" geometry=""
    for _ in $(seq 200); do
        kill -0 "$GAME_PID" 2>/dev/null || fail "qbgame ended during start-up: $(cat "$WORK/$name.log")"
        id=$(xwininfo -root -tree 2>/dev/null | awk '/"Quonbrel Vesk": \("qbgame"/ { print $1; exit }')
        if [ -n "$id" ] && xwininfo -id "$id" | grep -q IsViewable; then
            import -window "$id" "$WORK/$name.png" 2>/dev/null
            # The first frames may still be on their way: wait for a picture that is not all black.
            [ "$(convert "$WORK/$name.png" -format '%[fx:mean>0.02]' info:)" = 1 ] && break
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
    local waited=0
    while kill -0 "$GAME_PID" 2>/dev/null; do
        sleep 0.1
        waited=$((waited + 1))
        [ $waited -lt 100 ] || fail "qbgame did not end after SIGTERM"
    done
    wait "$GAME_PID"
    local rc=$?
    GAME_PID=
    [ $rc -eq 0 ] || fail "exit code $rc"
    [ -f "$SETTINGS" ] || fail "settings file missing after close"
    [ "$(stat -c %Y "$SETTINGS")" -gt 946684800 ] || fail "settings file was not written on close"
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
