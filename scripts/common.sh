# Shared by scripts/play, scripts/test, scripts/fuzz and scripts/bench. Sourced, not run.
set -euo pipefail
QB_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
QB_JOBS="${QB_JOBS:-$(nproc)}"
# Every build treats a warning as an error (scripts/test insists on it). scripts/play builds the
# same way, so that the test command's build reuses every object the game's build compiled.
QB_WERROR="${QB_WERROR:-ON}"

# Installs whatever Debian package of scripts/debian-packages.txt is missing (asks for sudo
# when not root).
qb_ensure_packages() {
  local missing=()
  while read -r pkg; do
    [[ -z "$pkg" || "$pkg" == \#* ]] && continue
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done < "$QB_ROOT/scripts/debian-packages.txt"
  if ((${#missing[@]})); then
    echo "Installing Debian packages: ${missing[*]}"
    local sudo=""
    [[ $(id -u) -ne 0 ]] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
    # coturn and miniupnpd are here only for the network tests, which start their own inside
    # network namespaces: a STUN server or a UPnP daemon that the install just started on this
    # machine's own interfaces is stopped and left disabled.
    local service
    for service in coturn miniupnpd; do
      [[ " ${missing[*]} " == *" $service"* ]] || continue
      if command -v systemctl >/dev/null && systemctl list-unit-files "$service.service" >/dev/null 2>&1; then
        $sudo systemctl disable --now "$service" >/dev/null 2>&1 || true
      elif [[ -x /etc/init.d/$service ]]; then
        $sudo /etc/init.d/"$service" stop >/dev/null 2>&1 || true
      fi
    done
  fi
}

# qb_build <build folder> [cmake options...] [-- targets...]: configure (once) and build the
# targets, or everything.
qb_build() {
  local dir="$1"; shift
  local options=() targets=()
  while (($#)) && [[ "$1" != -- ]]; do options+=("$1"); shift; done
  if (($#)); then shift; targets=(--target "$@"); fi
  cmake -S "$QB_ROOT" -B "$dir" -G Ninja -DQB_WERROR="$QB_WERROR" "${options[@]}" >/dev/null
  cmake --build "$dir" -j "$QB_JOBS" "${targets[@]}"
}

# qb_host_assets <build folder or ""> <own build folder>: draws data/ and the icons with a build
# for this machine (the Windows and browser builds cannot run the generators): the build named,
# as it is configured (scripts/test passes the suite's), or else one of its own in the second
# folder. QB_HOST_BUILD then names the build used.
qb_host_assets() {
  if [[ -n "$1" ]]; then
    QB_HOST_BUILD="$1"
    echo "Drawing data/ and the icons with the build for this machine in $QB_HOST_BUILD"
    cmake --build "$QB_HOST_BUILD" -j "$QB_JOBS" --target qb_assets
  else
    QB_HOST_BUILD="$2"
    echo "Drawing data/ and the icons with a build for this machine ($QB_HOST_BUILD)"
    qb_build "$QB_HOST_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQB_TESTS=OFF -DQB_BENCH=OFF -- qb_assets
  fi
}

# Starts a private X server (Xvfb) for the tests and exports DISPLAY; stops it on exit.
qb_start_xvfb() {
  source "$QB_ROOT/tests/xvfb.inc"
  if xvfb_start; then
    QB_XVFB_PID=$XVFB_PID
    trap 'kill $QB_XVFB_PID 2>/dev/null || true' EXIT
    return 0
  fi
  echo "Could not start Xvfb" >&2
  return 1
}
