# shellcheck shell=bash
# The Windows build's libraries, built once per machine from Debian's source packages with the
# MinGW-w64 cross compilers. Sourced by scripts/windows after common.sh, not run.
#
# qb_windows_deps sets QB_WIN_PREFIX to a folder holding bin/ (SDL2.dll, OpenAL32.dll), lib/
# (import and static libraries), include/ and licenses/ (each library's copyright file). The
# folder is named by a key of the compiler's version, every source package's version and
# QB_WIN_RECIPE, so a change of any of them builds the libraries anew.

# Raise whenever the way a library is built below changes.
QB_WIN_RECIPE=1
QB_WIN_TRIPLET=x86_64-w64-mingw32
QB_WIN_CACHE="${XDG_CACHE_HOME:-$HOME/.cache}/quonbrel-vesk/windows-deps"
# The source packages, in build order. Dear ImGui is built with the stb headers of its own
# source (imstb_*.h), which Debian's package keeps; its library uses the system's libstb instead.
QB_WIN_SOURCES=(libogg libvorbis enet libsdl2 imgui openal-soft miniupnpc libnatpmp)
# The Debian release the sources come from, and the next one, whose upstream tarball stands in
# when the mirror no longer serves a package's own files.
QB_WIN_SUITE=bookworm
QB_WIN_NEXT_SUITE=trixie

# apt-get and apt-cache through a private configuration under the cache: the machine's own
# Debian sources with deb-src entries, and lists and downloads of their own. The system's
# configuration is never changed; signatures and hashes are checked as usual.
qb_win_apt_setup() {
  local apt="$QB_WIN_CACHE/apt" file
  rm -rf "$apt/sources.list.d" "$apt/sources.list"
  mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/cache/archives/partial"
  : > "$apt/sources.list"
  # One-line form: each deb (or deb-src) line once as deb-src, its options kept.
  one_line() { sed -nE 's/^[[:space:]]*deb(-src)?[[:space:]]+/deb-src /p' "$1" | awk '!seen[$0]++'; }
  if [[ -f /etc/apt/sources.list ]]; then
    one_line /etc/apt/sources.list > "$apt/sources.list"
  fi
  for file in /etc/apt/sources.list.d/*; do
    [[ -f "$file" ]] || continue
    case "$file" in
      *.list) one_line "$file" > "$apt/sources.list.d/${file##*/}" ;;
      # deb822: each stanza's "Types: deb" becomes deb-src (a stanza of deb-src already stays).
      *.sources) sed -E 's/^([Tt]ypes:.*[[:space:]])deb([[:space:]]|$)/\1deb-src\2/' "$file" > "$apt/sources.list.d/${file##*/}" ;;
    esac
  done
  # The next release's sources, for a package whose own files the mirror no longer serves.
  local next="$QB_WIN_CACHE/apt-next"
  rm -rf "$next/sources.list.d" "$next/sources.list"
  mkdir -p "$next/sources.list.d" "$next/lists/partial" "$next/cache/archives/partial"
  sed -nE "s/^(deb-src[[:space:]]+.*[[:space:]])$QB_WIN_SUITE([[:space:]].*)$/\1$QB_WIN_NEXT_SUITE\2/p" \
    "$apt/sources.list" > "$next/sources.list"
  for file in "$apt"/sources.list.d/*; do
    [[ -f "$file" ]] || continue
    case "$file" in
      *.list) sed -nE "s/^(deb-src[[:space:]]+.*[[:space:]])$QB_WIN_SUITE([[:space:]].*)$/\1$QB_WIN_NEXT_SUITE\2/p" "$file" ;;
      # deb822: only stanzas that name the release itself, with that one suite.
      *.sources) awk -v from="$QB_WIN_SUITE" -v to="$QB_WIN_NEXT_SUITE" '
          BEGIN { RS = ""; ORS = "\n\n" }
          { n = split($0, lines, "\n"); keep = 0; out = ""
            for (i = 1; i <= n; i++) {
              line = lines[i]
              if (line ~ /^[Ss]uites:/) {
                m = split(line, words, /[[:space:]]+/)
                for (j = 2; j <= m; j++) if (words[j] == from) keep = 1
                line = "Suites: " to
              }
              out = out line "\n"
            }
            if (keep) print out }' "$file" ;;
    esac > "$next/sources.list.d/${file##*/}"
  done
  QB_WIN_NEXT_APT_OPTIONS=(
    -o "Dir::Etc::sourcelist=$next/sources.list"
    -o "Dir::Etc::sourceparts=$next/sources.list.d"
    -o "Dir::State::lists=$next/lists"
    -o "Dir::Cache=$next/cache"
    -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache="
    -o "APT::Sandbox::User=$(id -un)"
  )
  if ! grep -rqsE '^[[:space:]]*(deb-src[[:space:]]|[Tt]ypes:.*deb-src)' "$apt/sources.list" "$apt/sources.list.d"; then
    echo "scripts/windows: no Debian package source found in /etc/apt/sources.list or /etc/apt/sources.list.d" >&2
    return 1
  fi
  QB_WIN_APT_OPTIONS=(
    -o "Dir::Etc::sourcelist=$apt/sources.list"
    -o "Dir::Etc::sourceparts=$apt/sources.list.d"
    -o "Dir::State::lists=$apt/lists"
    -o "Dir::Cache=$apt/cache"
    -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache="
  )
  # apt drops to its own user for downloads where it can; files under a user's home are the
  # user's, so the downloads run as the user who runs this script.
  QB_WIN_APT_OPTIONS+=(-o "APT::Sandbox::User=$(id -un)")
  echo "Reading the source package lists"
  if ! apt-get "${QB_WIN_APT_OPTIONS[@]}" -qq update; then
    if compgen -G "$apt/lists/*Sources*" >/dev/null; then
      echo "scripts/windows: could not refresh the source package lists; using the ones from an earlier run" >&2
    else
      echo "scripts/windows: could not read the source package lists (apt-get update failed)" >&2
      return 1
    fi
  fi
  apt-get "${QB_WIN_NEXT_APT_OPTIONS[@]}" -qq update 2>/dev/null ||
    echo "scripts/windows: could not read the $QB_WIN_NEXT_SUITE source package lists (only needed when a $QB_WIN_SUITE source cannot be fetched)" >&2
}

