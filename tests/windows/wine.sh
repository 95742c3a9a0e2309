#!/bin/bash
# The Windows build, unpacked from its zip into a folder whose name has blanks, run under Wine
# with an X server of our own:
# - both programs answer --version;
# - the golden recordings verify with qbgame.exe and print the tables the Linux build printed;
# - a game qbgame.exe records from a key script is byte for byte the golden recording, and the
#   Linux build verifies it: the pond is the same on both systems, both ways;
# - a network game between a Linux host and a Windows player ends with the local game's tables;
# - the title screen is the Linux build's title screen;
# - Konfig's "Save and exit" on a first start writes the settings file of a first start into
#   the Wine user's application-data folder.
# Usage: wine.sh <zip> <Linux build dir>
set -u
ZIP=$(realpath "${1:?usage: wine.sh <zip> <Linux build dir>}")
BUILD_DIR=$(cd "${2:?usage: wine.sh <zip> <Linux build dir>}" && pwd)
HERE=$(cd "$(dirname "$0")/.." && pwd)
GOLDEN="$HERE/golden"
source "$HERE/e2e/common.inc"
for tool in wine wineboot wineserver winepath Xvfb xwininfo xdotool import convert compare unzip; do
    command -v "$tool" >/dev/null || { echo "$tool is missing"; exit 1; }
done
[ -x "$BUILD_DIR/qbgame" ] || { echo "no qbgame in $BUILD_DIR"; exit 1; }

WORK=$(mktemp -d)
OWN_XVFB=
PIDS=()
cleanup() {
    local p
    for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null; done
    WINEPREFIX="$WORK/prefix" wineserver -k 2>/dev/null
    [ -n "$OWN_XVFB" ] && kill "$OWN_XVFB" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}
started=$SECONDS
step() { echo "wine: $* ($((SECONDS - started)) s)"; }

source "$(dirname "$0")/../xvfb.inc"
xvfb_start || fail "Xvfb did not start"
OWN_XVFB=$XVFB_PID
export ALSOFT_DRIVERS=null SDL_AUDIODRIVER=dummy
export XDG_CONFIG_HOME="$WORK/linux-config"

# A Wine of our own: no .NET or browser engine to offer, no menu entries made on the desktop.
export WINEPREFIX="$WORK/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
wineboot -i >"$WORK/wineboot.log" 2>&1 || fail "wineboot: $(tail -5 "$WORK/wineboot.log")"
wineserver -w
APPDATA_DIR=$(winepath -u "$(wine cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')" 2>/dev/null)
[ -d "$APPDATA_DIR" ] || fail "the Wine user's application-data folder '$APPDATA_DIR' is not there"
step "Wine ready"

