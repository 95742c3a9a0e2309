#!/usr/bin/env bash
# tests/windows/zip.sh ZIP: checks the Windows zip scripts/windows made. It must hold one folder
# quonbrel-vesk-<version>/ with both programs, the DLLs they need, every file of data/ the build
# writes, Konfig's fonts, the README, the licence and the third-party licences; every program
# and DLL may import only DLLs of the zip or of every Windows 10 and 11; no file may name a path
# of the build machine; every entry has the one time stamp. Prints one line per problem.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
if (($# != 1)) || [[ ! -f "$1" ]]; then
  echo "usage: tests/windows/zip.sh ZIP (no such file: ${1:-none given})" >&2
  exit 2
fi
zip="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
objdump=x86_64-w64-mingw32-objdump
problems=0
problem() { echo "zip.sh: $*"; problems=$((problems + 1)); }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unzip -q "$zip" -d "$work" || { echo "zip.sh: $zip does not unpack" >&2; exit 1; }

# One top folder, named with the version the zip's name carries.
version=$(basename "$zip" | sed -n 's/^quonbrel-vesk-\(.*\)-windows-x64\.zip$/\1/p')
[[ -n "$version" ]] || problem "the zip's name is not quonbrel-vesk-<version>-windows-x64.zip"
top="quonbrel-vesk-$version"
while read -r entry; do
  [[ "$entry" == "$top/"* || "$entry" == "$top/" ]] || problem "entry outside $top/: $entry"
done < <(unzip -Z1 "$zip")
dir="$work/$top"

# The programs, the DLLs, the texts, Konfig's fonts and every file of data/ the build writes
# (as tools/assetgen/CMakeLists.txt lists them).
data_files() {
  awk '/^set\(QB_(PICTURES|SOUNDS) /{on=1} on{print} on&&/\)/{on=0}' "$root/tools/assetgen/CMakeLists.txt" \
    | tr ' ()' '\n' | grep -E '\.(tga|bmp|wav|ogg)$'
}
expected=(qbgame.exe Konfig.exe SDL2.dll OpenAL32.dll README.txt LICENSE.txt
          fonts/DejaVuSans.ttf fonts/DejaVuSans-Bold.ttf fonts/DejaVuSansCondensed-Bold.ttf
          fonts/LiberationMono-Regular.ttf)
while read -r file; do expected+=("data/$file"); done < <(data_files)
((${#expected[@]} > 20)) || problem "could not read data/'s files from tools/assetgen/CMakeLists.txt"
for file in "${expected[@]}"; do
  [[ -s "$dir/$file" ]] || problem "missing or empty: $top/$file"
done
# data/ holds the build's files and nothing else: a network game compares it with the other
# side's, which may be a Linux build. (A set, not a pipe into grep -q: under pipefail the
# writer's SIGPIPE, when grep stops at its match, would count as a miss.)
declare -A is_expected=()
for file in "${expected[@]}"; do is_expected["$file"]=1; done
while read -r file; do
  [[ -n "${is_expected[$file]:-}" ]] || problem "not one of the build's data files: $top/$file"
done < <(cd "$dir" && find data -type f)
# Each library's and each font's licence, and our own copyright file with the notices of the
# parts of our code that come from elsewhere (fdlibm's, which asks to be kept with the code).
libraries=(libsdl2 openal-soft libogg libvorbis enet imgui miniupnpc libnatpmp)
for name in "${libraries[@]}" fonts-dejavu-core fonts-dejavu-extra fonts-liberation mingw-w64-common \
            gcc-mingw-w64-base quonbrel-vesk; do
  compgen -G "$dir/licenses/$name.*" >/dev/null || problem "no licence of $name in $top/licenses/"
done
notice="Developed at SunPro, a Sun Microsystems, Inc. business."
grep -q -F "$notice" "$dir"/licenses/quonbrel-vesk.* 2>/dev/null || problem "fdlibm's notice is not in $top/licenses/"
# Where each library's source is to be had (OpenAL Soft is under the LGPL), and a licence for
# every source listed there.
for name in "${libraries[@]}"; do
  grep -q "^  $name=" "$dir/licenses/SOURCES.txt" 2>/dev/null || problem "$top/licenses/SOURCES.txt names no source of $name"
done
while read -r name; do
  compgen -G "$dir/licenses/$name.*" >/dev/null || problem "no licence of $name (in SOURCES.txt) in $top/licenses/"
done < <(sed -n 's/^  \([^=]*\)=.*/\1/p' "$dir/licenses/SOURCES.txt" 2>/dev/null)

# Imports: DLLs of the zip, or those every Windows 10 and 11 has. The compilers' run-time DLLs
# (libgcc_s, libstdc++, libwinpthread) must not be among them: that run-time is linked in.
declare -A allowed
for dll in kernel32 user32 gdi32 advapi32 shell32 ole32 oleaut32 imm32 version setupapi winmm ws2_32 \
           iphlpapi opengl32 glu32 msvcrt cfgmgr32 hid comdlg32 comctl32 shlwapi uxtheme dwmapi dsound \
           dinput8 xinput1_4 avrt bcrypt crypt32 ntdll; do
  allowed[$dll.dll]=1
done
for file in "$dir"/*.dll; do
  [[ -e "$file" ]] && allowed[$(basename "$file" | tr '[:upper:]' '[:lower:]')]=1
done
found=0
while read -r file; do
  found=$((found + 1))
  imports=$("$objdump" -p "$file" 2>/dev/null | sed -n 's/^[[:space:]]*DLL Name: //p') || {
    problem "${file#"$work/"} is not a Windows program or DLL"; continue; }
  [[ -n "$imports" ]] || problem "${file#"$work/"} imports no DLL (not a Windows program?)"
  while read -r dll; do
    [[ -z "$dll" ]] && continue
    [[ -n "${allowed[$(echo "$dll" | tr '[:upper:]' '[:lower:]')]:-}" ]] ||
      problem "${file#"$work/"} needs $dll, which is neither in the zip nor part of Windows"
  done <<< "$imports"
done < <(find "$dir" -type f \( -iname '*.exe' -o -iname '*.dll' \) | sort)
((found >= 4)) || problem "only $found programs and DLLs in the zip"

# No path of the build machine in any file. The README and the licences are texts that mention
# system folders by design (how to install on Linux, Debian's /usr/share/common-licenses, which
# scripts/windows puts in licenses/ too): in those, only the checkout and the home folder count.
machine=("$root")
[[ -n "${HOME:-}" && "$HOME" != / ]] && machine+=("$HOME")
count() { { grep -a -o -F -- "$1" "$2" || true; } | wc -l; }
while read -r file; do
  patterns=("${machine[@]}")
  [[ "$file" == "$dir/README.txt" || "$file" == "$dir/licenses/"* ]] || patterns+=(/usr/ /tmp/)
  for pattern in "${patterns[@]}"; do
    hits=$(count "$pattern" "$file")
    ((hits == 0)) || problem "${file#"$work/"} names a path of the build machine ($pattern, $hits times)"
  done
done < <(find "$dir" -type f | sort)

# One time stamp on every entry, not the build machine's clock.
stamps=$(TZ=UTC unzip -Z -T "$zip" | awk 'NF >= 8 && $1 ~ /^[-d]/ {print $7}' | sort -u | wc -l)
((stamps == 1)) || problem "the entries carry $stamps different time stamps"

if ((problems)); then
  echo "zip.sh: $problems problems in $zip"
  exit 1
fi
echo "zip.sh: $zip holds what it should (${#expected[@]} files checked, $found programs and DLLs)"
