#!/usr/bin/env bash
# The real qbgame hosting behind routers that answer UPnP as an attacker on the LAN would (a
# port that is no port, answers dribbled a byte at a time, answers without end, no answer at
# all, a removal that is never answered), beside an honest one, the real miniupnpd, and none:
# the host does not crash, shows its invite code in time, ends soon after SIGTERM, SIGINT or
# SIGHUP (with or without a window, and while the router stalls), grows no more than a little
# over a host that maps nothing, and removes only the mapping it made. Every row side by side.
# bench/hostile_router.sh prints the same figures one row at a time.
# Usage: hostile_router.sh <build folder>
set -uo pipefail
BUILD_DIR="$(cd "${1:?usage: hostile_router.sh <build folder>}" && pwd)"
GAME="$BUILD_DIR/qbgame"
FAKEIGD="$BUILD_DIR/qbfakeigd"
source "$(dirname "$0")/inet.inc"
source "$(dirname "$0")/hostile_router.inc"
source "$(dirname "$0")/../xvfb.inc"
inet_skip_unless_able
trap inet_teardown EXIT
for f in "$GAME" "$FAKEIGD"; do [[ -x "$f" ]] || { echo "FAIL: $f is missing"; exit 1; }; done
command -v Xvfb >/dev/null || { echo "FAIL: Xvfb is missing"; exit 1; }
cd "$QB_INET_DIR"
export XDG_CONFIG_HOME="$QB_INET_DIR/config" ALSOFT_DRIVERS=null SDL_AUDIODRIVER=dummy
# Generous beside the goals (the invite code within 10 s, the end within 1 s), for a loaded
# machine running every row at once; the memory bound is the goal itself. An instrumented
# build (QB_SLOW_BUILD=1) takes seconds to end whatever the router did: LeakSanitizer looks
# through all of the memory first.
INVITE_WITHIN_MS=12000
EXIT_WITHIN_MS=2500
[[ "${QB_SLOW_BUILD:-}" == 1 ]] && EXIT_WITHIN_MS=8000
GROWTH_WITHIN_KB=$((16 * 1024))

xvfb_start || { echo "FAIL: Xvfb did not start"; exit 1; }
QB_INET_PIDS+=("$XVFB_PID")
inet_backbone
# <n> <router> <name> <signal> <when> <deleted> [options...] (each name's rows run in order)
rows=(
  "2 none quiet TERM invite - --no-window --no-port-mapping"
  "3 honest honest TERM invite $HOSTILE_PORT --no-window"
  "4 empty-port empty-port TERM invite - --no-window"
  "5 text-port text-port TERM invite - --no-window"
  "6 port-99999 port-99999 TERM invite - --no-window"
  "7 dribble dribble TERM invite - --no-window"
  "7 dribble dribble-stalled INT stalled:AddPortMapping - --no-window"
  "8 endless endless TERM invite - --no-window"
  "8 endless endless-stalled TERM stalled:AddPortMapping - --no-window"
  "9 endless-description endless-description TERM invite - --no-window"
  "10 silent silent TERM invite - --no-window"
  "10 silent silent-stalled HUP stalled:AddPortMapping - --no-window"
  "11 dribble-delete dribble-delete TERM invite $HOSTILE_PORT --no-window"
  "12 real real-hup HUP invite - --no-window"
  "12 real real-int INT invite - --no-window"
  "13 honest window-hup HUP invite $HOSTILE_PORT --no-sound"
)
declare -A router
for r in "${rows[@]}"; do
  read -r n kind _ <<<"$r"
  router[$n]=$kind
done
for n in "${!router[@]}"; do hostile_router "$n" "${router[$n]}" || exit 1; done
inet_wait_ready 12 || exit 1

# One background job per router, its rows in order.
jobs=()
for n in "${!router[@]}"; do
  (
    for r in "${rows[@]}"; do
      read -r rn _ name signal when _ options <<<"$r"
      [[ "$rn" == "$n" ]] || continue
      # shellcheck disable=SC2086 # the options are words
      hostile_run "$n" "$name" "$signal" "$when" $options
    done
  ) &
  jobs+=($!)
done
wait "${jobs[@]}"

failed=0
fail() { echo "FAIL: $*"; failed=1; }
read -r _ _ _ quiet _ _ < quiet.row
for r in "${rows[@]}"; do
  read -r n _ name signal when expected _ <<<"$r"
  if [[ ! -f "$name.row" ]]; then
    fail "$name: no result"
    continue
  fi
  read -r _ invite exit peak status deleted < "$name.row"
  echo "$name: invite code after $invite ms, ended $exit ms after SIG$signal, peak memory $peak kB ($((peak - quiet)) kB over a quiet host), status $status, deleted $deleted"
  [[ "$status" == 0 ]] || fail "$name: ended with status $status"
  [[ "$exit" =~ ^[0-9]+$ && "$exit" -le "$EXIT_WITHIN_MS" ]] || fail "$name: ended $exit ms after SIG$signal"
  if [[ "$when" == invite ]]; then
    [[ "$invite" != - && "$invite" -le "$INVITE_WITHIN_MS" ]] || fail "$name: invite code after $invite ms"
    grep -q "invite code:" "$name.err" || fail "$name: no invite code"
  else
    [[ "$invite" == stalled ]] || fail "$name: the router never had the request it stalls"
  fi
  [[ "$name" == window-* ]] || ((peak - quiet <= GROWTH_WITHIN_KB)) || fail "$name: $((peak - quiet)) kB over a quiet host"
  [[ "${router[$n]}" == real ]] || [[ "$deleted" == "$expected" ]] || fail "$name: deleted $deleted, not $expected"
  grep -q "terminate called\|Segmentation\|AddressSanitizer" "$name.err" && fail "$name: $(head -n 3 "$name.err")"
done
grep -q "(mapped by UPnP)" honest.err || fail "honest: not mapped by UPnP"
grep -q "(mapped by UPnP)" real-hup.err || fail "real-hup: not mapped by UPnP"
grep -q "(not mapped)" port-99999.err || fail "port-99999: taken as mapped"
# The real router holds nothing once its host has ended, by SIGHUP or SIGINT.
[[ -z "$(inet_mappings 12)" ]] || fail "the real router still holds $(inet_mappings 12)"
if ((failed)); then
  for f in *.err igd-*.log; do echo "--- $f"; tail -n 8 "$f"; done
fi
exit $failed
