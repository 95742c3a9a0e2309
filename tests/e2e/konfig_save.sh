#!/bin/bash
# Konfig on a first start (no settings file): choose settings with the mouse and the keyboard,
# "Save and exit", and find them in the file.
set -u
BUILD_DIR=$(cd "${1:?usage: konfig_save.sh <build dir>}" && pwd)
. "$(dirname "$0")/konfig_lib.inc"

[ -e "$SETTINGS" ] && fail "a settings file exists before the run"
start_konfig

page_graphics
click $((PAGE_X + 312 + 8)) $((PAGE_Y + 15 + 8))      # Fullscreen on
page_sound
# Each click on the channel left of the thumb moves the music volume a page: 12, 7, 2, 0.
for _ in 1 2 3; do click $((PAGE_X + 136 + 12)) $((PAGE_Y + 68 + 14)); done
page_keys
key_button 0 5                                       # Player 2 - Up, primary
tap k
key_button 1 5                                       # Player 2 - Up, alternate
tap Escape                                           # Escape binds like any key
key_button 1 0                                       # Player 1 - Up, alternate
click 218 $((125 + 56 + 3 + 12))                     # "None" of the capture dialog
kill -0 "$KONFIG_PID" 2>/dev/null || fail "Konfig ended early"
[ -e "$SETTINGS" ] && fail "the file was written before saving"
button_save
wait_exit || fail "Konfig's exit status was not 0"

[ -f "$SETTINGS" ] || fail "no settings file after Save and exit"
expect() {
    local got
    got=$(option_value "$1" "$2")
    [ "$got" = "$3" ] || fail "$1/$2 is '$got', expected '$3'"
}
expect Graphics Fullscreen 1
expect Sound Driver 1
expect Sound SoundVolume 25
expect Sound MusicVolume 0
expect Keys0 Key5 37
expect Keys1 Key5 1
expect Keys1 Key0 -1
expect Keys0 Key0 200
expect Keys0 Key4 157
expect Keys1 Key1 80
# The mode saved is one the display offers (Xvfb offers its screen size).
expect Graphics resx 1280
expect Graphics resy 1024
# Groups in their order, lines ending in CR LF.
order=$(grep -a '^<[A-Za-z0-9]*>' "$SETTINGS" | tr -d '\r' | tr '\n' ' ')
[ "$order" = "<Graphics> <Sound> <Keys0> <Keys1> " ] || fail "groups: $order"
[ "$(grep -c $'\r$' "$SETTINGS")" = "$(wc -l < "$SETTINGS")" ] || fail "a line without CR LF"
[ "$(wc -l < "$SETTINGS")" = 92 ] || fail "$(wc -l < "$SETTINGS") lines, expected 92"
echo "PASS konfig_save"
