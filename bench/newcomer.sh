#!/usr/bin/env bash
# What a newcomer meets: a fresh Debian 12 (debootstrap's standard system, from this machine's
# own Debian sources) in a folder, in which a fresh clone of the checkout runs scripts/play
# (building the game without starting it), then installs what scripts/test adds. For each
# revision given (default HEAD), side by side at the end, with their goals:
#
#   - scripts/play: packages installed (and upgraded), megabytes downloaded (the .deb files apt
#     fetched: the sum apt's "Need to get" gives), services installed (init scripts or systemd
#     units that start a daemon), and seconds from the command to a built game (with the CPU
#     seconds it took and the load average: other work on the machine slows it);
#   - scripts/test's further packages: the same figures.
#
#   sudo bash bench/newcomer.sh [--keep] [REV...]
#
# Needs root (debootstrap, chroot). Downloads: about 1 GB a revision, and 130 MB once for the
# standard system, which is kept in ~/.cache/quonbrel-vesk/newcomer/ (NEWCOMER_FRESH_BASE=1
# makes it again). Takes about 10 minutes once, then 15 to 25 a revision on 2 cores. Not part
# of the test command. The root is made under NEWCOMER_DIR (default /var/tmp) and removed at
# the end (--keep leaves the last one). Nothing starts on the host: the root's services are
# kept from starting (policy-rc.d), and whatever still runs inside it at the end is killed.
#
# A revision whose scripts/play cannot stop at the built game runs its package install and
# build as its scripts/play does, without starting the game.
set -euo pipefail
trap 'echo "newcomer: failed at line $LINENO" >&2' ERR
HERE="$(cd "$(dirname "$0")/.." && pwd)"
keep=0
revs=()
for arg in "$@"; do
    case "$arg" in
        --keep) keep=1 ;;
        -*) echo "usage: bench/newcomer.sh [--keep] [REV...]" >&2; exit 2 ;;
        *) revs+=("$arg") ;;
    esac
