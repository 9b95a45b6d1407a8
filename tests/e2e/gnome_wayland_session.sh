#!/bin/sh
# Runs a command as an X client of GNOME's Wayland session: mutter 43 as a
# Wayland compositor nested in an Xvfb (its output one window there, of one
# virtual monitor's size), with the Xwayland it starts for X clients.
#
#   gnome_wayland_session.sh [--size WxH] -- COMMAND [ARGS...]
#
# The command runs with DISPLAY and XAUTHORITY set to mutter's Xwayland, and
# HOST_DISPLAY to the Xvfb on which mutter shows what it composes: Xwayland's
# root shows none of it (it is rootless), the host's window does.
#
# Readiness: mutter runs the command given after its own options once its
# Wayland display and its Xwayland serve (mutter 43 starts Xwayland at once
# outside a GNOME session); the one here writes Xwayland's display and
# authority file into a FIFO the script reads, and the harness then waits
# for mutter's X window manager to name itself on the root. Nobody sleeps.
# mutter ends when that command ends, so it stays, reading a second FIFO
# that the script holds open until it ends.
#
# mutter and its Xwayland run as the caller (root is allowed), in a D-Bus
# session of their own, drawing with Mesa's software renderer, with their
# settings' defaults in memory. The command's exit code is the script's.
# Everything started here is ended here, by its process id: mutter ends the
# Xwayland it started.
set -eu

size=1280x1024
while [ $# -gt 0 ]; do
  case "$1" in
    --size) size=$2; shift 2 ;;
    --) shift; break ;;
    *) echo "gnome_wayland_session.sh: unknown option $1" >&2; exit 2 ;;
  esac
done

workdir=$(mktemp -d)
pids=""
# One at a time, the last started first, each gone before the next is
# asked: mutter, ended after the host Xvfb it draws on, went on drawing into
# the lost connection for up to a minute before it ended.
cleanup() {
  exec 4>&-
  for pid in $pids; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$workdir"
}
trap cleanup EXIT
trap 'cleanup; trap - EXIT; exit 143' INT TERM

# -displayfd: Xvfb picks a free display number itself and writes it once
# it is ready, so two sessions never collide.
mkfifo "$workdir/hostfd"
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp \
  3>"$workdir/hostfd" >"$workdir/xvfb.log" 2>&1 &
pids="$!"
read -r host <"$workdir/hostfd"

# What a desktop session would give mutter, inside the work directory: its
# runtime directory (the Wayland socket, Xwayland's authority file), its
# settings and caches.
mkdir -m 700 "$workdir/runtime" "$workdir/home"
export XDG_RUNTIME_DIR="$workdir/runtime" XDG_CONFIG_HOME="$workdir/home/config" \
  XDG_CACHE_HOME="$workdir/home/cache" XDG_DATA_HOME="$workdir/home/data"

# A session bus of its own, ended with the session. --print-address writes
# the address once the bus accepts connections. (dbus-run-session would do
# the same, but ending it leaves mutter running: the bus is started here so
# that each process has an id to end.)
mkfifo "$workdir/busfd"
dbus-daemon --session --nofork --print-address=3 3>"$workdir/busfd" \
  >"$workdir/dbus.log" 2>&1 &
pids="$! $pids"
read -r DBUS_SESSION_BUS_ADDRESS <"$workdir/busfd"
export DBUS_SESSION_BUS_ADDRESS

mkfifo "$workdir/displayfd" "$workdir/hold"
# One virtual monitor of the screen's size; Xvfb has no GPU.
DISPLAY=":$host" MUTTER_DEBUG_DUMMY_MODE_SPECS="$size" LIBGL_ALWAYS_SOFTWARE=1 \
  GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 \
  mutter --nested --wayland --sm-disable -- \
  sh -c 'echo "$DISPLAY $XAUTHORITY" >"$1"; read -r _ <"$2"' ready "$workdir/displayfd" \
  "$workdir/hold" \
  >"$workdir/mutter.log" 2>&1 &
pids="$! $pids"
read -r display authority <"$workdir/displayfd"
exec 4>"$workdir/hold"
export DISPLAY="$display" XAUTHORITY="$authority" HOST_DISPLAY=":$host"
unset WAYLAND_DISPLAY

status=0
"$@" || status=$?
if [ "$status" -ne 0 ]; then
  echo "== mutter's log" >&2
  tail -n 40 "$workdir/mutter.log" >&2 || true
fi
exit $status
