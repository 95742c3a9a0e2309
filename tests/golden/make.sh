#!/usr/bin/env bash
# Makes the golden recordings again. Each <name>.keys is played by the game itself, headless
# (qbgame --record --keys), with the settings listed below in a settings file of its own; the
# recording goes to <name>.qbr and the result tables it printed to <name>.txt. Run it on
# purpose, when the game is meant to play differently, and say why in the commit.
#
#   bash tests/golden/make.sh <qbgame>
set -euo pipefail
GAME="$(realpath "${1:?usage: make.sh <qbgame>}")"
HERE="$(cd "$(dirname "$0")" && pwd)"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

# name, the frogs' controls (0 player 1, 1 player 2, 2 3 4 computer easy medium hard),
# the starting level, frog collisions (1 on, 0 off)
recordings=(
    "fair_rain_snow 0,1,4,4,2 1 1"
    "no_collisions_abort 1,0,3,4 4 0"
    "last_levels 0,1,4,4,4,4 37 1"
)

for row in "${recordings[@]}"; do
    read -r name controls level collisions <<<"$row"
    IFS=, read -r -a control <<<"$controls"
    cfg="$WORK/$name.cfg"
    {
        printf '<Game>\r\n <NumberOfFrogs type="Integer">%d</NumberOfFrogs>\r\n' "${#control[@]}"
        for i in "${!control[@]}"; do
            printf ' <Frog%d_control type="Integer">%d</Frog%d_control>\r\n' $((i + 1)) "${control[i]}" $((i + 1))
        done
        printf ' <StartingLevel type="Integer">%d</StartingLevel>\r\n' "$level"
        printf ' <FrogsCollision type="Boolean">%d</FrogsCollision>\r\n</Game>\r\n' "$collisions"
    } >"$cfg"
    rm -f "$HERE/$name.qbr"
    "$GAME" --config "$cfg" --record "$HERE/$name.qbr" --keys "$HERE/$name.keys" \
        >"$HERE/$name.txt" 2>"$WORK/$name.err" || { cat "$WORK/$name.err"; exit 1; }
    echo "$name: $(stat -c %s "$HERE/$name.qbr") bytes, $(grep -c FINISHED "$HERE/$name.txt") levels finished"
    sed 's/^qbgame: /  /' "$WORK/$name.err"
done

# What the set must hold between them; other seeds in the .keys files when it does not.
all="$(cat "$WORK"/*.err)"
for want in "fair," "rain," "snow," "eat all flies"; do
    grep -q "$want" <<<"$all" || { echo "make.sh: no level with '$want': try other seeds"; exit 1; }
done
eaten=0
for row in "${recordings[@]}"; do
    name="${row%% *}"
    for n in $(sed -n 's/^qbgame: level \([0-9]*\): .*eat all flies$/\1/p' "$WORK/$name.err"); do
        grep -qx "LEVEL $n FINISHED" "$HERE/$name.txt" && eaten=1
    done
done
((eaten)) || { echo "make.sh: no eat-all-the-flies level was finished"; exit 1; }
