#!/usr/bin/env bash
# The golden recordings played by the Node build of qbgame (build-web/node/qbgame.js, the same
# sources as the page's, with the host's files reached directly): every one must play back as
# recorded, as tests/golden/verify.sh checks for the desktop build (once each: the C library's
# math variants do not reach WebAssembly).
#
#   bash tests/web/golden_node.sh <build-web/node/qbgame.js>
#
# Exit status 77 with "SKIP: ..." when node is not there. Node 20 needs --no-experimental-fetch
# for what Emscripten 3.1.6 writes: with the built-in fetch there, it would fetch qbgame.wasm
# instead of reading the file.
set -euo pipefail
JS="$(realpath "${1:?usage: golden_node.sh <build-web/node/qbgame.js>}")"
command -v node >/dev/null || { echo "SKIP: no node (apt-get install nodejs)"; exit 77; }
exec bash "$(dirname "$0")/../golden/verify.sh" --once node --no-experimental-fetch "$JS"
