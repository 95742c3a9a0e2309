#!/bin/bash
# Konfig leaves the settings file untouched unless "Save and exit" is pressed: not on
# "Cancel", not when the window is closed, whatever was changed on screen.
set -u
BUILD_DIR=$(cd "${1:?usage: konfig_cancel.sh <build dir>}" && pwd)
. "$(dirname "$0")/konfig_lib.inc"

mkdir -p "$(dirname "$SETTINGS")"
printf '<Game>\r\n <NumberOfFrogs type="Integer">\r\n  3\r\n </NumberOfFrogs>\r\n</Game>\r\n<Sound>\r\n <MusicVolume type="Integer">\r\n  40\r\n </MusicVolume>\r\n</Sound>\r\n' > "$SETTINGS"
cp "$SETTINGS" "$WORK/before.cfg"

start_konfig
page_graphics
click $((PAGE_X + 312 + 8)) $((PAGE_Y + 15 + 8))
page_keys
click $((PAGE_X + 30 + 200)) $((PAGE_Y + 6 + 9))     # Restore default keys
key_button 0 2
tap j
button_cancel
wait_exit || fail "Konfig's exit status was not 0"
cmp -s "$SETTINGS" "$WORK/before.cfg" || fail "Cancel changed the file"

# Closing the window (SIGTERM arrives as a quit request) saves nothing either.
start_konfig
page_sound
click $((PAGE_X + 136 + 12)) $((PAGE_Y + 38 + 14))
# To Konfig itself, not to the timeout that runs it.
kill -TERM "$(pgrep -P "$KONFIG_PID" -x Konfig)"
wait_exit || fail "Konfig's exit status was not 0 after SIGTERM"
cmp -s "$SETTINGS" "$WORK/before.cfg" || fail "closing the window changed the file"

# Escape is Cancel.
start_konfig
keys Down Tab Tab Home Shift+Tab Shift+Tab Up Tab Tab space
keys Escape
wait_exit || fail "Konfig's exit status was not 0 after Escape"
cmp -s "$SETTINGS" "$WORK/before.cfg" || fail "Escape changed the file"
echo "PASS konfig_cancel"
