#!/usr/bin/env bash
# The game's scenes drawn through the GL layer over OpenGL ES 2.0 must match, pixel for pixel,
# the same scenes drawn through the desktop's OpenGL by a build without the layer: both builds'
# qbscenes draw them under an X server of our own, and the pictures are compared.
# Mesa's softpipe renders a shader the same whether a program of ours or the driver's own
# fixed-function one: there they must match exactly. llvmpipe samples the fixed-function
# path's textures by another route (its filtering rounds differently where mipmap levels
# blend), so there a difference of up to 2 in a channel is allowed.
#
#   bash tests/gllayer/compare.sh <the layer build's qbscenes> <a build without the layer>
set -euo pipefail
LAYER_SCENES="${1:?usage: compare.sh <qbscenes> <reference build folder>}"
REFERENCE="${2:?usage: compare.sh <qbscenes> <reference build folder>}"

[[ -f "$REFERENCE/CMakeCache.txt" ]] || { echo "no build in $REFERENCE (QB_GL_REFERENCE_BUILD)"; exit 1; }
if grep -q '^QB_GL_LAYER:BOOL=ON' "$REFERENCE/CMakeCache.txt"; then
    echo "$REFERENCE draws through the layer too: name a build without it (QB_GL_REFERENCE_BUILD)"
    exit 1
fi
# The reference's scenes from the same sources.
nice cmake --build "$REFERENCE" --target qbscenes >/dev/null

WORK=$(mktemp -d)
XVFB=
cleanup() {
    if [[ -n "$XVFB" ]] && kill "$XVFB" 2>/dev/null; then
        wait "$XVFB" 2>/dev/null || true
    fi
    rm -rf "$WORK"
}
trap cleanup EXIT
if [[ -z "${DISPLAY:-}" ]]; then
    source "$(dirname "$0")/../xvfb.inc"
    xvfb_start || { echo "Xvfb did not start"; exit 1; }
    XVFB=$XVFB_PID
fi
export ALSOFT_DRIVERS=null SDL_AUDIODRIVER=dummy
# Drawn by Mesa's software renderers, the same on every machine.
export LIBGL_ALWAYS_SOFTWARE=1

# same_scenes <Mesa's driver> <largest difference allowed in a channel>
same_scenes() {
    echo "== $1"
    GALLIUM_DRIVER="$1" "$REFERENCE/qbscenes" "$WORK/$1-reference"
    GALLIUM_DRIVER="$1" "$LAYER_SCENES" "$WORK/$1-layer"
    "$LAYER_SCENES" --compare "$WORK/$1-reference" "$WORK/$1-layer" "$2"
}
same_scenes softpipe 0
same_scenes llvmpipe 2