# Any folder will do: one with blanks in its name, far from where the zip was made.
APP="$WORK/Any Folder/Quonbrel Vesk"
mkdir -p "$APP"
unzip -q "$ZIP" -d "$WORK/unzipped" || fail "the zip does not unpack"
mv "$WORK"/unzipped/*/* "$APP"/ || fail "the zip holds no top folder"
win() { winepath -w "$1"; }

for program in qbgame Konfig; do
    got=$(wine "$APP/$program.exe" --version 2>"$WORK/err.txt" | tr -d '\r')
    want=$("$BUILD_DIR/$program" --version)
    [ "$got" = "$want" ] || fail "$program.exe --version printed '$got' ($(cat "$WORK/err.txt")), expected '$want'"
done
step "--version"

# The golden recordings, made by the Linux build, verify on Windows.
for rec in "$GOLDEN"/*.qbr; do
    name=$(basename "$rec" .qbr)
    status=0
    wine "$APP/qbgame.exe" --replay "$(win "$rec")" --verify >"$WORK/out.txt" 2>"$WORK/err.txt" || status=$?
    ((status == 0)) || fail "$name: status $status: $(tr -d '\r' < "$WORK/err.txt")"
    tr -d '\r' < "$WORK/out.txt" > "$WORK/tables.txt"
    diff -u "$GOLDEN/$name.txt" "$WORK/tables.txt" || fail "$name: other tables than the Linux build's"
done
step "the golden recordings verify"

# A recording made on Windows is the Linux build's recording and verifies on Linux.
name=no_collisions_abort
printf '<Game>\r\n <NumberOfFrogs type="Integer">4</NumberOfFrogs>\r\n <Frog1_control type="Integer">1</Frog1_control>\r\n <Frog2_control type="Integer">0</Frog2_control>\r\n <Frog3_control type="Integer">3</Frog3_control>\r\n <Frog4_control type="Integer">4</Frog4_control>\r\n <StartingLevel type="Integer">4</StartingLevel>\r\n <FrogsCollision type="Boolean">0</FrogsCollision>\r\n</Game>\r\n' > "$WORK/$name.cfg"
wine "$APP/qbgame.exe" --config "$(win "$WORK/$name.cfg")" --record "$(win "$WORK/$name.qbr")" \
    --keys "$(win "$GOLDEN/$name.keys")" >"$WORK/out.txt" 2>"$WORK/err.txt" ||
    fail "recording on Windows: $(tr -d '\r' < "$WORK/err.txt")"
tr -d '\r' < "$WORK/out.txt" | diff -u "$GOLDEN/$name.txt" - || fail "the Windows game printed other tables"
cmp "$GOLDEN/$name.qbr" "$WORK/$name.qbr" || fail "the Windows recording differs from the Linux one"
"$BUILD_DIR/qbgame" --replay "$WORK/$name.qbr" --verify > "$WORK/linux.txt" || fail "the Linux build refused the Windows recording"
diff -u "$GOLDEN/$name.txt" "$WORK/linux.txt" || fail "the Linux build printed other tables for the Windows recording"
step "a Windows recording verifies on Linux"

# A network game between the two systems: the Linux build hosts, the Windows build joins, both
# play the keys of a recording, and both print the local game's tables. On loopback without
# added delay the game can run eight times as fast as real time: a side that falls behind
# only makes the other wait.
printf '<Game>\r\n <NumberOfFrogs type="Integer">3</NumberOfFrogs>\r\n <Frog1_control type="Integer">0</Frog1_control>\r\n <Frog2_control type="Integer">1</Frog2_control>\r\n <Frog3_control type="Integer">4</Frog3_control>\r\n <StartingLevel type="Integer">3</StartingLevel>\r\n</Game>\r\n' > "$WORK/net.cfg"
printf '%s\n' 'seed 13' 30 '2 Right_Ctrl' 2 'until 3' '    24 Arrow_Right A' '    8 Arrow_Right A Arrow_Up' \
    '    20 Arrow_Left D W' '    6 Right_Ctrl Left_Ctrl' '    30 Arrow_Left' '    10 Arrow_Up S Left_Ctrl' end 60 \
    > "$WORK/net.keys"
"$BUILD_DIR/qbgame" --config "$WORK/net.cfg" --record "$WORK/net.qbr" --keys "$WORK/net.keys" > "$WORK/net-local.txt" \
    2> "$WORK/net-local.err" || fail "the network game's keys were not recorded: $(cat "$WORK/net-local.err")"
export QB_TICK_SPEED=8 QB_SEED=13
XDG_CONFIG_HOME="$WORK/host-config" "$BUILD_DIR/qbgame" --config "$WORK/net.cfg" --host 0 --no-window --no-port-mapping --stun none --net-delay 0 \
    --play-keys "$WORK/net.qbr" > "$WORK/host.out" 2> "$WORK/host.err" &
PIDS+=($!)
wait_for 20 "$WORK/host.err" "waiting for player 2 on port" || fail "the Linux host did not start: $(cat "$WORK/host.err")"
port=$(sed -n 's/.*waiting for player 2 on port \([0-9]*\).*/\1/p' "$WORK/host.err" | head -n1)
wine "$APP/qbgame.exe" --config "$(win "$WORK/net.cfg")" --join "127.0.0.1:$port" --no-window \
    --play-keys "$(win "$WORK/net.qbr")" > "$WORK/join.out" 2> "$WORK/join.err" &
