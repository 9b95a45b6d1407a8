#!/bin/sh
# Runs a command as a native Wayland client of sway: sway on wlroots'
# headless backend (no GPU, no screen, no input devices), without Xwayland,
# at the output scale asked.
#
#   sway_native_session.sh [--size WxH] [--scale N] -- COMMAND [ARGS...]
#
# sway refuses to run as root, so as root it runs as nobody, in a work
# directory nobody owns; the command runs as the caller with
# WAYLAND_DISPLAY, XDG_RUNTIME_DIR and SWAYSOCK set to sway's (root may
# connect to nobody's sockets). Readiness: sway runs the configuration's
# exec lines once it serves; the one here writes the display's name into a
# FIFO the script reads. Nobody sleeps.
#
# The command's exit code is the script's. Everything started here is ended
# here, by its process id.
set -eu

size=1280x1024
scale=1
while [ $# -gt 0 ]; do
  case "$1" in
    --size) size=$2; shift 2 ;;
    --scale) scale=$2; shift 2 ;;
    --) shift; break ;;
    *) echo "sway_native_session.sh: unknown option $1" >&2; exit 2 ;;
  esac
done

workdir=$(mktemp -d)
chmod 755 "$workdir"
pids=""
cleanup() {
  for pid in $pids; do kill "$pid" 2>/dev/null || true; done
  for pid in $pids; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$workdir"
}
trap cleanup EXIT
trap 'cleanup; trap - EXIT; exit 143' INT TERM

as_sway_user() { exec "$@"; }
if [ "$(id -u)" = 0 ]; then
  as_sway_user() { exec setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"; }
fi

mkdir -m 700 "$workdir/runtime" "$workdir/home"
mkfifo "$workdir/displayfd"
# No Xwayland, no bar, no borders; the focus by clicks only.
cat >"$workdir/sway.config" <<EOF2
xwayland disable
output * mode $size position 0 0 scale $scale
default_border none
focus_follows_mouse no
exec sh -c 'echo "\$WAYLAND_DISPLAY" >"$workdir/displayfd"'
EOF2
if [ "$(id -u)" = 0 ]; then
  chown -R nobody:nogroup "$workdir/runtime" "$workdir/home" "$workdir/displayfd" "$workdir/sway.config"
fi

as_sway_user env -i PATH="$PATH" HOME="$workdir/home" XDG_RUNTIME_DIR="$workdir/runtime" \
  SWAYSOCK="$workdir/runtime/sway.sock" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 \
  WLR_RENDERER=pixman sway --config "$workdir/sway.config" >"$workdir/sway.log" 2>&1 &
pids="$!"
read -r display <"$workdir/displayfd"
export XDG_RUNTIME_DIR="$workdir/runtime" WAYLAND_DISPLAY="$display"
export SWAYSOCK="$workdir/runtime/sway.sock"
unset DISPLAY ULMEK_BACKEND

status=0
"$@" || status=$?
if [ "$status" -ne 0 ]; then
  echo "== sway's log" >&2
  tail -n 40 "$workdir/sway.log" >&2 || true
fi
exit $status
