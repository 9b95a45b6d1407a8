#!/bin/sh
# Runs a command as a native Wayland client of KDE's kwin_wayland: kwin on
# its virtual backend (no GPU, no screen, no input devices) without
# Xwayland, at the scale asked, in a D-Bus session of its own, its
# screenshot interface open to any caller of that bus
# (KWIN_SCREENSHOT_NO_PERMISSION_CHECKS), since the harness reads the screen
# through it (kwin_screenshot_native.py), and its restricted Wayland globals
# (the fake input the harness clicks and types with) offered to every client
# (KWIN_WAYLAND_NO_PERMISSION_CHECKS).
#
#   kwin_native_session.sh [--size WxH] [--scale N] -- COMMAND [ARGS...]
#
# The size is in logical pixels, as kwin takes it: 1280x1024 at scale 2 is
# an output of 2560x2048 device pixels. kwin runs from a copy of its binary
# (the installed one carries a file capability, which exec refuses where the
# process may not gain one). Readiness: kwin starts the program named on its
# command line once Wayland serves; the one here writes the display's name
# into a FIFO the script reads. Nobody sleeps.
#
# The command runs with WAYLAND_DISPLAY, XDG_RUNTIME_DIR and
# DBUS_SESSION_BUS_ADDRESS set to kwin's. Its exit code is the script's.
# Everything started here is ended here, by its process id.
set -eu

size=1280x1024
scale=1
while [ $# -gt 0 ]; do
  case "$1" in
    --size) size=$2; shift 2 ;;
    --scale) scale=$2; shift 2 ;;
    --) shift; break ;;
    *) echo "kwin_native_session.sh: unknown option $1" >&2; exit 2 ;;
  esac
done

workdir=$(mktemp -d)
pids=""
cleanup() {
  for pid in $pids; do kill "$pid" 2>/dev/null || true; done
  for pid in $pids; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$workdir"
}
trap cleanup EXIT
trap 'cleanup; trap - EXIT; exit 143' INT TERM

kwin=$(command -v kwin_wayland) || { echo "kwin_native_session.sh: no kwin_wayland" >&2; exit 2; }
cp "$kwin" "$workdir/kwin_wayland"

mkdir -m 700 "$workdir/runtime" "$workdir/home" "$workdir/tmp"
export XDG_RUNTIME_DIR="$workdir/runtime" XDG_CONFIG_HOME="$workdir/home/config" \
  XDG_CACHE_HOME="$workdir/home/cache" XDG_DATA_HOME="$workdir/home/data" TMPDIR="$workdir/tmp"

mkfifo "$workdir/busfd"
dbus-daemon --session --nofork --print-address=3 3>"$workdir/busfd" >"$workdir/dbus.log" 2>&1 &
pids="$!"
read -r DBUS_SESSION_BUS_ADDRESS <"$workdir/busfd"
export DBUS_SESSION_BUS_ADDRESS

mkfifo "$workdir/displayfd"
cat >"$workdir/ready.sh" <<READY
#!/bin/sh
echo "\$WAYLAND_DISPLAY" >"$workdir/displayfd"
READY
chmod +x "$workdir/ready.sh"
width=${size%x*}
height=${size#*x}
(
  unset DISPLAY WAYLAND_DISPLAY
  exec env QT_QPA_PLATFORM=offscreen KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 \
    KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 "$workdir/kwin_wayland" --virtual --no-lockscreen --no-global-shortcuts \
    --width "$width" --height "$height" --scale "$scale" "$workdir/ready.sh"
) >"$workdir/kwin.log" 2>&1 &
pids="$! $pids"
read -r display <"$workdir/displayfd"
export WAYLAND_DISPLAY="$display"
unset DISPLAY ULMEK_BACKEND

status=0
"$@" || status=$?
if [ "$status" -ne 0 ]; then
  echo "== kwin's log" >&2
  tail -n 40 "$workdir/kwin.log" >&2 || true
fi
exit $status
