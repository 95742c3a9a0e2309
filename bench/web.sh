#!/usr/bin/env bash
# Figures for the browser build beside the desktop build (bench/web.py says which):
#
#   bash bench/web.sh <web folder> <linux build dir> [--seconds N]
#
# Needs Chromium (QB_CHROMIUM names another), Xvfb, xdotool, ImageMagick and a C compiler.
set -euo pipefail
usage="usage: web.sh <web folder> <linux build dir> [--seconds N]"
WEB="${1:?$usage}"
BUILD="${2:?$usage}"
shift 2
HERE="$(cd "$(dirname "$0")" && pwd)"
export QB_CHROMIUM="${QB_CHROMIUM:-/usr/bin/chromium}"
shim_dir="$(mktemp -d)"
trap 'rm -rf "$shim_dir"' EXIT
cc -O2 -shared -fPIC -Wall -Werror -o "$shim_dir/swapcount.so" "$HERE/swapcount.c" -ldl
unset DISPLAY
python3 "$HERE/web.py" "$WEB" "$BUILD" --shim "$shim_dir/swapcount.so" "$@"