PIDS+=($!)
wait_for 30 "$WORK/join.err" "network game 1 started" || fail "the Windows side's game did not start: $(tr -d '\r' < "$WORK/join.err")"
wait_for 120 "$WORK/host.err" "back at the title" || fail "the Linux host's game did not end: $(cat "$WORK/host.err")"
wait_for 20 "$WORK/join.err" "back at the title" || fail "the Windows side's game did not end: $(tr -d '\r' < "$WORK/join.err")"
unset QB_TICK_SPEED QB_SEED
diff -u "$WORK/net-local.txt" "$WORK/host.out" || fail "the Linux host printed other tables than the local game"
tr -d '\r' < "$WORK/join.out" | diff -u "$WORK/net-local.txt" - || fail "the Windows side printed other tables than the local game"
step "a network game between Linux and Windows"

# shot <name> <command...>: starts a program, waits for its drawn title window and keeps a
# screenshot of it in $WORK/<name>.png; the program is left running.
shot() {
    local name=$1 id="" pid
    shift
    "$@" > "$WORK/$name.log" 2>&1 &
    pid=$!
    PIDS+=("$pid")
    for _ in $(seq 300); do
        kill -0 "$pid" 2>/dev/null || fail "$name ended during start-up: $(cat "$WORK/$name.log")"
        id=$(xwininfo -root -tree 2>/dev/null | awk '/"Quonbrel Vesk": / { print $1; exit }')
        if [ -n "$id" ] && xwininfo -id "$id" | grep -q IsViewable; then
            import -window "$id" "$WORK/$name.png" 2>/dev/null &&
                [ "$(convert "$WORK/$name.png" -format '%[fx:mean>0.02]' info:)" = 1 ] && break
        fi
        sleep 0.1
    done
    [ -s "$WORK/$name.png" ] || fail "$name: no window appeared"
    sleep 2 # the title's first moments behind it
    import -window "$id" "$WORK/$name.png" 2>/dev/null
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    for _ in $(seq 50); do
        xwininfo -root -tree 2>/dev/null | grep -q '"Quonbrel Vesk": ' || break
        sleep 0.1
    done
}
settings='<Graphics>\r\n <resx type="Integer">800</resx>\r\n <resy type="Integer">600</resy>\r\n <Fullscreen type="Boolean">0</Fullscreen>\r\n</Graphics>\r\n'
mkdir -p "$XDG_CONFIG_HOME/Harrowmil/QuonbrelVesk" "$APPDATA_DIR/Harrowmil/QuonbrelVesk"
# shellcheck disable=SC2059 # our own format
printf "$settings" > "$XDG_CONFIG_HOME/Harrowmil/QuonbrelVesk/Quonbrel.cfg"
# shellcheck disable=SC2059
printf "$settings" > "$APPDATA_DIR/Harrowmil/QuonbrelVesk/Quonbrel.cfg"
export QB_SEED=7
shot linux "$BUILD_DIR/qbgame" --no-sound
shot windows wine "$APP/qbgame.exe" --no-sound
unset QB_SEED
for s in linux windows; do
    size=$(convert "$WORK/$s.png" -format '%wx%h' info:)
    [ "$size" = 800x600 ] || fail "the $s title window is $size, not 800x600"
done
# The title moves (the logo's bounce, the chosen line's pulse, the credits): those three are
# covered on both pictures; with one seed for the title's season, the rest is the same pixels.
for s in linux windows; do
    convert "$WORK/$s.png" -fill black -draw "rectangle 200,60 640,200" -draw "rectangle 0,258 340,296" \
        -draw "rectangle 80,500 740,570" "$WORK/$s-still.png"
