# shellcheck shell=bash
# The browser build's libraries (SDL2, libogg, libvorbis), built once per machine from Debian's
# source packages with Debian's Emscripten. Sourced by scripts/web after common.sh, not run.
#
# qb_web_deps sets QB_WEB_PREFIX to a folder holding include/, lib/ (static wasm libraries) and
# licenses/. Each library is built into a folder of its own, named by a key of Emscripten's
# version, its source package's version and QB_WEB_RECIPE, so a change of any of them builds
# that library anew (SDL2 alone takes about 20 minutes); QB_WEB_PREFIX joins them. The sources
# come through the same private apt configuration as the Windows libraries' (and share their
# downloads).
source "$QB_ROOT/scripts/windows-deps.sh"

# Raise whenever the way a library is built below changes.
QB_WEB_RECIPE=1
QB_WEB_CACHE="${XDG_CACHE_HOME:-$HOME/.cache}/quonbrel-vesk/web-deps"
# ENet, miniupnpc and libnatpmp only link the network code; the browser shows no network play.
QB_WEB_SOURCES=(libogg libvorbis libsdl2 enet miniupnpc libnatpmp)

# Emscripten's tools run on Node; Debian's emcc finds its JavaScript modules there even when
# the machine's node is not Debian's. Debian's HTML minifier crashes, so pages stay unminified.
qb_web_env() {
  export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
  export EM_COMPILER_WRAPPER="${EM_COMPILER_WRAPPER:-$(command -v ccache || true)}"
}

# Compiles the listed C files of a source tree with emcc into lib<name>.a.
qb_web_static_lib() {
  local name="$1" src="$2"; shift 2
  local objdir="$QB_WEB_WORK/$name" objs=() file obj
  mkdir -p "$objdir"
  for file in "$@"; do
    obj="$objdir/$(basename "${file%.*}").o"
    emcc $QB_WEB_CFLAGS ${QB_WEB_EXTRA_FLAGS:-} -c "$src/$file" -o "$obj"
    objs+=("$obj")
  done
  mkdir -p "$QB_WEB_STAGE/lib"
  emar rcs "$QB_WEB_STAGE/lib/lib$name.a" "${objs[@]}"
}

qb_web_build_libogg() {
  local src="$1"
  # The configure step's header, for a platform with stdint.h.
  mkdir -p "$QB_WEB_STAGE/include/ogg"
  sed -e 's/@INCLUDE_INTTYPES_H@/1/;s/@INCLUDE_STDINT_H@/1/;s/@INCLUDE_SYS_TYPES_H@/1/' \
    -e 's/@SIZE16@/int16_t/;s/@USIZE16@/uint16_t/;s/@SIZE32@/int32_t/;s/@USIZE32@/uint32_t/' \
    -e 's/@SIZE64@/int64_t/;s/@USIZE64@/uint64_t/' \
    "$src/include/ogg/config_types.h.in" > "$QB_WEB_STAGE/include/ogg/config_types.h"
  cp "$src/include/ogg/ogg.h" "$src/include/ogg/os_types.h" "$QB_WEB_STAGE/include/ogg/"
  QB_WEB_EXTRA_FLAGS="-I$QB_WEB_STAGE/include" qb_web_static_lib ogg "$src" src/bitwise.c src/framing.c
}