# Prints the newest version of a source package the private lists know (the next release's
# lists with "next" as the second argument).
qb_win_source_version() {
  local name="$1" best="" version
  local -n options=QB_WIN_APT_OPTIONS
  [[ "${2:-}" == next ]] && local -n options=QB_WIN_NEXT_APT_OPTIONS
  while read -r version; do
    if [[ -z "$best" ]] || dpkg --compare-versions "$version" gt "$best"; then best="$version"; fi
  done < <(apt-cache "${options[@]}" showsrc --only-source "$name" 2>/dev/null \
             | sed -n 's/^Version: //p')
  if [[ -z "$best" ]]; then
    echo "scripts/windows: no source package '$name' in the machine's Debian sources" >&2
    return 1
  fi
  echo "$best"
}

# The folder of one source package's files: $QB_WIN_CACHE/src/<name>_<version>.
qb_win_source_dir() { echo "$QB_WIN_CACHE/src/${1}_${2//:/%}"; }

# Downloads and unpacks one source package (once) into <its folder>/tree.
qb_win_fetch() {
  local name="$1" version="$2" dir
  dir=$(qb_win_source_dir "$1" "$2")
  [[ -f "$dir/.done" ]] && return 0
  echo "Fetching the source package $name $version"
  rm -rf "$dir"
  mkdir -p "$dir/download"
  (cd "$dir/download" && apt-get "${QB_WIN_APT_OPTIONS[@]}" -qq source --only-source "$name=$version" >/dev/null) || {
    echo "scripts/windows: apt-get source $name=$version failed" >&2
    return 1
  }
  local tree
  tree=$(find "$dir/download" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  [[ -n "$tree" ]] || { echo "scripts/windows: apt-get source $name left no source tree" >&2; return 1; }
  mv "$tree" "$dir/tree"
  rm -rf "$dir/download"
  touch "$dir/.done"
}

# Downloads one source package's upstream tarball alone (once) from the next release's sources
# and unpacks it into <its folder>/tree. The tarball's SHA-256 comes from the signed source
# index that apt read, and apt's own download helper checks it. For a package whose files in
# the machine's release the mirror does not serve: the Windows build needs only the upstream
# source, not Debian's changes for Debian.
qb_win_fetch_upstream() {
  local name="$1" version="$2" dir line uri file hash
  dir=$(qb_win_source_dir "$1" "$2")
  [[ -f "$dir/.done" ]] && return 0
  echo "Fetching the upstream source of $name $version (from $QB_WIN_NEXT_SUITE's source package)"
  rm -rf "$dir"
  mkdir -p "$dir/download"
  line=$(cd "$dir/download" && apt-get "${QB_WIN_NEXT_APT_OPTIONS[@]}" -qq source --print-uris --only-source \
           "$name=$version" 2>/dev/null | grep -E "^'[^']*\.orig\.tar\.[a-z0-9]+' " | head -n 1)
  read -r uri file _ hash <<<"$line"
  uri="${uri//\'/}"
  if [[ -z "$uri" || "$hash" != SHA256:* ]]; then
    echo "scripts/windows: no upstream tarball with a SHA-256 listed for $name $version" >&2
    return 1
  fi
  /usr/lib/apt/apt-helper -qq download-file "$uri" "$dir/download/$file" "$hash" >/dev/null || {
    echo "scripts/windows: downloading $file failed or it did not match its SHA-256" >&2
    return 1
  }
  mkdir -p "$dir/tree"
  tar -xf "$dir/download/$file" -C "$dir/tree" --strip-components=1 || {
    echo "scripts/windows: $file does not unpack" >&2
    return 1
  }
  rm -rf "$dir/download"
  touch "$dir/.done"
}

# Prints name=version of the source to build: the machine's release's own when it is fetched
# (or can be), else the next release's upstream tarball.
qb_win_choose_source() {
  local name="$1" version next
  version=$(qb_win_source_version "$name") || return 1
  next=$(qb_win_source_version "$name" next 2>/dev/null || true)
  if [[ -f "$(qb_win_source_dir "$name" "$version")/.done" ]]; then
    echo "$name=$version"
  elif [[ -n "$next" && -f "$(qb_win_source_dir "$name" "$next")/.done" ]]; then
    echo "$name=$next"
  elif qb_win_fetch "$name" "$version" >&2; then
    echo "$name=$version"
  elif [[ -n "$next" ]] && qb_win_fetch_upstream "$name" "$next" >&2; then
    echo "scripts/windows: $name $version could not be fetched; building $QB_WIN_NEXT_SUITE's $next instead" >&2
    echo "$name=$next"
  else
    return 1
  fi
}

# The compilers, their run-time and the binutils: a change of any builds the libraries anew.
qb_win_toolchain_id() {
  "$QB_WIN_TRIPLET-gcc-posix" --version | head -n 1
  "$QB_WIN_TRIPLET-g++-posix" -dumpfullversion
  dpkg-query -W -f='${Package}=${Version}\n' mingw-w64-x86-64-dev binutils-mingw-w64-x86-64 \
    gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix 2>/dev/null || true
}

# qb_win_cmake_lib <source> <build> [cmake options...]: configures, builds with -j$QB_JOBS and
# installs a CMake project into $QB_WIN_STAGE.
qb_win_cmake_lib() {
  local src="$1" build="$2"; shift 2
  cmake -S "$src" -B "$build" -G Ninja -Wno-dev \
    -DCMAKE_TOOLCHAIN_FILE="$QB_ROOT/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$QB_WIN_STAGE" \
    -DCMAKE_PREFIX_PATH="$QB_WIN_STAGE" -DQB_WINDOWS_PREFIX="$QB_WIN_STAGE" \
    -DCMAKE_C_FLAGS="$QB_WIN_CFLAGS" -DCMAKE_CXX_FLAGS="$QB_WIN_CFLAGS" \
    -DCMAKE_C_FLAGS_RELEASE=-DNDEBUG -DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG \
    -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
    "$@" >"$build.log" 2>&1 &&
  cmake --build "$build" -j "$QB_JOBS" >>"$build.log" 2>&1 &&
  cmake --install "$build" >>"$build.log" 2>&1 && return 0
  tail -n 40 "$build.log" >&2
  echo "scripts/windows: building ${src##*/src/} failed (log: $build.log)" >&2
  return 1
}

# qb_win_static_lib <name> <source folder> <files...>: compiles C or C++ files into
# $QB_WIN_STAGE/lib/lib<name>.a (for projects whose own build is not cross-friendly).
qb_win_static_lib() {
  local name="$1" src="$2"; shift 2
  local objdir="$QB_WIN_WORK/$name" objs=() file compiler obj
  mkdir -p "$objdir" "$QB_WIN_STAGE/lib"
  for file in "$@"; do
    case "$file" in
      *.cpp) compiler="$QB_WIN_TRIPLET-g++-posix" ;;
      *) compiler="$QB_WIN_TRIPLET-gcc-posix" ;;
    esac
    obj="$objdir/$(echo "${file%.*}" | tr / _).o"
    # shellcheck disable=SC2086 # the flags are lists of words
    ccache "$compiler" $QB_WIN_CFLAGS ${QB_WIN_EXTRA_FLAGS:-} -c "$src/$file" -o "$obj" || {
      echo "scripts/windows: compiling $name's $file failed" >&2
      return 1
    }
    objs+=("$obj")
  done
  rm -f "$QB_WIN_STAGE/lib/lib$name.a"
  "$QB_WIN_TRIPLET-ar" rcs "$QB_WIN_STAGE/lib/lib$name.a" "${objs[@]}"
}

