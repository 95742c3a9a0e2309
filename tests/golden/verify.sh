#!/usr/bin/env bash
# Every recording here plays back exactly as it was recorded: `qbgame --replay F --verify`
# ends with status 0 and prints the result tables the recording printed (F's .txt), once as
# the program runs and once with the C library's FMA and AVX2 variants masked, as on a CPU
# without them. Run by ctest in every build, and by scripts/test for the builds made only
# for this (another compiler, a newer CPU level), and by tests/web/golden_node.sh for the Node
# build, whose command starts with node and its options.
#
#   bash tests/golden/verify.sh <qbgame>
#   bash tests/golden/verify.sh [--once] <command...>   (e.g. node --no-experimental-fetch qbgame.js)
#
# --once plays each recording once only: for a program whose math is not the C library's
# (the Node build's is compiled into its WebAssembly), masking that library's variants would
# test nothing.
set -euo pipefail
variants=("" "glibc.cpu.hwcaps=-FMA,-AVX2")
if [[ "${1:-}" == --once ]]; then
    variants=("")
    shift
fi
(($#)) || { echo "usage: verify.sh [--once] <qbgame | command...>"; exit 2; }
GAME=("$@")
((${#GAME[@]} > 1)) || GAME=("$(realpath "$1")")
HERE="$(cd "$(dirname "$0")" && pwd)"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
shopt -s nullglob
recordings=("$HERE"/*.qbr)
((${#recordings[@]} >= 3)) || { echo "golden: fewer than three recordings in $HERE"; exit 1; }
failed=0
for rec in "${recordings[@]}"; do
    name="$(basename "$rec")"
    for tunables in "${variants[@]}"; do
        how="${tunables:+ with GLIBC_TUNABLES=$tunables}"
        status=0
        env -u DISPLAY ${tunables:+GLIBC_TUNABLES=$tunables} "${GAME[@]}" --replay "$rec" --verify \
            >"$WORK/out.txt" 2>"$WORK/err.txt" || status=$?
        if ((status != 0)); then
            echo "golden: $name$how: status $status: $(cat "$WORK/err.txt")"
            failed=1
        elif ! diff -u "${rec%.qbr}.txt" "$WORK/out.txt" >"$WORK/diff.txt"; then
            echo "golden: $name$how: other result tables than recorded:"
            cat "$WORK/diff.txt"
            failed=1
        else
            echo "golden: $name$how: as recorded ($(grep -c FINISHED "$WORK/out.txt") levels finished)"
        fi
    done
done
exit "$failed"