qb_web_build_libvorbis() {
  local src="$1"
  mkdir -p "$QB_WEB_STAGE/include/vorbis"
  cp "$src"/include/vorbis/*.h "$QB_WEB_STAGE/include/vorbis/"
  QB_WEB_EXTRA_FLAGS="-I$QB_WEB_STAGE/include -I$src/lib -w" qb_web_static_lib vorbis "$src" \
    lib/mdct.c lib/smallft.c lib/block.c lib/envelope.c lib/window.c lib/lsp.c lib/lpc.c \
    lib/analysis.c lib/synthesis.c lib/psy.c lib/info.c lib/floor1.c lib/floor0.c lib/res0.c \
    lib/mapping0.c lib/registry.c lib/codebook.c lib/sharedbook.c lib/lookup.c lib/bitrate.c
  QB_WEB_EXTRA_FLAGS="-I$QB_WEB_STAGE/include -I$src/lib -w" qb_web_static_lib vorbisfile "$src" \
    lib/vorbisfile.c
}

qb_web_build_libsdl2() {
  local src="$1" files=() dir
  # SDL's own Emscripten back ends (the canvas, keyboard and mouse, the browser's gamepads, Web
  # Audio), compiled straight from the source with SDL's ready-made configuration for
  # Emscripten: its CMake build spends over half an hour on checks under emcc.
  for dir in atomic audio audio/disk audio/dummy audio/emscripten cpuinfo dynapi events file \
             filesystem/emscripten haptic haptic/dummy hidapi joystick joystick/emscripten \
             joystick/virtual loadso/dlopen locale locale/emscripten misc misc/emscripten power \
             power/emscripten render render/opengles2 render/software sensor sensor/dummy stdlib \
             thread thread/generic timer timer/unix video video/emscripten video/yuv2rgb; do
    files+=($(cd "$src/src" && ls "$dir"/*.c))
  done
  files+=($(cd "$src/src" && ls *.c))
  local objdir="$QB_WEB_WORK/libsdl2"
  mkdir -p "$objdir"
  printf '%s\n' "${files[@]}" | xargs -P "$QB_JOBS" -I{} sh -c \
    'emcc $0 -w -I"$1/include" -I"$1/src" -c "$1/src/{}" -o "$2/$(echo {} | sed "s#^[.]/##;s#/#_#g").o"' \
    "$QB_WEB_CFLAGS" "$src" "$objdir"
  mkdir -p "$QB_WEB_STAGE/lib" "$QB_WEB_STAGE/include/SDL2"
  emar rcs "$QB_WEB_STAGE/lib/libSDL2.a" "$objdir"/*.o
  cp "$src"/include/*.h "$QB_WEB_STAGE/include/SDL2/"
}

qb_web_build_enet() {
  local src="$1"
  QB_WEB_EXTRA_FLAGS="-I$src/include -DHAS_SOCKLEN_T=1 -w" qb_web_static_lib enet "$src" \
    callbacks.c compress.c host.c list.c packet.c peer.c protocol.c unix.c
  mkdir -p "$QB_WEB_STAGE/include/enet"
  cp "$src"/include/enet/*.h "$QB_WEB_STAGE/include/enet/"
}

qb_web_build_miniupnpc() {
  local src="$1"
  emcmake cmake -S "$src" -B "$QB_WEB_WORK/miniupnpc" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$QB_WEB_STAGE" -DCMAKE_C_FLAGS="$QB_WEB_CFLAGS -w" \
    -DUPNPC_BUILD_STATIC=ON -DUPNPC_BUILD_SHARED=OFF -DUPNPC_BUILD_TESTS=OFF -DUPNPC_BUILD_SAMPLE=OFF >/dev/null
  cmake --build "$QB_WEB_WORK/miniupnpc" -j "$QB_JOBS" >/dev/null
  cmake --install "$QB_WEB_WORK/miniupnpc" >/dev/null
}

qb_web_build_libnatpmp() {
  local src="$1" file
  QB_WEB_EXTRA_FLAGS="-I$src -DENABLE_STRNATPMPERR -w" qb_web_static_lib natpmp "$src" natpmp.c getgateway.c
  mkdir -p "$QB_WEB_STAGE/include"
  for file in natpmp.h natpmp_declspec.h declspec.h; do
    [[ -f "$src/$file" ]] && cp "$src/$file" "$QB_WEB_STAGE/include/"
  done
  return 0
}

qb_web_licenses() {
  local name="$1" tree="$2" file
  mkdir -p "$QB_WEB_STAGE/licenses"
  [[ -f "$tree/debian/copyright" ]] && cp "$tree/debian/copyright" "$QB_WEB_STAGE/licenses/$name.copyright.txt"
  for file in COPYING LICENSE.txt; do
    [[ -f "$tree/$file" ]] && cp "$tree/$file" "$QB_WEB_STAGE/licenses/$name.${file%.txt}.txt"
  done
  return 0
}

# qb_web_deps: makes sure the libraries are built and sets QB_WEB_PREFIX to them.
qb_web_deps() {
  local name versions=() key entry
  qb_web_env
  mkdir -p "$QB_WEB_CACHE" "$QB_WIN_CACHE"
  exec {QB_WEB_LOCK}>"$QB_WEB_CACHE/.lock"
  if ! flock -n "$QB_WEB_LOCK"; then
    echo "Waiting for another build of the browser's libraries to finish"
    flock "$QB_WEB_LOCK"
  fi
  # The source downloads are shared with the Windows build, and so is its lock.
  exec {QB_WIN_LOCK}>"$QB_WIN_CACHE/.lock"
  flock "$QB_WIN_LOCK"
  qb_win_apt_setup
  for name in "${QB_WEB_SOURCES[@]}"; do
    entry=$(qb_win_choose_source "$name") || {
      flock -u "$QB_WIN_LOCK"
      echo "scripts/web: the source of $name could not be downloaded from the machine's Debian sources" >&2
      return 1
    }
    versions+=("$entry")
  done
  flock -u "$QB_WIN_LOCK"
  exec {QB_WIN_LOCK}>&-
  local emcc_id started=$SECONDS libs=() dir
  emcc_id=$(emcc --version | sed -n 1p) # all of it read: emcc fails when its output is cut off
  for entry in "${versions[@]}"; do
    name="${entry%%=*}"
    key=$( { echo "recipe=$QB_WEB_RECIPE"; echo "$emcc_id"; echo "$entry"; } | sha256sum | cut -c1-16)
    dir="$QB_WEB_CACHE/$name-$key"
    libs+=("$dir")
    [[ -f "$dir/.complete" ]] && continue
    # Built under a temporary name and renamed when whole: an interrupted build is never taken
    # for a finished one.
    QB_WEB_STAGE="$dir.partial"
    QB_WEB_WORK="$QB_WEB_CACHE/work-$name-$key"
    rm -rf "$QB_WEB_STAGE" "$QB_WEB_WORK"
    mkdir -p "$QB_WEB_STAGE" "$QB_WEB_WORK"
    local tree
    tree="$(qb_win_source_dir "$name" "${entry#*=}")/tree"
    # The libraries of the libraries built before this one (libvorbis needs libogg's headers).
    local include_flags="" built
    for built in "${libs[@]}"; do include_flags+=" -I$built/include"; done
    QB_WEB_CFLAGS="-O2 -g0 -ffile-prefix-map=$tree=$name -ffile-prefix-map=$QB_WEB_WORK=build$include_flags"
    echo "  building $entry for the browser"
    CCACHE_BASEDIR='' "qb_web_build_$name" "$tree"
    qb_web_licenses "$name" "$tree"
    echo "$entry" > "$QB_WEB_STAGE/version.txt"
    touch "$QB_WEB_STAGE/.complete"
    mv "$QB_WEB_STAGE" "$dir"
    rm -rf "$QB_WEB_WORK"
  done
  # One prefix of them all, made of hard links.
  key=$(printf '%s\n' "${libs[@]}" | sha256sum | cut -c1-16)
  QB_WEB_PREFIX="$QB_WEB_CACHE/all-$key"
  if [[ ! -f "$QB_WEB_PREFIX/.complete" ]]; then
    rm -rf "$QB_WEB_PREFIX" "$QB_WEB_PREFIX.partial"
    mkdir -p "$QB_WEB_PREFIX.partial"
    for dir in "${libs[@]}"; do
      local sub
      for sub in include lib licenses; do
        [[ -d "$dir/$sub" ]] || continue
        mkdir -p "$QB_WEB_PREFIX.partial/$sub"
        cp -rlf "$dir/$sub"/. "$QB_WEB_PREFIX.partial/$sub"/
      done
    done
    printf '%s\n' "${versions[@]}" > "$QB_WEB_PREFIX.partial/versions.txt"
    touch "$QB_WEB_PREFIX.partial/.complete"
    mv "$QB_WEB_PREFIX.partial" "$QB_WEB_PREFIX"
    echo "Browser libraries: $QB_WEB_PREFIX (built in $((SECONDS - started)) s)"
  else
    echo "Browser libraries: $QB_WEB_PREFIX (built before)"
  fi
  flock -u "$QB_WEB_LOCK"
  exec {QB_WEB_LOCK}>&-
}
