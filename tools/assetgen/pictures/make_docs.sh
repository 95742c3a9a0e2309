#!/bin/bash
# Paints the pictures and the mock frames, and keeps PNG copies of both in docs/pictures/.
# Usage: make_docs.sh <build folder>   (assetgen_pictures must be built there)
set -euo pipefail
build=${1:?usage: make_docs.sh <build folder>}
here=$(cd "$(dirname "$0")" && pwd)
docs=$here/../../../docs/pictures
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$docs" "$work/data" "$work/preview"
"$build/tools/assetgen_pictures" "$work/data" --preview "$work/preview"
for f in "$work"/data/*.tga "$work"/preview/*.tga; do
    name=$(basename "$f" .tga)
    # TGA rows are stored bottom-up; -auto-orient turns them the right way up.
    convert "$f" -auto-orient "$docs/$name.png"
done
echo "wrote $(ls "$docs" | wc -l) files to $docs"