# Copies a source package's copyright file and the licence texts of its upstream source into
# licenses/, where the zip takes them from.
qb_win_licenses() {
  local name="$1" tree="$2" file
  mkdir -p "$QB_WIN_STAGE/licenses"
  # An upstream tarball alone has no debian/ folder: its own licence files then say it all.
  [[ -f "$tree/debian/copyright" ]] && cp "$tree/debian/copyright" "$QB_WIN_STAGE/licenses/$name.copyright.txt"
  for file in COPYING LICENSE LICENSE.txt; do
    [[ -f "$tree/$file" ]] && cp "$tree/$file" "$QB_WIN_STAGE/licenses/$name.${file%.txt}.txt"
  done
  return 0
}

qb_win_build_libogg() {
  qb_win_cmake_lib "$1" "$QB_WIN_WORK/libogg" -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF \
    -DINSTALL_DOCS=OFF -DINSTALL_PKG_CONFIG_MODULE=OFF
}

qb_win_build_libvorbis() {
  qb_win_cmake_lib "$1" "$QB_WIN_WORK/libvorbis" -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF \
    -DINSTALL_PKG_CONFIG_MODULE=OFF -DOGG_ROOT="$QB_WIN_STAGE"
}

qb_win_build_enet() {
  local src="$1"
  QB_WIN_EXTRA_FLAGS="-I$src/include" qb_win_static_lib enet "$src" \
    callbacks.c compress.c host.c list.c packet.c peer.c protocol.c win32.c
  mkdir -p "$QB_WIN_STAGE/include/enet"
  cp "$src"/include/enet/*.h "$QB_WIN_STAGE/include/enet/"
}

qb_win_build_miniupnpc() {
  # Static, as the game asks routers for its port through it and nothing else does.
  qb_win_cmake_lib "$1" "$QB_WIN_WORK/miniupnpc" -DUPNPC_BUILD_STATIC=ON -DUPNPC_BUILD_SHARED=OFF \
    -DUPNPC_BUILD_TESTS=OFF -DUPNPC_BUILD_SAMPLE=OFF
}

qb_win_build_libnatpmp() {
  local src="$1" file
  QB_WIN_EXTRA_FLAGS="-I$src -DNATPMP_STATICLIB -DENABLE_STRNATPMPERR" qb_win_static_lib natpmp "$src" \
    natpmp.c getgateway.c wingettimeofday.c
  mkdir -p "$QB_WIN_STAGE/include"
  for file in natpmp.h natpmp_declspec.h declspec.h wingettimeofday.h; do
    [[ -f "$src/$file" ]] && cp "$src/$file" "$QB_WIN_STAGE/include/"
  done
  return 0
}

qb_win_build_libsdl2() {
  # Only what a game on Windows uses: no test library, no SDL2main (our main() is a plain one).
  qb_win_cmake_lib "$1" "$QB_WIN_WORK/libsdl2" -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF \
    -DSDL_TESTS=OFF -DSDL2_DISABLE_SDL2MAIN=ON -DSDL2_DISABLE_UNINSTALL=ON
}

qb_win_build_imgui() {
  local src="$1"
  # The SDL2 and OpenGL 2 back ends Konfig draws with, beside the core.
  QB_WIN_EXTRA_FLAGS="-I$src -I$QB_WIN_STAGE/include/SDL2 -DSDL_MAIN_HANDLED" qb_win_static_lib imgui "$src" \
    imgui.cpp imgui_draw.cpp imgui_tables.cpp imgui_widgets.cpp imgui_demo.cpp \
    backends/imgui_impl_sdl.cpp backends/imgui_impl_opengl2.cpp
  mkdir -p "$QB_WIN_STAGE/include/imgui/backends"
  cp "$src"/*.h "$QB_WIN_STAGE/include/imgui/"
  cp "$src"/backends/imgui_impl_sdl.h "$src"/backends/imgui_impl_opengl2.h "$QB_WIN_STAGE/include/imgui/backends/"
}

qb_win_build_openal-soft() {
  # A DLL (the library is under the LGPL), with the audio back ends Windows has and nothing else.
  qb_win_cmake_lib "$1" "$QB_WIN_WORK/openal-soft" -DLIBTYPE=SHARED \
    -DALSOFT_UTILS=OFF -DALSOFT_NO_CONFIG_UTIL=ON -DALSOFT_EXAMPLES=OFF -DALSOFT_TESTS=OFF \
    -DALSOFT_CONFIG=OFF -DALSOFT_HRTF_DEFS=OFF -DALSOFT_AMBDEC_PRESETS=OFF \
    -DALSOFT_REQUIRE_WINMM=ON -DALSOFT_REQUIRE_DSOUND=ON -DALSOFT_REQUIRE_WASAPI=ON \
    -DALSOFT_BACKEND_PORTAUDIO=OFF -DALSOFT_BACKEND_PULSEAUDIO=OFF -DALSOFT_BACKEND_JACK=OFF \
    -DALSOFT_BACKEND_SDL2=OFF -DALSOFT_BACKEND_WAVE=OFF -DALSOFT_BUILD_IMPORT_LIB=OFF
  # Windows programs look for OpenAL32.dll (the name the import library records); our build
  # links the import library by the name below.
  local implib
  implib=$(find "$QB_WIN_STAGE/lib" -iname '*openal32*.a' | head -n 1)
  if [[ ! -f "$QB_WIN_STAGE/bin/OpenAL32.dll" || -z "$implib" ]]; then
    echo "scripts/windows: OpenAL Soft's build left no bin/OpenAL32.dll or no import library" >&2
    return 1
  fi
  [[ "$implib" == "$QB_WIN_STAGE/lib/libOpenAL32.dll.a" ]] || mv "$implib" "$QB_WIN_STAGE/lib/libOpenAL32.dll.a"
}

# qb_windows_deps: makes sure the libraries are built and sets QB_WIN_PREFIX to them.
qb_windows_deps() {
  local name version versions=() key
  mkdir -p "$QB_WIN_CACHE"
  # One run at a time per machine (the private apt lists too); a second run waits, then finds
  # the libraries built.
  exec {QB_WIN_LOCK}>"$QB_WIN_CACHE/.lock"
  if ! flock -n "$QB_WIN_LOCK"; then
    echo "Waiting for another build of the Windows libraries to finish"
    flock "$QB_WIN_LOCK"
  fi
  qb_win_apt_setup
  local missing=() entry
  for name in "${QB_WIN_SOURCES[@]}"; do
    if entry=$(qb_win_choose_source "$name"); then
      versions+=("$entry")
    else
      missing+=("$name")
    fi
  done
  if ((${#missing[@]})); then
    echo "scripts/windows: the source of ${missing[*]} could not be downloaded from the machine's Debian sources; the Windows build needs every one of: ${QB_WIN_SOURCES[*]}" >&2
    return 1
  fi
  key=$( { echo "recipe=$QB_WIN_RECIPE"; qb_win_toolchain_id; printf '%s\n' "${versions[@]}"; } | sha256sum | cut -c1-16)
  QB_WIN_PREFIX="$QB_WIN_CACHE/$key"
  if [[ -f "$QB_WIN_PREFIX/.complete" ]]; then
    echo "Windows libraries: $QB_WIN_PREFIX (built before)"
  else
    local started=$SECONDS
    echo "Building the Windows libraries once for this machine into $QB_WIN_PREFIX"
    # Built under a temporary name and renamed when whole: an interrupted build is never
    # taken for a finished one.
    QB_WIN_STAGE="$QB_WIN_PREFIX.partial"
    QB_WIN_WORK="$QB_WIN_CACHE/work-$key"
    rm -rf "$QB_WIN_STAGE" "$QB_WIN_WORK"
    mkdir -p "$QB_WIN_STAGE" "$QB_WIN_WORK"
    for entry in "${versions[@]}"; do
      name="${entry%%=*}"
      local tree
      tree="$(qb_win_source_dir "$name" "${entry#*=}")/tree"
      # No path of this machine in the libraries: file names are made relative to the source
      # (ccache's own rewriting is off here, as it would hide the absolute paths from the map).
      QB_WIN_CFLAGS="-O2 -g0 -ffile-prefix-map=$tree=$name -ffile-prefix-map=$QB_WIN_WORK=build"
      echo "  building $entry"
      CCACHE_BASEDIR='' PKG_CONFIG_LIBDIR="$QB_WIN_STAGE/lib/pkgconfig" \
        "qb_win_build_$name" "$tree"
      qb_win_licenses "$name" "$tree"
    done
    printf '%s\n' "${versions[@]}" > "$QB_WIN_STAGE/versions.txt"
    touch "$QB_WIN_STAGE/.complete"
    mv "$QB_WIN_STAGE" "$QB_WIN_PREFIX"
    rm -rf "$QB_WIN_WORK"
    echo "Windows libraries built in $((SECONDS - started)) s"
  fi
  flock -u "$QB_WIN_LOCK"
  exec {QB_WIN_LOCK}>&-
}
