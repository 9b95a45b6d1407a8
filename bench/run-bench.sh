#!/usr/bin/env bash
# The full performance bench: our Linux build, our Windows build under Wine
# and the reference programs (xeyes, kruler, screenruler, a minimal Win32
# window under the same Wine), each started many times on one fresh desktop
# (Xvfb, openbox, xcompmgr). Prints the medians, the ratios against the
# targets, and exits non-zero when a target is missed.
#
#   bench/run-bench.sh [RUNS]        RUNS starts of each program (default 10)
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

runs=${1:-10}
[ "$runs" -ge 1 ] || { echo "run-bench.sh: RUNS must be at least 1" >&2; exit 2; }

"$root/cmake/install-packages.sh" "$root/cmake/packages-build.txt" \
  "$root/cmake/packages-virtual-display.txt" "$root/cmake/packages-test.txt" \
  "$root/bench/packages-debian.txt"

echo "== building the Linux and Windows programs and the probe"
cmake --preset linux -G Ninja >/dev/null
cmake --build --preset linux --target ulmekruler ulmek-probe >/dev/null
cmake --preset windows -G Ninja >/dev/null
cmake --build --preset windows --target UlmekRuler >/dev/null

out=${ULMEK_BENCH_OUT:-$(mktemp -d /tmp/ulmek-bench.XXXXXX)}
mkdir -p "$out"
x86_64-w64-mingw32-g++-posix -O2 -mwindows -static -s -o "$out/minimal_window.exe" \
  "$here/minimal_window.cpp"

linux_program="$root/build/linux/app/ulmekruler"
windows_program=$(find "$root/build/windows" -maxdepth 2 -name UlmekRuler.exe | head -n 1)
probe="$root/build/linux/bench/ulmek-probe"
[ -x "$linux_program" ] && [ -n "$windows_program" ] && [ -x "$probe" ] || {
  echo "run-bench.sh: a build is missing" >&2
  exit 2
}

echo "== raw figures in $out"
exec sh "$root/tests/e2e/x11_session.sh" --wm --compositor -- \
  bash "$0" --inside "$probe" "$linux_program" "$windows_program" "$out" "$runs"
