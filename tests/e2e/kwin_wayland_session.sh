#!/bin/sh
# Runs a command as an X client of KDE's kwin_wayland through its Xwayland:
# kwin on its virtual backend (no GPU, no screen, no input devices), in a
# D-Bus session of its own, its screenshot interface open to any caller of
# that bus (KWIN_SCREENSHOT_NO_PERMISSION_CHECKS), since the harness reads
# the screen through it (kwin_screenshot.sh): Xwayland's root shows nothing
# of what kwin composes.
#
#   kwin_wayland_session.sh [--size WxH] -- COMMAND [ARGS...]
#
# kwin runs from a copy of its binary: the installed one carries a file
# capability (cap_sys_resource), and where the process may not gain one,
# as in a container, exec refuses it ("Operation not permitted").
#
# Readiness: kwin starts the program named on its command line once Wayland
# and Xwayland serve; the one here writes Xwayland's display into a FIFO the
# script reads. The harness then waits for kwin's X11 window manager to take
# a window on and for its compositor to own _NET_WM_CM_S0. Nobody sleeps.
#
# The command runs with DISPLAY set to Xwayland's and DBUS_SESSION_BUS_ADDRESS
# to kwin's bus. Its exit code is the script's. Everything started here is
# ended here, by its process id.
set -eu

size=1280x1024
while [ $# -gt 0 ]; do
  case "$1" in
    --size) size=$2; shift 2 ;;
    --) shift; break ;;
    *) echo "kwin_wayland_session.sh: unknown option $1" >&2; exit 2 ;;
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

kwin=$(command -v kwin_wayland) || { echo "kwin_wayland_session.sh: no kwin_wayland" >&2; exit 2; }
cp "$kwin" "$workdir/kwin_wayland"

# What a desktop session would give kwin, kept inside the work directory:
# its runtime directory (the Wayland socket), its settings, its temporary
# files (the screenshots).
mkdir -m 700 "$workdir/runtime" "$workdir/home" "$workdir/tmp"
export XDG_RUNTIME_DIR="$workdir/runtime" XDG_CONFIG_HOME="$workdir/home/config" \
  XDG_CACHE_HOME="$workdir/home/cache" XDG_DATA_HOME="$workdir/home/data" TMPDIR="$workdir/tmp"

# A session bus of its own, ended with the session. --print-address writes
# the address once the bus accepts connections.
mkfifo "$workdir/busfd"
dbus-daemon --session --nofork --print-address=3 3>"$workdir/busfd" >"$workdir/dbus.log" 2>&1 &
pids="$!"
read -r DBUS_SESSION_BUS_ADDRESS <"$workdir/busfd"
export DBUS_SESSION_BUS_ADDRESS

mkfifo "$workdir/displayfd"
cat >"$workdir/ready.sh" <<READY
#!/bin/sh
echo "\$DISPLAY" >"$workdir/displayfd"
READY
chmod +x "$workdir/ready.sh"
width=${size%x*}
height=${size#*x}
# Run in the background, the subshell replaces itself with kwin, so that
# the process id the script ends is kwin's (which ends its Xwayland).
(
  unset DISPLAY WAYLAND_DISPLAY
  exec env QT_QPA_PLATFORM=offscreen KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 \
    "$workdir/kwin_wayland" --virtual --xwayland --no-lockscreen --no-global-shortcuts \
    --width "$width" --height "$height" "$workdir/ready.sh"
) >"$workdir/kwin.log" 2>&1 &
pids="$! $pids"
read -r display <"$workdir/displayfd"
export DISPLAY="$display"
unset WAYLAND_DISPLAY

status=0
"$@" || status=$?
if [ "$status" -ne 0 ]; then
  echo "== kwin's log" >&2
  tail -n 40 "$workdir/kwin.log" >&2 || true
fi
exit $status
