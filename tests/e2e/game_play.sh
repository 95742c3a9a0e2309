#!/usr/bin/env bash
# qbgame played end to end by key presses under X: the title menu, the frogs settings, the
# options, a level, the in-game menu and an abort; then a level in each season with rain or
# snow (games seeded to bring it), and a result table. The game's clock runs QB_E2E_SPEED
# (default 8) times faster than real time: the waits below are in seconds of game time. Screenshots go to <build folder>/screens/ (QB_SCREENS names another
# folder: scripts/refresh-screens points it at docs/screens/); the settings file must hold what
# the menus wrote.
#
#   bash tests/e2e/game_play.sh <build folder>
set -euo pipefail
BUILD_DIR="$(cd "${1:?usage: game_play.sh <build folder>}" && pwd)"
screens="${QB_SCREENS:-$BUILD_DIR/screens}"
mkdir -p "$screens"
NEEDS="xdotool import convert compare"
source "$(dirname "$0")/game_lib.inc"
export SDL_AUDIODRIVER=dummy

log() { echo "game_play: $*"; }

SPEED="${QB_E2E_SPEED:-8}"

# Keys as X key names; Right Ctrl goes as its raw keycode (the name also presses left Ctrl).
UP=Up DOWN=Down LEFT=Left RIGHT=Right SELECT=105 ESCAPE=Escape

# start_game_program [seed]: every game it starts is built from that seed.
start_game_program() {
    local seeded=()
    [[ -n "${1:-}" ]] && seeded=(QB_SEED="$1")
    env QB_TICK_SPEED="$SPEED" "${seeded[@]}" timeout -k 30 850 "$GAME" >"$WORK/qbgame.log" 2>&1 &
    GAME_PID=$!
    find_game_window
    wait_keys_taken
    frames_flowing
    game_sleep 1.5
}
# The title and the levels move, so two pictures that differ show frames flowing.
frames_flowing() {
    grab_window "$WORK/first.png"
    for _ in $(seq 100); do
        sleep 0.2
        grab_window "$WORK/next.png"
        [[ "$(compare -metric AE "$WORK/first.png" "$WORK/next.png" null: 2>&1 || true)" != 0 ]] && return 0
    done
    fail "the picture does not move: the game draws no frames"
}
# Closes the window as the window manager would; the game saves and ends cleanly (a crash, a
# sanitizer report or a leak shows in its exit status). The game runs under timeout, which
# passes the signal on and kills it if it has not ended 30 s later: a sanitizer's leak check
# on a busy machine takes more than a second or two.
stop_game_program() {
    local status=0
    kill -TERM "$GAME_PID" 2>/dev/null || true
    wait "$GAME_PID" || status=$?
    GAME_PID=
    ((status == 0)) || { cat "$WORK/qbgame.log" >&2; fail "qbgame ended with status $status"; }
}

shot() { grab_window "$screens/$1.png"; log "screenshot $1.png"; }

# How many small lit specks the night sky holds in the upper part of the picture (left of the
# FLIES LEFT counter): raindrops and snowflakes make dozens, a frog leaping high or a fly a few.
falling_weather() {
    grab_window "$WORK/probe.png"
    convert "$WORK/probe.png" -crop 75%x40%+0+0 +repage -colorspace gray -threshold 20% \
        -define connected-components:verbose=true -connected-components 8 null: 2>/dev/null |
        awk 'NR > 1 && $NF == "gray(255)" && $4 < 300 { n++ } END { print n + 0 }'
}

# From the title's START NEW GAME: select it, and the title goes (building the pond takes a
# while on a busy machine).
start_level() {
    tap $SELECT
    title_becomes gone 100 || fail "START NEW GAME did not start a level"
}
# Abort the level through the in-game menu and wait for the title.
back_to_title() {
    tap $ESCAPE; tap $UP; tap $SELECT # ABORT GAME
    title_becomes shown 50 || fail "ABORT GAME did not bring back the title"
}

# The top-left corner of the sky is grey (blue hardly above red), not blue.
grey_sky() {
    local blue_over_red
    blue_over_red="$(convert "$1" -crop 40x40+10+10 +repage -format '%[fx:int(100*(mean.b-mean.r))]' info:)"
    ((blue_over_red < 20))
}

# Seconds since the epoch, with fractions; sleep_until waits for start + offset seconds of
# game time.
now() { date +%s.%N; }
sleep_until() {
    local rest
    rest="$(awk -v s="$1" -v o="$2" -v k="$SPEED" -v n="$(now)" 'BEGIN { r = s + o / k - n; print (r > 0 ? r : 0) }')"
    sleep "$rest"
}

