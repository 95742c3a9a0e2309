#!/bin/bash
# The desktop's files pass their validators: the desktop entries, the AppStream metadata and
# the manuals (groff and man without a warning), and the icons are the sizes their folders say.
# Usage: validators.sh <build dir>
set -u
BUILD_DIR=$(cd "${1:?usage: validators.sh <build dir>}" && pwd)
SOURCE_DIR=$(cd "$(dirname "$0")/../.." && pwd)
fail() {
    echo "FAIL: $*"
    exit 1
}
for tool in desktop-file-validate appstreamcli groff man identify; do
    command -v "$tool" > /dev/null || fail "$tool is missing"
done

# desktop-file-validate prints hints and warnings but exits 0 for them: any output is a fault.
for entry in "$SOURCE_DIR"/dist/*.desktop; do
    out=$(desktop-file-validate "$entry" 2>&1) || fail "$(basename "$entry"): $out"
    [ -z "$out" ] || fail "$(basename "$entry"): $out"
done
echo "desktop entries: clean"

# One version number: the programs', the metadata's newest release and the change log's.
version=$("$BUILD_DIR/qbgame" --version | awk '{print $2}')
[ -n "$version" ] || fail "qbgame --version printed no version"
release=$(grep -o '<release version="[^"]*"' "$SOURCE_DIR"/dist/*.metainfo.xml | head -n1 | cut -d'"' -f2)
[ "$release" = "$version" ] || fail "the metadata's newest release is '$release', the programs' version $version"
logged=$(head -n1 "$SOURCE_DIR/dist/changelog" | sed -n 's/^quonbrel-vesk (\(.*\)).*/\1/p')
[ "$logged" = "$version" ] || fail "the change log's newest entry is '$logged', the programs' version $version"

out=$(appstreamcli validate --no-net --no-color "$SOURCE_DIR"/dist/*.metainfo.xml 2>&1) || fail "metainfo: $out"
grep -Eq '^[EW]:' <<< "$out" && fail "metainfo: $out"
echo "metainfo: no error, no warning"

for page in "$BUILD_DIR"/man/qbgame.6 "$BUILD_DIR"/man/Konfig.6; do
    [ -f "$page" ] || fail "no $page"
    grep -q "^\.TH .* \"Quonbrel Vesk $version\"" "$page" || fail "$(basename "$page") is not of version $version"
    out=$(LC_ALL=C.UTF-8 groff -man -ww -z "$page" 2>&1)
    [ -z "$out" ] || fail "groff on $(basename "$page"): $out"
    out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 "$page" 2>&1 > /dev/null)
    [ -z "$out" ] || fail "man on $(basename "$page"): $out"
    LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2> /dev/null | grep -q '^OPTIONS' || fail "$(basename "$page") renders no OPTIONS"
done
echo "manuals: render without a warning"

# Each desktop entry's icon at every size of the theme, each the size its folder says.
for entry in "$SOURCE_DIR"/dist/*.desktop; do
    name=$(sed -n 's/^Icon=//p' "$entry")
    sizes=0
    for png in "$BUILD_DIR"/icons/hicolor/*/apps/"$name".png; do
        [ -e "$png" ] || fail "no icon $name in $BUILD_DIR/icons"
        folder=$(basename "$(dirname "$(dirname "$png")")")
        got=$(identify -format '%wx%h %[channels]' "$png") || fail "$png is not a picture"
        [ "$got" = "$folder srgba" ] || fail "$png is '$got', its folder says $folder"
        sizes=$((sizes + 1))
    done
    [ $sizes -eq 8 ] || fail "$name: $sizes icon sizes, expected 8"
done
cmp -s "$BUILD_DIR"/icons/hicolor/48x48/apps/com.example.QuonbrelVesk{,.Konfig}.png && fail "the two programs' icons are the same"
echo "icons: 8 sizes of both programs' icons, each the size of its folder, with alpha"
echo PASS
