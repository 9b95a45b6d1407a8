#!/bin/sh
# Runs a command inside a fresh X session: Xvfb on a free display number,
# and on request a window manager (openbox) and a compositor (xcompmgr).
#
#   x11_session.sh [--size WxH] [--wm] [--compositor] -- COMMAND [ARGS...]
#
# The command's exit code is the script's. Readiness is not waited for here:
# Xvfb reports its display number once it accepts connections, and the
# harness waits on the window manager's and the compositor's own signs.
set -eu

size=1024x768
wm=no
compositor=no
while [ $# -gt 0 ]; do
  case "$1" in
    --size) size=$2; shift 2 ;;
    --wm) wm=yes; shift ;;
    --compositor) compositor=yes; shift ;;
    --) shift; break ;;
    *) echo "x11_session.sh: unknown option $1" >&2; exit 2 ;;
  esac
done

workdir=$(mktemp -d)
pids=""
cleanup() {
  for pid in $pids; do kill "$pid" 2>/dev/null || true; done
  for pid in $pids; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$workdir"
}
trap cleanup EXIT INT TERM

# -displayfd: Xvfb picks a free display number itself and writes it once
# it is ready, so two sessions never collide and nobody sleeps.
mkfifo "$workdir/displayfd"
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp +extension RANDR \
  3>"$workdir/displayfd" >"$workdir/xvfb.log" 2>&1 &
pids="$!"
read -r display <"$workdir/displayfd"
export DISPLAY=":$display"

if [ "$wm" = yes ]; then
  openbox --sm-disable >"$workdir/openbox.log" 2>&1 &
  pids="$! $pids"
fi
if [ "$compositor" = yes ]; then
  xcompmgr >"$workdir/xcompmgr.log" 2>&1 &
  pids="$! $pids"
fi

status=0
"$@" || status=$?
exit $status