# --- The menus, a level, the in-game menu, an abort --------------------------------------
start_game_program
shot title
tap $DOWN          # NUMBER OF FROGS
tap $RIGHT         # 2 -> 3
tap $DOWN          # FROGS SETTINGS
tap $SELECT
tap $RIGHT 4       # frog 1: PLAYER 1 -> COMPUTER HARD
tap $DOWN
tap $RIGHT 2       # frog 1's colour: 0 -> 2
shot frogs_settings
tap $UP 2          # from line 1 up past line 0 to RETURN TO MENU (line 6)
tap $SELECT        # back on FROGS SETTINGS
tap $DOWN 2        # OPTIONS
tap $SELECT
tap $LEFT          # SOUND VOLUME 25 -> 23
tap $DOWN 2
tap $RIGHT         # FROG COLLISION: NO
shot options
tap $DOWN
tap $SELECT        # RETURN TO MENU, on OPTIONS
tap $UP 4          # START NEW GAME
start_level
game_sleep 2
shot level_start
tap $ESCAPE
shot ingame_menu
tap $UP            # ABORT GAME
tap $SELECT
game_sleep 0.5
shot title_after_abort
stop_game_program

[[ -s "$SETTINGS" ]] || fail "no settings file at $SETTINGS"
# An option's value stands on the line after its open tag.
setting() { awk -v tag="<$1 " 'found { gsub(/^[ \t]+|[ \t\r]+$/, ""); print; exit } index($0, tag) == 1 || index($0, " " tag) || index($0, "\t" tag) { found = 1 }' "$SETTINGS"; }
for want in NumberOfFrogs:3 Frog1_control:4 Frog1_color:2 SoundVolume:23 StartingLevel:1 FrogsCollision:0; do
    key="${want%%:*}" value="${want##*:}"
    got="$(setting "$key")"
    [[ "$got" == "$value" ]] || fail "$key should be $value in the settings file, got '$got'"
done
log "the settings file holds what the menus wrote"

# --- A level in each season with rain or snow, and a result table ------------------------
# The weather is drawn when a level is built, from the game's seed: seed 1 brings rain to the
# first levels of summer (1), autumn (2) and spring (4), seed 2 snow to winter's (7). Rain and
# snow show as many specks falling in the first seconds, under a sky still grey in the late
# morning (a blue one would mean a frog leaping through the probe).
season_level() {
    local name="$1" result="$2" seed="$3" start specks try
    # The seed makes every try the same level: a second or third try only makes up for a game
    # that fell far behind.
    for try in 1 2 3; do
        start_level
        start="$(now)"
        game_sleep 3
        for _ in $(seq 40); do
            specks="$(falling_weather)"
            ((specks >= 8)) && break
            sleep 0.2
        done
        log "$name, try $try: $specks falling specks"
        ((specks >= 8)) && break
        back_to_title
    done
    ((specks >= 8)) || fail "no rain or snow falling in $name with seed $seed (pick another seed if the levels' draws changed)"
    sleep_until "$start" 34
    # A few more looks (some seconds of game time, well before dusk) for a game that runs behind
    # and still shows the dawn's dark blue.
    local grey=0
    for _ in $(seq 6); do
        grab_window "$WORK/morning.png"
        if grey_sky "$WORK/morning.png"; then grey=1; break; fi
        sleep 0.2
    done
    ((grey)) || fail "a blue sky in $name's late morning: no weather after all"
    cp "$WORK/morning.png" "$screens/season_$name.png"
    log "screenshot season_$name.png"
    if [[ "$result" == result ]]; then
        # Night falls at 93 s of game time (later when the game runs behind, as under a
        # sanitizer); the table then stays 10 s.
        sleep_until "$start" 92
        local shown=0
        for _ in $(seq 400); do
            grab_window "$WORK/night.png"
            if result_lines "$WORK/night.png"; then shown=1; break; fi
            sleep 0.1
        done
        ((shown)) || fail "no result table after the night fell"
        # The picture that showed it: at this speed the table is gone again within a second or two.
        cp "$WORK/night.png" "$screens/result_table.png"
        log "screenshot result_table.png"
    fi
    back_to_title
}
# From START NEW GAME, move the starting level on by $1 and come back.
next_levels() { tap $DOWN 3; tap $RIGHT "$1"; tap $UP 3; }

start_game_program 1
season_level summer plain 1   # level 1
next_levels 1
season_level autumn plain 1   # level 2
next_levels 2
season_level spring result 1  # level 4
stop_game_program
# Winter's seed is another program's: the settings the menus wrote, starting on level 7.
game='<Game>\r\n <NumberOfFrogs type="Integer">3</NumberOfFrogs>\r\n <Frog1_control type="Integer">4</Frog1_control>\r\n'
game+=' <Frog1_color type="Integer">2</Frog1_color>\r\n <FrogsCollision type="Boolean">0</FrogsCollision>\r\n'
game+=' <StartingLevel type="Integer">7</StartingLevel>\r\n</Game>\r\n'
old_settings "$game"
start_game_program 2
season_level winter plain 2   # level 7
stop_game_program
log "passed"
