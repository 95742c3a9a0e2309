#!/bin/bash
# Konfig by keyboard alone: change the sound volume, tick Fullscreen, bind a key on the keys
# page and "Save and exit"; the file holds the changes.
set -u
BUILD_DIR=$(cd "${1:?usage: konfig_keys.sh <build dir>}" && pwd)
. "$(dirname "$0")/konfig_lib.inc"

start_konfig
keys Down Tab Tab Prior Left                   # Sound page, sound volume 25 - 5 - 1
keys Shift+Tab Shift+Tab Up Tab Tab space      # back to the list, Graphics, Fullscreen on
keys Shift+Tab Shift+Tab End                   # the Keys page
keys Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Return   # Player 2 - Up, primary
kill -0 "$KONFIG_PID" 2>/dev/null || fail "Konfig ended early"
tap k
keys Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab   # on to "Save and exit"
[ -e "$SETTINGS" ] && fail "the file was written before saving"
keys Return
wait_exit || fail "Konfig's exit status was not 0"

[ -f "$SETTINGS" ] || fail "no settings file after Save and exit"
expect() {
    local got
    got=$(option_value "$1" "$2")
    [ "$got" = "$3" ] || fail "$1/$2 is '$got', expected '$3'"
}
expect Graphics Fullscreen 1
expect Sound SoundVolume 19
expect Sound MusicVolume 12
expect Keys0 Key5 37
expect Keys0 Key6 31
echo "PASS konfig_keys"
