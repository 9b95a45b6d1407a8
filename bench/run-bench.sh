#!/usr/bin/env bash
# The full performance bench: our Linux build, our Windows build under Wine
# and the reference programs (xeyes, the floor client of bench/floor_client.cpp,
# kruler, screenruler, a minimal Win32 window under the same Wine), each
# started many times on one fresh desktop
# (Xvfb, openbox, xcompmgr). Prints the medians, the ratios against the
# targets, and exits non-zero when a target is missed.
#
#   bench/run-bench.sh [RUNS]             RUNS starts of each program (default 10)
#   bench/run-bench.sh --startup [RUNS]   only xeyes, the floor client and our
#                                         Linux build: no Windows build, no Wine,
#                                         no other rulers (about 3 minutes for 15)
#
# Environment: ULMEK_BENCH_IDLE_MS (10000), ULMEK_BENCH_KEYS (1000),
# ULMEK_BENCH_OUT (a folder for the raw lines; a temporary one otherwise).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)

if [ "${1:-}" = --inside ]; then
  shift
  # The session script starts the desktop; the probe waits until it works.
  "$1" --wait-desktop --wm --compositor
  exec bash "$here/measure-all.sh" "$@"
fi

rows=all
if [ "${1:-}" = --startup ]; then
  rows=startup
  shift
fi
runs=${1:-10}
[ "$runs" -ge 1 ] || { echo "run-bench.sh: RUNS must be at least 1" >&2; exit 2; }

"$root/cmake/install-packages.sh" "$root/cmake/packages-build.txt" \
  "$root/cmake/packages-virtual-display.txt" "$root/cmake/packages-test.txt" \
  "$root/bench/packages-debian.txt"

echo "== building the Linux program, the floor client and the probe"
cmake --preset linux -G Ninja >/dev/null
cmake --build --preset linux -j2 --target ulmekruler ulmek-probe ulmek-floor-client >/dev/null
out=${ULMEK_BENCH_OUT:-$(mktemp -d /tmp/ulmek-bench.XXXXXX)}
mkdir -p "$out"
windows_program=-
if [ "$rows" = all ]; then
  echo "== building the Windows program and the minimal Win32 window"
  cmake --preset windows -G Ninja >/dev/null
  cmake --build --preset windows -j2 --target UlmekRuler >/dev/null
  x86_64-w64-mingw32-g++-posix -O2 -mwindows -static -s -o "$out/minimal_window.exe" \
    "$here/minimal_window.cpp"
  windows_program=$(find "$root/build/windows" -maxdepth 2 -name UlmekRuler.exe | head -n 1)
  [ -n "$windows_program" ] || { echo "run-bench.sh: the Windows build is missing" >&2; exit 2; }
fi

linux_program="$root/build/linux/app/ulmekruler"
floor_client="$root/build/linux/bench/ulmek-floor-client"
probe="$root/build/linux/bench/ulmek-probe"
[ -x "$linux_program" ] && [ -x "$floor_client" ] && [ -x "$probe" ] || {
  echo "run-bench.sh: a build is missing" >&2
  exit 2
}

echo "== raw figures in $out"
exec sh "$root/tests/e2e/x11_session.sh" --wm --compositor -- \
  bash "$0" --inside "$probe" "$linux_program" "$floor_client" "$windows_program" "$out" "$runs" \
  "$rows"
