#!/bin/bash
# `cpack -G DEB` makes quonbrel-vesk_<version>_amd64.deb: section games, a description, the
# libraries it needs read from the programs, the whole installed tree, and no lintian error.
# Usage: debian_package.sh <build dir>
set -u
BUILD_DIR=$(cd "${1:?usage: debian_package.sh <build dir>}" && pwd)
fail() {
    echo "FAIL: $*"
    exit 1
}
for tool in cpack dpkg-deb dpkg-shlibdeps lintian; do
    command -v "$tool" > /dev/null || fail "$tool is missing"
done
OUT=$(mktemp -d "$BUILD_DIR/package-test.XXXXXX")
trap 'rm -rf "$OUT"' EXIT

version=$("$BUILD_DIR/qbgame" --version | awk '{print $2}')
cpack --config "$BUILD_DIR/CPackConfig.cmake" -G DEB -B "$OUT" > "$OUT/cpack.log" 2>&1 || fail "cpack: $(cat "$OUT/cpack.log")"
DEB="$OUT/quonbrel-vesk_${version}_amd64.deb"
[ -f "$DEB" ] || fail "no $(basename "$DEB"): $(ls "$OUT")"

field() { dpkg-deb -f "$DEB" "$1"; }
[ "$(field Package)" = quonbrel-vesk ] || fail "package name '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "version '$(field Version)'"
[ "$(field Section)" = games ] || fail "section '$(field Section)'"
[ "$(field Architecture)" = amd64 ] || fail "architecture '$(field Architecture)'"
depends=$(field Depends)
for lib in libsdl2 libopenal1 libvorbisfile3 libc6; do
    grep -q "$lib" <<< "$depends" || fail "Depends lacks $lib: '$depends'"
done
description=$(field Description)
[ "$(wc -l <<< "$description")" -gt 2 ] || fail "no long description: '$description'"

contents=$(dpkg-deb -c "$DEB" | awk '{print $6}')
for f in ./usr/games/qbgame ./usr/games/Konfig ./usr/share/games/quonbrel-vesk/data/zaba.tga \
         ./usr/share/games/quonbrel-vesk/data/ikona.bmp \
         ./usr/share/games/quonbrel-vesk/data/ikona_konfig.bmp \
         ./usr/share/applications/com.example.QuonbrelVesk.desktop \
         ./usr/share/applications/com.example.QuonbrelVesk.Konfig.desktop \
         ./usr/share/metainfo/com.example.QuonbrelVesk.metainfo.xml \
         ./usr/share/icons/hicolor/16x16/apps/com.example.QuonbrelVesk.png \
         ./usr/share/icons/hicolor/512x512/apps/com.example.QuonbrelVesk.png \
         ./usr/share/icons/hicolor/48x48/apps/com.example.QuonbrelVesk.Konfig.png \
         ./usr/share/man/man6/qbgame.6.gz ./usr/share/man/man6/Konfig.6.gz \
         ./usr/share/doc/quonbrel-vesk/copyright; do
    grep -qxF "$f" <<< "$contents" || fail "the package lacks $f"
done
echo "$(basename "$DEB"): fields and contents"

# Errors fail; warnings are shown, for the record.
lintian --no-cfg --display-level '>=warning' "$DEB" > "$OUT/lintian.log" 2>&1
cat "$OUT/lintian.log"
grep -q '^E:' "$OUT/lintian.log" && fail "lintian reports errors"
echo PASS
