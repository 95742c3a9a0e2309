#!/bin/bash
# qbgame with OpenAL Soft writing its mix to a WAV file: the title music plays, a game of six
# frogs on an autumn level (rain one time in two) started from the title menu sounds (frogs,
# ambience), the mix keeps a decibel of headroom with OpenAL Soft's output limiter off, and the
# recording lasts as long as the run.
# Usage: audio_game.sh <build dir> [seconds of game] [where to keep the recording]
set -u
BUILD_DIR=$(cd "${1:?usage: audio_game.sh <build dir> [seconds] [keep.wav]}" && pwd)
GAME_SECONDS=${2:-20}
KEEP=${3:-}
NEEDS="xdotool sox"
source "$(dirname "$0")/game_lib.inc"

# OpenAL Soft's wave back end mixes in real time into a float WAV file; the limiter that the
# game asks for is overruled, so that the mix is measured as the sounds sum.
REC="$WORK/mix.wav"
printf '[general]\ndrivers=wave\noutput-limiter=false\n[wave]\nfile=%s\n' "$REC" > "$WORK/alsoft.conf"
old_settings '<Game>\r\n <NumberOfFrogs type="Integer">6</NumberOfFrogs>\r\n <StartingLevel type="Integer">2</StartingLevel>\r\n</Game>\r\n'
export ALSOFT_CONF="$WORK/alsoft.conf"
unset ALSOFT_DRIVERS

now() { date +%s.%N; }
minus() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a - b }'; }
START=$(now)
timeout -k 2 $((GAME_SECONDS + 60)) "$GAME" >"$WORK/game.log" 2>&1 &
GAME_PID=$!
WIN=
for _ in $(seq 150); do
    WIN=$(xdotool search --name '^Quonbrel Vesk$' 2>/dev/null | head -n1)
    [ -n "$WIN" ] && break
    sleep 0.1
done
[ -n "$WIN" ] || fail "the game's window did not appear"
sleep 4                                   # the title music
TITLE_END=$(minus "$(now)" "$START")
xdotool key --delay 150 105               # right Ctrl: "START NEW GAME"
GAME_FROM=$(minus "$(now)" "$START")
for _ in $(seq $((GAME_SECONDS / 2))); do
    sleep 1.5
    xdotool key --delay 120 Up            # player 1's frog jumps
done
kill -TERM "$GAME_PID"
wait "$GAME_PID"
GAME_PID=
RUN=$(minus "$(now)" "$START")

[ -s "$REC" ] || fail "no recording"
LENGTH=$(soxi -D "$REC" 2>/dev/null)
level() { # RMS level in dB of [from, from + length) seconds
    sox "$REC" -n trim "$1" "$2" stats 2>&1 | awk '/^RMS lev dB/ {print $4}'
}
peak() { # peak level in dB from `from` seconds to the end
    sox "$REC" -n trim "$1" stats 2>&1 | awk '/^Pk lev dB/ {print $4}'
}
PEAK=$(peak 0)
GAME_PEAK=$(peak "$GAME_FROM")
# The recording begins when the sound device opens, a little after START: measure the music
# well inside the title screen's last seconds.
MUSIC=$(level "$(minus "$TITLE_END" 3)" 2.5)
PLAY=$(level "$(minus "$GAME_FROM" -2)" "$((GAME_SECONDS - 4))")
echo "run ${RUN}s, recorded ${LENGTH}s; title music ${MUSIC} dB RMS, game ${PLAY} dB RMS, peak ${PEAK} dB, in the game ${GAME_PEAK} dB"

# Kept before the checks: a failed run's recording is the one worth hearing.
if [ -n "$KEEP" ]; then
    cp "$REC" "$KEEP"
    echo "title music to ${TITLE_END}s, game from ${GAME_FROM}s" > "$KEEP.txt"
fi
awk -v l="$LENGTH" -v r="$RUN" 'BEGIN { exit !(l > r - 8 && l < r + 1) }' || fail "recorded ${LENGTH}s of a ${RUN}s run"
awk -v m="$MUSIC" 'BEGIN { exit !(m > -35) }' || fail "the title music is missing (${MUSIC} dB)"
awk -v p="$PLAY" 'BEGIN { exit !(p > -45) }' || fail "the game is silent (${PLAY} dB)"
# The recording is float: a mix that would clip shows peaks above full scale.
awk -v p="$PEAK" 'BEGIN { exit !(p <= 0) }' || fail "the mix clips (peak ${PEAK} dB)"
awk -v p="$GAME_PEAK" 'BEGIN { exit !(p <= -1) }' || fail "the pond leaves less than 1 dB of headroom (peak ${GAME_PEAK} dB)"
echo "PASS"
