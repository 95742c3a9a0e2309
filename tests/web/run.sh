#!/usr/bin/env bash
# The browser build played in headless Chromium (tests/web/scenarios.py says what is checked):
# its title against the desktop build's under Xvfb, the menus, a level, settings kept over a
# reload, full screen on Alt+Enter, a clean console, no request outside the page's folder, EXIT,
# and the hint to press a key for sound in a browser that waits for one.
#
#   bash tests/web/run.sh <web folder> <linux build dir> [scenarios.py options: --seed N, --keep DIR]
#
# Exit status 77 with "SKIP: ..." when Chromium is not there. QB_CHROMIUM names another browser
# program; QB_WEB_LEVELS, how many levels of 255 a channel may differ from the desktop's
# picture by (default 8: the GL implementations round differently).
set -euo pipefail
usage="usage: run.sh <web folder> <linux build dir> [--seed N] [--keep DIR]"
WEB="${1:?$usage}"
BUILD="${2:?$usage}"
shift 2
HERE="$(cd "$(dirname "$0")" && pwd)"

chromium="${QB_CHROMIUM:-/usr/bin/chromium}"
[[ -x "$chromium" ]] || { echo "SKIP: no Chromium at $chromium (apt-get install chromium)"; exit 77; }
for tool in python3 Xvfb xwininfo import convert compare; do
    command -v "$tool" >/dev/null || { echo "run.sh: $tool is missing"; exit 1; }
done
for file in index.html qbgame.js qbgame.wasm qbgame.data; do
    [[ -f "$WEB/$file" ]] || { echo "run.sh: no $file in $WEB"; exit 1; }
done
[[ -x "$BUILD/qbgame" ]] || { echo "run.sh: no qbgame in $BUILD"; exit 1; }
export QB_CHROMIUM="$chromium"
exec python3 "$HERE/scenarios.py" "$WEB" "$BUILD" "$@"
