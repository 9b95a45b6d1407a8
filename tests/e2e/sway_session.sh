#!/bin/sh
# Runs a command as an X client of sway through Xwayland: sway on wlroots'
# headless backend (no GPU, no screen, no input devices), with a
# configuration of ours that starts Xwayland at once.
#
#   sway_session.sh [--size WxH] [--wayland] -- COMMAND [ARGS...]
#
# sway refuses to run as root, so as root it runs as nobody, in a work
# directory nobody owns; the command runs as the caller, with DISPLAY set to
# Xwayland's. Xwayland lets in only the user who runs it, so the caller is
# let in with xhost. Readiness: sway runs the configuration's exec lines once
# it serves; the one here waits for Xwayland to take connections (xhost's
# own), lets the caller in and writes the display's name into a FIFO the
# script reads; the harness then waits for Xwayland's window manager
# (wlroots') to name itself on the root. Nobody sleeps. With --wayland the
# command is a Wayland client of the same sway as well: WAYLAND_DISPLAY,
# XDG_RUNTIME_DIR and SWAYSOCK are set to sway's beside DISPLAY.
#
# The command's exit code is the script's. Everything started here is ended
# here, by its process id.
set -eu

size=1280x1024
wayland=no
while [ $# -gt 0 ]; do
  case "$1" in
    --size) size=$2; shift 2 ;;
    --wayland) wayland=yes; shift ;;
    --) shift; break ;;
    *) echo "sway_session.sh: unknown option $1" >&2; exit 2 ;;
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

# Who runs sway, and how. Run in the background, each replaces its own
# subshell, so that the process id the script ends is sway's: the subshell
# would die alone and leave sway and its Xwayland running.
as_sway_user() { exec "$@"; }
if [ "$(id -u)" = 0 ]; then
  as_sway_user() { exec setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"; }
fi

mkdir -m 700 "$workdir/runtime" "$workdir/home"
mkfifo "$workdir/displayfd"
# Every window floats (the ruler asks for a fixed size, so sway floats it
# anyway); no bar, no borders drawn by sway, the focus by clicks and
# requests only.
cat >"$workdir/sway.config" <<EOF
xwayland force
output * mode $size position 0 0
default_border none
default_floating_border none
focus_follows_mouse no
for_window [class=".*"] floating enable
exec sh -c 'xhost +si:localuser:$(id -un) >"$workdir/runtime/xhost.log" 2>&1; echo "\$DISPLAY \$WAYLAND_DISPLAY" >"$workdir/displayfd"'
EOF
if [ "$(id -u)" = 0 ]; then
  chown -R nobody:nogroup "$workdir/runtime" "$workdir/home" "$workdir/displayfd" "$workdir/sway.config"
fi

as_sway_user env -i PATH="$PATH" HOME="$workdir/home" XDG_RUNTIME_DIR="$workdir/runtime" \
  SWAYSOCK="$workdir/runtime/sway.sock" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 \
  WLR_RENDERER=pixman sway --config "$workdir/sway.config" >"$workdir/sway.log" 2>&1 &
pids="$!"
read -r display wayland_display <"$workdir/displayfd"
export DISPLAY="$display"
unset WAYLAND_DISPLAY
if [ "$wayland" = yes ]; then
  export XDG_RUNTIME_DIR="$workdir/runtime" WAYLAND_DISPLAY="$wayland_display"
  export SWAYSOCK="$workdir/runtime/sway.sock"
fi

status=0
"$@" || status=$?
if [ "$status" -ne 0 ]; then
  echo "== sway's log" >&2
  tail -n 40 "$workdir/sway.log" >&2 || true
fi
exit $status
