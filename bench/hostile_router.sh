#!/usr/bin/env bash
# The real qbgame hosting (--host --no-window, and one with a window) behind each router of
# tests/inet/hostile_router.sh, one at a time on a small internet of network namespaces, and
# for each: the time until the invite code shows, the time from the signal to the program's
# end (after the code shows, or while the router stalls the request), and the peak memory over
# a host that maps nothing (--no-port-mapping), each beside its goal. Needs root (namespaces),
# miniupnpd, coturn's turnserver and Xvfb; takes about three minutes.
# Usage: bench/hostile_router.sh <build folder>
set -uo pipefail
BUILD_DIR="$(cd "${1:?usage: hostile_router.sh <build folder>}" && pwd)"
GAME="$BUILD_DIR/qbgame"
FAKEIGD="$BUILD_DIR/qbfakeigd"
TESTS="$(dirname "$0")/../tests"
source "$TESTS/inet/inet.inc"
source "$TESTS/inet/hostile_router.inc"
source "$TESTS/xvfb.inc"
inet_skip_unless_able
trap inet_teardown EXIT
for f in "$GAME" "$FAKEIGD"; do [[ -x "$f" ]] || { echo "$f is missing"; exit 1; }; done
cd "$QB_INET_DIR"
export XDG_CONFIG_HOME="$QB_INET_DIR/config" ALSOFT_DRIVERS=null SDL_AUDIODRIVER=dummy
xvfb_start || { echo "Xvfb did not start"; exit 1; }
QB_INET_PIDS+=("$XVFB_PID")
inet_backbone

# <n> <router> <name> <signal> <when> [options...]
rows=(
  "2 none quiet TERM invite --no-window --no-port-mapping"
  "3 honest honest TERM invite --no-window"
  "4 empty-port empty-port TERM invite --no-window"
  "5 text-port text-port TERM invite --no-window"
  "6 port-99999 port-99999 TERM invite --no-window"
  "7 dribble dribble TERM invite --no-window"
  "7 dribble dribble-stalled TERM stalled:AddPortMapping --no-window"
  "8 endless endless TERM invite --no-window"
  "8 endless endless-stalled TERM stalled:AddPortMapping --no-window"
  "9 endless-description endless-description TERM invite --no-window"
  "10 silent silent TERM invite --no-window"
  "10 silent silent-stalled TERM stalled:AddPortMapping --no-window"
  "12 dribble-delete dribble-delete TERM invite --no-window"
  "13 real real-router-hup HUP invite --no-window"
  "13 real real-router-int INT invite --no-window"
  "14 honest window-term TERM invite --no-sound"
  "14 honest window-hup HUP invite --no-sound"
)
declare -A router
for r in "${rows[@]}"; do
  read -r n kind _ <<<"$r"
  router[$n]=$kind
done
for n in "${!router[@]}"; do hostile_router "$n" "${router[$n]}" || exit 1; done
inet_wait_ready 13 || exit 1

echo "hostile routers: qbgame --host behind each, one at a time"
echo "goals: invite code within 10 s; ended within 1 s of the signal; peak memory within 16 MB of a quiet host"
printf '%-22s %-14s %-22s %s\n' "router" "invite code" "ended after" "peak memory over a quiet host"
quiet=""
for r in "${rows[@]}"; do
  read -r n _ name signal when options <<<"$r"
  # shellcheck disable=SC2086 # the options are words
  hostile_run "$n" "$name" "$signal" "$when" $options
  read -r _ invite exit peak status deleted < "$name.row"
  [[ -n "$quiet" ]] || quiet=$peak
  case "$invite" in
    stalled) shown="(stalled)" ;;
    -) shown="never" ;;
    *) shown="$(awk -v ms="$invite" 'BEGIN { printf "%.1f s", ms / 1000 }')" ;;
  esac
  case "$exit" in
    never | before) ended="$exit" ;;
    *) ended="$(awk -v ms="$exit" 'BEGIN { printf "%.2f s", ms / 1000 }')" ;;
  esac
  if [[ "$name" == window-* ]]; then
    memory="(with a window: $((peak / 1024)) MB in all)"
  else
    memory="$(awk -v d=$((peak - quiet)) 'BEGIN { printf "%+.1f MB", d / 1024 }')"
  fi
  extra=""
  [[ "$status" == 0 ]] || extra+=" status $status"
  [[ "$deleted" == - ]] || extra+=" removed $deleted"
  if [[ "${router[$n]}" == real ]]; then
    held="$(inet_mappings "$n" | awk '{print $2}' | paste -sd, -)"
    extra+=" router holds ${held:-nothing} after"
  fi
  printf '%-22s %-14s %-22s %s%s\n' "$name" "$shown" "$ended (SIG$signal)" "$memory" "$extra"
done
echo "quiet host's peak memory: $((quiet / 1024)) MB"