done
((${#revs[@]})) || revs=(HEAD)
[[ $(id -u) -eq 0 ]] || { echo "newcomer: needs root (debootstrap, chroot)" >&2; exit 1; }

cache="${XDG_CACHE_HOME:-$HOME/.cache}/quonbrel-vesk/newcomer"
suite=bookworm
mkdir -p "$cache"
shas=()
for rev in "${revs[@]}"; do
    shas+=("$(git -C "$HERE" rev-parse --verify -q "$rev^{commit}")") || { echo "newcomer: no revision $rev" >&2; exit 2; }
done

# The machine's own Debian sources for the release: every one-line "deb" entry and deb822
# stanza that names a suite of it (other origins, such as a vendor's repository, stay out).
debian_sources() {
    local file
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [[ -f "$file" ]] || continue
        grep -E "^[[:space:]]*deb[[:space:]]+.*[[:space:]]$suite(-[a-z]+)?[[:space:]]" "$file" || true
    done
    for file in /etc/apt/sources.list.d/*.sources; do
        [[ -f "$file" ]] || continue
        awk -v suite="$suite" 'BEGIN { RS = ""; ORS = "\n\n" }
            { n = split($0, lines, "\n"); out = ""; keep = 0; deb = 0
              for (i = 1; i <= n; i++) {
                  if (lines[i] ~ /^#/) continue
                  if (lines[i] ~ /^[Ss]uites:/ && lines[i] ~ ("[[:space:]]" suite "(-[a-z]+)?([[:space:]]|$)")) keep = 1
                  if (lines[i] ~ /^[Tt]ypes:.*(^|[[:space:]])deb([[:space:]]|$)/) deb = 1
                  out = out lines[i] "\n"
              }
              if (keep && deb) print out }' "$file"
    done
}
mirror=$(debian_sources | sed -nE 's/^[[:space:]]*deb[[:space:]]+(\[[^]]*\][[:space:]]+)?([^[:space:]]+)[[:space:]]+'"$suite"'[[:space:]].*/\2/p; s/^URIs:[[:space:]]*([^[:space:]]+).*/\1/p' |
    grep -v security | head -n 1)
[[ -n "$mirror" ]] || { echo "newcomer: no Debian $suite mirror in /etc/apt/sources.list*" >&2; exit 1; }

if ! command -v debootstrap >/dev/null; then
    echo "newcomer: installing debootstrap"
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap
fi

# The standard system, made once: debootstrap's default set (required and important packages),
# and git, with which the newcomer cloned the game.
base="$cache/$suite-base.tar"
if [[ ! -f "$base" || -n "${NEWCOMER_FRESH_BASE:-}" ]]; then
    echo "newcomer: making a Debian $suite standard system from $mirror (once)"
    staging=$(mktemp -d "${NEWCOMER_DIR:-/var/tmp}/qb-newcomer-base.XXXXXX")
    if ! debootstrap --include=git,ca-certificates "$suite" "$staging" "$mirror" >"$cache/debootstrap.log" 2>&1; then
        tail -n 20 "$cache/debootstrap.log" >&2
        rm -rf "$staging"
        echo "newcomer: debootstrap failed (log: $cache/debootstrap.log)" >&2
        exit 1
    fi
    # Its downloads are not the newcomer's.
    rm -f "$staging"/var/cache/apt/archives/*.deb
    tar -C "$staging" -cf "$base.partial" .
    mv "$base.partial" "$base"
    rm -rf "$staging"
fi

root=""
cleanup() {
    [[ -n "$root" && -d "$root" ]] || return 0
    local pid mount
    # Whatever runs with its root inside this one (nothing should) ends with it.
    for pid in $(ls /proc | grep -E '^[0-9]+$'); do
        [[ "$(readlink "/proc/$pid/root" 2>/dev/null)" == "$root"* ]] && kill -9 "$pid" 2>/dev/null || true
    done
    for mount in dev/pts dev sys proc; do
        if mountpoint -q "$root/$mount"; then umount -l "$root/$mount"; fi
    done
    for mount in dev/pts dev sys proc; do
        if mountpoint -q "$root/$mount"; then
            echo "newcomer: $root/$mount is still mounted: the root is left in place" >&2
            root=""
            return 0
        fi
    done
    if ((keep)); then
        echo "newcomer: the root is kept in $root"
    else
        rm -rf --one-file-system "$root"
    fi
    root=""
}
trap cleanup EXIT

# in_root <command...>: runs a command in the root as its root user, in a login-like setting.
in_root() {
    chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb LANG=C.UTF-8 \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"
}

# What the root holds now: packages ("name version" a line) and service files.
packages_now() { in_root dpkg-query -W -f='${db:Status-Abbrev} ${binary:Package} ${Version}\n' | awk '$1 == "ii" { print $2, $3 }' | sort; }
service_files() {
    (cd "$root" && ls -d etc/init.d/* lib/systemd/system/*.service usr/lib/systemd/system/*.service 2>/dev/null || true) | sort -u
}
# The services among new service files: a unit that is not a one-shot, or an init script that
# starts a daemon; each with the package it comes from.
services_among() {
    local file owner
    while read -r file; do
        [[ -n "$file" ]] || continue
        case "$file" in
            etc/init.d/*) grep -qE '^[[:space:]]*DAEMON=|start-stop-daemon' "$root/$file" || continue ;;
            *.service) ! grep -qE '^Type=oneshot' "$root/$file" || continue ;;
        esac
        owner=$(in_root dpkg -S "/$file" 2>/dev/null | cut -d: -f1 | head -n 1 || true)
        echo "${file##*/} (${owner:-?})"
    done
}

# measure <label> <log> <command...>: runs the command in the root; sets the figures.
measure() {
    local label="$1" log="$2"; shift 2
    local before after services_before load
    before=$(packages_now)
    services_before=$(service_files)
    rm -f "$root"/var/cache/apt/archives/*.deb
    local history_before
    history_before=$(wc -l < "$root/var/log/apt/history.log" 2>/dev/null || echo 0)
    load=$(cut -d' ' -f1-3 /proc/loadavg)
    echo "newcomer: $label (log: $log)"
    local start=$SECONDS status=0 TIMEFORMAT='%U %S'
    { time in_root "$@" >"$log" 2>&1; } 2>"$log.cpu" || status=$?
    seconds=$((SECONDS - start))
    if ((status != 0)); then
        tail -n 30 "$log" >&2
        echo "newcomer: $label failed with status $status" >&2
        exit 1
    fi
    cpu=$(awk '{ printf "%d", $1 + $2 }' "$log.cpu")
    load="$load -> $(cut -d' ' -f1-3 /proc/loadavg)"
    after=$(packages_now)
    installed=$(comm -13 <(cut -d' ' -f1 <<<"$before") <(cut -d' ' -f1 <<<"$after") | grep -c . || true)
    upgraded=$(join <(echo "$before") <(echo "$after") 2>/dev/null | awk '$2 != $3' | grep -c . || true)
    megabytes=$(find "$root/var/cache/apt/archives" -maxdepth 1 -name '*.deb' -printf '%s\n' | awk '{ s += $1 } END { printf "%.0f", s / 1e6 }')
    apt_said=$(grep -hE '^(Need to get|[0-9]+ upgraded, )' "$log" | paste -sd ' ' || true)
    services=$(comm -13 <(echo "$services_before") <(service_files) | services_among | paste -sd ' ' || true)
    loadavg="$load"
    # The seconds apt-get install took (downloads and setting the packages up), from apt's log.
    apt_seconds=$(tail -n +"$((history_before + 1))" "$root/var/log/apt/history.log" 2>/dev/null |
        awk '/^Start-Date:/ { cmd = "date -d \"" $2 " " $3 "\" +%s"; cmd | getline start; close(cmd) }
             /^End-Date:/ { cmd = "date -d \"" $2 " " $3 "\" +%s"; cmd | getline end; close(cmd); s += end - start }
             END { print s + 0 }')
}

# Whether the game built in the root shows its title with what the root has: drawn through the
# root's own Mesa on an X server of this machine's (its abstract socket is reachable: the root
# shares the machine's network), sound on OpenAL's null device. Prints what was seen.
title_shown() {
    command -v Xvfb >/dev/null && command -v xwininfo >/dev/null && command -v import >/dev/null ||
        { echo "title not tried (no Xvfb, xwininfo or ImageMagick here)"; return 0; }
    (
        source "$HERE/tests/xvfb.inc"
        xvfb_start || { echo "title not tried (Xvfb did not start)"; exit 0; }
        trap 'kill "$XVFB_PID" 2>/dev/null' EXIT
        chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 DISPLAY="$DISPLAY" ALSOFT_DRIVERS=null \
            XDG_CONFIG_HOME=/tmp/newcomer-config PATH=/usr/bin:/bin \
            timeout -k 5 60 "$clone/build/qbgame" >"$log-title.log" 2>&1 &
        game=$!
        shot=$(mktemp --suffix=.png)
        for _ in $(seq 300); do
            if xwininfo -root -tree 2>/dev/null | grep -q '"Quonbrel Vesk": ("qbgame"' &&
                import -window root "$shot" 2>/dev/null &&
                [[ "$(convert "$shot" -crop 800x600+0+0 -format '%[fx:mean>0.02]' info:)" == 1 ]]; then
                echo "title shown"
                kill "$game" 2>/dev/null
                wait "$game" 2>/dev/null
                rm -f "$shot"
                exit 0
            fi
            kill -0 "$game" 2>/dev/null || break
            sleep 0.2
        done
        kill "$game" 2>/dev/null
        wait "$game" 2>/dev/null
        rm -f "$shot"
        echo "NO TITLE SHOWN (see $log-title.log)"
    )
}

results=()
for i in "${!shas[@]}"; do
    sha="${shas[$i]}"
    short=$(git -C "$HERE" log -1 --format='%h %s' "$sha" | cut -c1-60)
    root=$(mktemp -d "${NEWCOMER_DIR:-/var/tmp}/qb-newcomer.XXXXXX")
    echo "newcomer: $short, in $root"
    tar -C "$root" -xf "$base"
    cp /etc/resolv.conf "$root/etc/resolv.conf"
    : > "$root/etc/apt/sources.list"
    rm -f "$root"/etc/apt/sources.list.d/*
    debian_sources > "$root/etc/apt/sources.list.d/debian.sources.tmp"
    # One-line entries and deb822 stanzas each in a file of their kind.
    grep -E '^[[:space:]]*deb[[:space:]]' "$root/etc/apt/sources.list.d/debian.sources.tmp" > "$root/etc/apt/sources.list" || true
    grep -vE '^[[:space:]]*deb[[:space:]]' "$root/etc/apt/sources.list.d/debian.sources.tmp" > "$root/etc/apt/sources.list.d/debian.sources" || true
    rm "$root/etc/apt/sources.list.d/debian.sources.tmp"
    # No service a package installs may start: this root shares the machine's network.
    printf '#!/bin/sh\nexit 101\n' > "$root/usr/sbin/policy-rc.d"
    chmod 755 "$root/usr/sbin/policy-rc.d"
    mount -t proc proc "$root/proc"
    mount -t sysfs sysfs "$root/sys"
    mount --bind /dev "$root/dev"
    mount --bind /dev/pts "$root/dev/pts"

    clone=/root/quonbrel-vesk
    git clone -q --no-hardlinks "$HERE" "$root$clone"
    git -C "$root$clone" checkout -q --detach "$sha"
    log="$cache/$(git -C "$HERE" rev-parse --short "$sha")"
    if grep -q -- '--build-only' "$root$clone/scripts/play"; then
        measure "scripts/play --build-only" "$log-play.log" bash -c "cd $clone && scripts/play --build-only"
    else
        measure "scripts/play, without starting the game" "$log-play.log" bash -c \
            "cd $clone && source scripts/common.sh && qb_ensure_packages && qb_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo -- qbgame Konfig"
    fi
    [[ -x "$root$clone/build/qbgame" && -x "$root$clone/build/Konfig" ]] || { echo "newcomer: no qbgame or Konfig built" >&2; exit 1; }
    version=$(in_root "$clone/build/qbgame" --version 2>&1 | head -n 1)
    shown=$(title_shown)
    play=$(printf '%d packages installed (%d upgraded), %d MB downloaded; a built game after %d s (apt-get install %d s; CPU %d s; load %s); services: %s; %s; %s' \
        "$installed" "$upgraded" "$megabytes" "$seconds" "$apt_seconds" "$cpu" "$loadavg" "${services:-none}" "$version" "$shown")
    play_apt="$apt_said"
    # What scripts/test installs before it builds anything.
    if grep -q 'qb_packages()' "$root$clone/scripts/common.sh"; then
        measure "scripts/test's further packages" "$log-test.log" bash -c \
            "cd $clone && source scripts/common.sh && qb_ensure_packages play test windows web"
    else
        measure "scripts/test's further packages" "$log-test.log" bash -c "cd $clone && source scripts/common.sh && qb_ensure_packages"
    fi
    test=$(printf '%d packages installed (%d upgraded), %d MB downloaded; installed after %d s (apt-get install %d s; load %s); services: %s' \
        "$installed" "$upgraded" "$megabytes" "$seconds" "$apt_seconds" "$loadavg" "${services:-none}")
    results+=("$short" "$play" "${play_apt:-(not printed by this revision)}" "$test")
    ((i == ${#shas[@]} - 1)) || { keep_last=$keep; keep=0; cleanup; keep=$keep_last; }
done

echo
echo "Goals for scripts/play on a fresh Debian 12: at most 220 MB downloaded, no service, a built game"
echo "within 3 minutes on 2 cores (seconds here are the machine's, shared with whatever else runs)."
for ((i = 0; i < ${#results[@]}; i += 4)); do
    echo
    echo "${results[i]}"
    echo "  scripts/play:         ${results[i + 1]}"
    echo "    apt said:           ${results[i + 2]}"
    echo "  scripts/test adds:    ${results[i + 3]}"
done
