# Shared by scripts/play, scripts/test, scripts/fuzz and scripts/bench. Sourced, not run.
set -euo pipefail
QB_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
QB_JOBS="${QB_JOBS:-$(nproc)}"
# Every build treats a warning as an error (scripts/test insists on it). scripts/play builds the
# same way, so that the test command's build reuses every object the game's build compiled.
QB_WERROR="${QB_WERROR:-ON}"

# qb_packages <part>...: the packages of those parts of scripts/debian-packages.txt ([play],
# [test], [windows], [web]), one a line, each once.
qb_packages() {
  awk -v want=" $* " '
    /^[[:space:]]*(#|$)/ { next }
    /^\[[a-z]+\]$/ { part = substr($0, 2, length($0) - 2); next }
    index(want, " " part " ") && !seen[$1]++ { print $1 }
  ' "$QB_ROOT/scripts/debian-packages.txt"
}

# qb_missing_packages <part>...: those of the parts' packages that are not installed.
qb_missing_packages() {
  local wanted
  mapfile -t wanted < <(qb_packages "$@")
  ((${#wanted[@]})) || return 0
  # One query for them all; a package dpkg has never seen is not listed at all.
  comm -23 <(printf '%s\n' "${wanted[@]}" | sort) \
    <(dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' "${wanted[@]}" 2>/dev/null | awk '$1 == "ii" { print $2 }' | sort -u)
}

# qb_ensure_packages <part>...: installs whatever package of those parts is missing (asks for
# sudo when not root), first saying how many packages apt sets up and how much it downloads.
# [play] comes without the packages it only recommends (among them a D-Bus daemon): building
# and playing needs none of them, and a player gets no service. The other parts come with
# theirs, as the test machines have always had them.
qb_ensure_packages() {
  local play=() rest=() part sudo="" updated=""
  [[ $(id -u) -ne 0 ]] && sudo="sudo"
  for part in "$@"; do
    if [[ "$part" == play ]]; then
      mapfile -t -O "${#play[@]}" play < <(qb_missing_packages play)
    else
      mapfile -t -O "${#rest[@]}" rest < <(qb_missing_packages "$part")
    fi
  done
  # A package named in two parts is installed once, with the first.
  mapfile -t rest < <(printf '%s\n' "${rest[@]}" | awk 'NF && !seen[$0]++' | grep -vxF -f <(printf '%s\n' "${play[@]}" '') || true)
  ((${#play[@]} + ${#rest[@]})) || return 0
  $sudo apt-get update -qq
  if ((${#play[@]})); then
    echo "Installing Debian packages to build and play: ${play[*]}"
    qb_apt_install "$sudo" --no-install-recommends "${play[@]}"
  fi
  if ((${#rest[@]})); then
    echo "Installing Debian packages for $(printf '%s\n' "$@" | grep -vx play | paste -sd ' '): ${rest[*]}"
    qb_apt_install "$sudo" "${rest[@]}"
    # coturn and miniupnpd are here only for the network tests, which start their own inside
    # network namespaces: a STUN server or a UPnP daemon that the install just started on this
    # machine's own interfaces is stopped and left disabled.
    local service
    for service in coturn miniupnpd; do
      [[ " ${rest[*]} " == *" $service"* ]] || continue
      if command -v systemctl >/dev/null && systemctl list-unit-files "$service.service" >/dev/null 2>&1; then
        $sudo systemctl disable --now "$service" >/dev/null 2>&1 || true
      elif [[ -x /etc/init.d/$service ]]; then
        $sudo /etc/init.d/"$service" stop >/dev/null 2>&1 || true
      fi
    done
  fi
}

# qb_apt_install <sudo or ""> <apt-get options and packages...>: apt's own figures (packages set
# up, megabytes to download) first, then the install.
qb_apt_install() {
  local sudo="$1"; shift
  # --assume-no stops after the figures (with status 1).
  $sudo apt-get install --assume-no "$@" 2>/dev/null | grep -E '^(Need to get|[0-9]+ upgraded, )' || true
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "$@"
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
