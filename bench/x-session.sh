#!/bin/sh
# Runs a command on a fresh X desktop of its own: Xvfb on a free display,
# openbox and, on request, xcompmgr. Everything started here is ended here,
# by the pids it got.
#
#   x-session.sh PROBE [--compositor] -- COMMAND [ARGS...]
#
# PROBE is ulmek-probe, which tells when the window manager and the
# compositor are up. The command's exit code is the script's.
set -eu

probe=$1
shift
compositor=no
while [ $# -gt 0 ]; do
  case "$1" in
    --compositor) compositor=yes; shift ;;
    --) shift; break ;;
    *) echo "x-session.sh: unknown option $1" >&2; exit 2 ;;
  esac
done

workdir=$(mktemp -d /tmp/ulmek-bench-session.XXXXXX)
pids=""
cleanup() {
  for pid in $pids; do kill "$pid" 2>/dev/null || true; done
  for pid in $pids; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$workdir"
}
trap cleanup EXIT INT TERM

# -displayfd: Xvfb takes a free display number and writes it once it
# accepts connections.
mkfifo "$workdir/displayfd"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp +extension RANDR \
  3>"$workdir/displayfd" >"$workdir/xvfb.log" 2>&1 &
pids="$!"
read -r display <"$workdir/displayfd"
export DISPLAY=":$display"

openbox --sm-disable >"$workdir/openbox.log" 2>&1 &
pids="$! $pids"
wait_args="--wm"
if [ "$compositor" = yes ]; then
  xcompmgr >"$workdir/xcompmgr.log" 2>&1 &
  pids="$! $pids"
  wait_args="$wait_args --compositor"
fi
"$probe" --wait-desktop $wait_args

status=0
"$@" || status=$?
exit $status
