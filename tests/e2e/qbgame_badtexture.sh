#!/bin/bash
# qbgame with a broken picture in data/: a missing font and a truncated background each show
# their message box, and the program ends (exit code 0) without writing the settings file.
# Usage: qbgame_badtexture.sh <build dir>
set -u
BUILD_DIR=$(cd "${1:?usage: qbgame_badtexture.sh <build dir>}" && pwd)
[ -d "$BUILD_DIR/data" ] || { echo "no data in $BUILD_DIR"; exit 1; }
NEEDS="xwininfo xdotool"
source "$(dirname "$0")/game_lib.inc"

# A copy of the program beside a data folder of links to the real files, one of them broken
# by the caller. The program finds data/ beside itself.
make_install() {
    rm -rf "$WORK/game"
    mkdir -p "$WORK/game/data"
    cp "$GAME" "$WORK/game/qbgame"
    for f in "$BUILD_DIR"/data/*; do
        ln -s "$f" "$WORK/game/data/$(basename "$f")"
    done
    old_settings '<Graphics>\r\n <resx type="Integer">800</resx>\r\n</Graphics>\r\n'
}

# expect_message_and_end <what>: an "ERROR" box appears, is answered, and the program ends
# with exit code 0 and the settings file untouched.
expect_message_and_end() {
    "$WORK/game/qbgame" > "$WORK/game.log" 2>&1 &
    GAME_PID=$!
    local g
    if ! g=$(wait_window "ERROR"); then
        kill -0 "$GAME_PID" 2>/dev/null || fail "$1: ended without a message"
        fail "$1: no ERROR message box"
    fi
    click_button "$g" 500
    game_ended "$1: qbgame did not end after the message"
    [ $GAME_RC -eq 0 ] || fail "$1: exit code $GAME_RC"
    settings_untouched || fail "$1: the settings file was written"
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