done
differing=$(compare -metric AE "$WORK/linux-still.png" "$WORK/windows-still.png" null: 2>&1)
[ "$differing" = 0 ] || {
    [ -n "${QB_KEEP_SHOTS:-}" ] && cp "$WORK/linux.png" "$WORK/windows.png" "$WORK/linux.log" "$WORK/windows.log" "$QB_KEEP_SHOTS"/
    fail "the Windows title differs from the Linux title in $differing pixels"
}
step "the title is the Linux build's title"

# Konfig on a first start: "Save and exit" writes the settings of a first start; a second
# time, the file is replaced in one step (another call on Windows than on Linux).
konfig_save_and_exit() {
    wine "$APP/Konfig.exe" > "$WORK/konfig.log" 2>&1 &
    KONFIG_PID=$!
    PIDS+=("$KONFIG_PID")
    WIN=
    for _ in $(seq 300); do
        WIN=$(xdotool search --name '^Quonbrel Vesk - configuration$' 2>/dev/null | head -n1)
        [ -n "$WIN" ] && break
        sleep 0.1
    done
    [ -n "$WIN" ] || fail "Konfig's window did not appear: $(cat "$WORK/konfig.log")"
    sleep 1
    xdotool mousemove --window "$WIN" 534 319 click 1 # Save and exit
    for _ in $(seq 100); do
        kill -0 "$KONFIG_PID" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$KONFIG_PID" 2>/dev/null && fail "Konfig did not close after Save and exit"
    wait "$KONFIG_PID" || fail "Konfig's exit status was not 0"
}
rm -rf "$APPDATA_DIR/Harrowmil"
konfig_save_and_exit
SAVED="$APPDATA_DIR/Harrowmil/QuonbrelVesk/Quonbrel.cfg"
[ -f "$SAVED" ] || fail "no settings file at %APPDATA%\\Harrowmil\\QuonbrelVesk\\Quonbrel.cfg"
option() { printf ' <%s type="Integer">\r\n  %s\r\n </%s>\r\n' "$1" "$2" "$1"; }
# The mode is one the display offers: Xvfb offers its screen size alone (Wine knows no refresh
# rate for it).
mode=$(tr -d '\r' < "$SAVED" | awk '/<(resx|resy|bpp|hz) /{getline v; gsub(/ /, "", v); printf "%s ", v}')
read -r resx resy bpp hz <<<"$mode"
[ "$resx $resy $bpp" = "1280 1024 32" ] || fail "the mode saved is '$mode', not the screen's 1280 x 1024 x 32"
{
    printf '<Graphics>\r\n'
    option resx "$resx"; option resy "$resy"; option bpp "$bpp"; option hz "$hz"
    printf ' <Fullscreen type="Boolean">\r\n  0\r\n </Fullscreen>\r\n</Graphics>\r\n<Sound>\r\n'
    option Driver 1; option SoundVolume 25; option MusicVolume 12
    printf '</Sound>\r\n'
    keys0=(200 208 203 205 157 17 31 30 32 29)
    keys1=(72 80 75 77 0 0 0 0 0 0)
    for c in 0 1; do
        printf '<Keys%d>\r\n' "$c"
        for r in $(seq 0 9); do
            if [ "$c" = 0 ]; then option "Key$r" "${keys0[r]}"; else option "Key$r" "${keys1[r]}"; fi
        done
        printf '</Keys%d>\r\n' "$c"
    done
} > "$WORK/expected.cfg"
cmp "$WORK/expected.cfg" "$SAVED" || { diff <(tr -d '\r' < "$WORK/expected.cfg") <(tr -d '\r' < "$SAVED"); fail "Konfig saved another file"; }
touch -d 2000-01-01 "$SAVED"
konfig_save_and_exit
[ "$(stat -c %Y "$SAVED")" -gt 946684800 ] || fail "the second save did not replace the file"
cmp "$WORK/expected.cfg" "$SAVED" || fail "the second save wrote another file"
leftovers=$(ls "$APPDATA_DIR/Harrowmil/QuonbrelVesk" | grep -v '^Quonbrel.cfg$')
[ -z "$leftovers" ] || fail "files left beside the settings: $leftovers"
step "Konfig's Save and exit, twice"
echo "PASS wine"
