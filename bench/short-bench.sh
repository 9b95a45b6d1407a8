#!/bin/sh
# The bench's short run for CTest: three starts of the Linux build on a
# private desktop, each measured in full (map, fade, memory, a 1 s idle span,
# 50 key presses). Every figure must be measured and the program must close
# when asked; no figure is held against a target, so a busy machine cannot
# fail it. The figures are printed for whoever reads the log.
#
#   short-bench.sh PROBE PROGRAM
set -eu
here=$(cd "$(dirname "$0")" && pwd)
inside=no
if [ "$1" = --inside ]; then
  inside=yes
  shift
fi
probe=$1
program=$2

if [ "$inside" = no ]; then
  exec sh "$here/../tests/e2e/x11_session.sh" --wm --compositor -- sh "$0" --inside "$probe" "$program"
fi
# The session script starts the desktop; the probe waits until it works.
"$probe" --wait-desktop --wm --compositor

figure() { # NAME LINE
  printf '%s\n' "$2" | tr ' ' '\n' | sed -n "s/^$1=//p"
}

log=$(mktemp /tmp/ulmek-short-bench.XXXXXX)
trap 'rm -f "$log"' EXIT
failures=0
for run in 1 2 3; do
  line=$("$probe" --window UlmekRuler --size 534x64 --fade-to 216 --settle-ms 300 --idle-ms 1000 --keys 50 \
    --log "$log" -- "$program") || {
    echo "run $run: $line"
    sed "s/^/  program: /" "$log"
    failures=$((failures + 1))
    continue
  }
  echo "run $run: $line"
  for name in map_ms fade_ms rss_kb idle_cpu_ms idle_wakeups key_median_ms key_worst_ms; do
    [ -n "$(figure "$name" "$line")" ] || { echo "run $run: no $name"; failures=$((failures + 1)); }
  done
  [ "$(figure rss_kb "$line")" -gt 0 ] || { echo "run $run: no memory read"; failures=$((failures + 1)); }
  [ "$(figure closed "$line")" = yes ] || { echo "run $run: did not close"; failures=$((failures + 1)); }
done
[ "$failures" -eq 0 ]
