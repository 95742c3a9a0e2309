#!/bin/bash
# The command line of qbgame and Konfig: --help and --version, a wrong option, a bad --config,
# no display, --config reading and writing only its file (both programs), --window over a
# stored full-screen choice, --no-sound where no sound device opens, and the hint when a
# device fails.
# Usage: command_line.sh <build dir>
set -u
BUILD_DIR=$(cd "${1:?usage: command_line.sh <build dir>}" && pwd)
NEEDS="xwininfo xdotool import convert compare setpriv setsid"
source "$(dirname "$0")/game_lib.inc"
KONFIG="$BUILD_DIR/Konfig"
[ -x "$KONFIG" ] || fail "no Konfig in $BUILD_DIR"

# run <program> <args...>: runs it briefly from an unrelated folder; RC, OUT and ERR hold what came.
run() {
    RC=0
    (cd "$WORK" && timeout -k 2 10 "$@") > "$WORK/out" 2> "$WORK/err" || RC=$?
    OUT=$(cat "$WORK/out")
    ERR=$(cat "$WORK/err")
}

for prog in "$GAME" "$KONFIG"; do
    name=$(basename "$prog")
    run "$prog" --help
    [ $RC -eq 0 ] && [ -z "$ERR" ] || fail "$name --help: exit $RC, stderr '$ERR'"
    grep -q "^Usage: $name \[OPTION\]\.\.\.$" "$WORK/out" || fail "$name --help: no usage in '$OUT'"
    grep -q -- "--config FILE" "$WORK/out" || fail "$name --help: no --config in '$OUT'"
    run "$prog" --version
    [ $RC -eq 0 ] && [[ "$OUT" =~ ^$name\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "$name --version: exit $RC, '$OUT'"
    run "$prog" --frobnicate
    [ $RC -eq 2 ] && [ -z "$OUT" ] || fail "$name --frobnicate: exit $RC, stdout '$OUT'"
    head -n1 "$WORK/err" | grep -qx "$name: unknown option '--frobnicate'" || fail "$name --frobnicate: '$ERR'"
    grep -q "^Usage: $name" "$WORK/err" || fail "$name --frobnicate: no usage on stderr"

    # A bad --config: a clear error, exit 2, and nothing created or changed.
    old_settings '<Sound>\r\n</Sound>\r\n'
    mkdir -p "$WORK/folder"
    printf '<Sound>\r\n</Sound>\r\n' > "$WORK/locked.cfg"
    chmod 000 "$WORK/locked.cfg"
    for bad in "$WORK/folder" "$WORK/nowhere/q.cfg" "$WORK/locked.cfg"; do
        if [ "$bad" = "$WORK/locked.cfg" ] && [ "$(id -u)" = 0 ]; then
            # root reads any file: ask as an ordinary user
            chmod 755 "$WORK"
            run setpriv --reuid=65534 --regid=65534 --clear-groups "$prog" --config "$bad"
        else
            run "$prog" --config "$bad"
        fi
        [ $RC -eq 2 ] || fail "$name --config $bad: exit $RC"
        [[ "$ERR" == "$name: settings file '$bad': "* ]] || fail "$name --config $bad: '$ERR'"
    done
    [ ! -e "$WORK/nowhere" ] || fail "$name --config made a folder"
    settings_untouched || fail "$name --config touched the usual settings file"

    # No display: the reason at once, exit 1, and no settings file.
    rm -rf "$XDG_CONFIG_HOME"
    for display in "" ":97"; do
        start=$(date +%s%N)
        RC=0
        (cd "$WORK" && DISPLAY=$display timeout -k 2 10 "$prog") > "$WORK/out" 2> "$WORK/err" || RC=$?
        took=$((($(date +%s%N) - start) / 1000000))
        [ $RC -eq 1 ] || fail "$name without a display (DISPLAY='$display'): exit $RC"
        grep -q "^$name: cannot open a display: ." "$WORK/err" || fail "$name without a display: '$(cat "$WORK/err")'"
        # At once, not after a connection's time-out: the bound leaves room for a machine busy
        # with the other tests running beside this one.
        [ $took -lt 5000 ] || fail "$name without a display took $took ms"
        [ ! -e "$XDG_CONFIG_HOME" ] || fail "$name without a display touched the settings folder"
    done
    echo "$name: --help, --version, wrong options, bad --config and no display"
done

# --config: the game reads and writes that file alone.
rm -rf "$XDG_CONFIG_HOME"
printf '<Graphics>\r\n <resx type="Integer">640</resx>\r\n <resy type="Integer">480</resy>\r\n</Graphics>\r\n' > "$WORK/mine.cfg"
touch -d 2000-01-01 "$WORK/mine.cfg"
(cd "$WORK" && exec "$GAME" --config mine.cfg) > "$WORK/game.log" 2>&1 &
GAME_PID=$!
g=$(wait_window "Quonbrel Vesk") || fail "--config: no window: $(cat "$WORK/game.log")"
[ "${g#* * }" = "640 480" ] || fail "--config: the window is '$g', not the file's 640 x 480"
kill -TERM "$GAME_PID"
game_ended "--config: qbgame did not end"
[ "$(stat -c %Y "$WORK/mine.cfg")" -gt 946684800 ] || fail "--config: the file was not written on closing"
grep -A1 '<resx type="Integer">' "$WORK/mine.cfg" | grep -q '^ *640' || fail "--config: the file lost its settings"
[ ! -e "$XDG_CONFIG_HOME" ] || fail "--config: the usual settings folder was touched"
echo "qbgame --config: read and wrote that file only"

# Konfig --config: shows that file's settings and saves into it alone.
rm -rf "$XDG_CONFIG_HOME"
printf '<Sound>\r\n <MusicVolume type="Integer">7</MusicVolume>\r\n</Sound>\r\n' > "$WORK/mine.cfg"
touch -d 2000-01-01 "$WORK/mine.cfg"
(cd "$WORK" && exec timeout -k 2 30 "$KONFIG" --config mine.cfg) > "$WORK/konfig.log" 2>&1 &
GAME_PID=$!
WIN=
for _ in $(seq 100); do
    WIN=$(xdotool search --name '^Quonbrel Vesk - configuration$' 2>/dev/null | head -n1)
    [ -n "$WIN" ] && break
    sleep 0.1
done
[ -n "$WIN" ] || fail "Konfig --config: no window: $(cat "$WORK/konfig.log")"
sleep 0.5
xdotool mousemove --window "$WIN" 534 319 click 1   # "Save and exit"
game_ended "Konfig --config did not end on Save and exit"
[ $GAME_RC -eq 0 ] || fail "Konfig --config: exit $GAME_RC"
[ "$(stat -c %Y "$WORK/mine.cfg")" -gt 946684800 ] || fail "Konfig --config: the file was not saved"
grep -A1 '<MusicVolume type="Integer">' "$WORK/mine.cfg" | grep -q '^ *7' || fail "Konfig --config: the file's music volume was lost: $(cat "$WORK/mine.cfg")"
grep -q '<Keys0>' "$WORK/mine.cfg" || fail "Konfig --config: the keys were not saved into the file"
[ ! -e "$XDG_CONFIG_HOME" ] || fail "Konfig --config: the usual settings folder was touched"
echo "Konfig --config: read and saved that file only"

# --window over a stored full-screen choice: no question about the mode, a window of the
# stored size, and the stored choice kept.
old_settings '<Graphics>\r\n <Fullscreen type="Boolean">1</Fullscreen>\r\n <resx type="Integer">800</resx>\r\n <resy type="Integer">600</resy>\r\n</Graphics>\r\n'
"$GAME" --window > "$WORK/game.log" 2>&1 &
GAME_PID=$!
g=$(wait_window "Quonbrel Vesk") || fail "--window: no window: $(cat "$WORK/game.log")"
[ "${g#* * }" = "800 600" ] || fail "--window: the window is '$g', not 800 x 600"
sleep 0.5
[ -z "$(window_geometry "Drevla GL")" ] || fail "--window: asked about the full-screen mode"
kill -TERM "$GAME_PID"
game_ended "--window: qbgame did not end"
settings_written || fail "--window: settings not written on closing"
grep -A1 '<Fullscreen type="Boolean">' "$SETTINGS" | grep -q '^ *1' || fail "--window changed the stored choice: $(cat "$SETTINGS")"
echo "qbgame --window: a window, the stored full-screen choice kept"

# A hand-edited window size no window system takes: the default window, drawn.
old_settings '<Graphics>\r\n <Fullscreen type="Boolean">0</Fullscreen>\r\n <resx type="Integer">2147483647</resx>\r\n <resy type="Integer">-1</resy>\r\n</Graphics>\r\n'
"$GAME" > "$WORK/game.log" 2>&1 &
GAME_PID=$!
g=$(wait_window "Quonbrel Vesk") || fail "huge window size: no window: $(cat "$WORK/game.log")"
[ "${g#* * }" = "800 600" ] || fail "huge window size: the window is '$g', not 800 x 600"
sleep 1
kill -0 "$GAME_PID" 2>/dev/null || fail "huge window size: qbgame ended: $(cat "$WORK/game.log")"
root_lit "$WORK/huge.png" || fail "huge window size: nothing drawn"
kill -TERM "$GAME_PID"
game_ended "huge window size: qbgame did not end"
echo "qbgame with a window size of INT_MAX x -1 in its settings: the 800 x 600 window"

# A sound back end that cannot open: the message box, and the same text with the hint on stderr.
old_settings '<Sound>\r\n</Sound>\r\n'
# In a session of its own: SDL's message box runs in a helper process, which goes with it.
ALSOFT_DRIVERS=nosuchdriver setsid "$GAME" > "$WORK/out" 2> "$WORK/err" &
GAME_PID=$!
wait_window "Error" > /dev/null || fail "no message box for the failing sound device: $(cat "$WORK/err")"
grep -q "^qbgame: Error while inititalizing soundcard! no sound output device could be opened" "$WORK/err" ||
    fail "no sound error with its cause on stderr: $(cat "$WORK/err")"
grep -qx "qbgame: start with --no-sound to play without sound" "$WORK/err" || fail "no --no-sound hint: $(cat "$WORK/err")"
kill -KILL -- -"$GAME_PID"
wait "$GAME_PID" 2>/dev/null
GAME_PID=
echo "qbgame without a sound device: message box, and the text with the hint on stderr"

# --no-sound with the same back end: no box, the title, and the volume menu still at work.
old_settings '<Sound>\r\n</Sound>\r\n'
ALSOFT_DRIVERS=nosuchdriver "$GAME" --no-sound > "$WORK/game.log" 2>&1 &
GAME_PID=$!
wait_window "Quonbrel Vesk" > /dev/null || fail "--no-sound: no window: $(cat "$WORK/game.log")"
sleep 1
[ -z "$(window_geometry "Error")" ] || fail "--no-sound: a message box appeared"
root_lit "$WORK/title.png" || fail "--no-sound: the title is not drawn"
tap Down; tap Down; tap Down; tap Down   # OPTIONS
tap 105                        # select (right Ctrl)
tap Left                       # SOUND VOLUME 25 -> 23
sleep 0.5
kill -0 "$GAME_PID" 2>/dev/null || fail "--no-sound: qbgame ended: $(cat "$WORK/game.log")"
import -window root "$WORK/options.png" 2>/dev/null
[ "$(compare -metric AE "$WORK/title.png" "$WORK/options.png" null: 2>&1 || true)" != 0 ] || fail "--no-sound: the keys changed nothing"
kill -TERM "$GAME_PID"
game_ended "--no-sound: qbgame did not end"
[ $GAME_RC -eq 0 ] || fail "--no-sound: exit $GAME_RC"
grep -qi "soundcard" "$WORK/game.log" && fail "--no-sound: a sound error: $(cat "$WORK/game.log")"
grep -A1 '<SoundVolume ' "$SETTINGS" | grep -q '^ *23' || fail "--no-sound: the volume menu did not set 23: $(cat "$SETTINGS")"
echo "qbgame --no-sound: plays without a sound device, no message box, volume menu at work"
echo PASS
