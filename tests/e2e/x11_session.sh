#!/bin/sh
# Runs a command inside a fresh X session: Xvfb on a free display number,
# and on request a window manager and a compositor.
#
#   x11_session.sh [--size WxH] [--wm [NAME]] [--compositor [NAME]] -- COMMAND [ARGS...]
#
# The window manager NAME is openbox (the default); mutter (GNOME's), xfwm4
# (Xfce's, its compositor on), marco (MATE's), metacity or kwin (KDE's
# kwin_x11, compositing with OpenGL), each in a D-Bus session of its own and
# drawing with Mesa's software renderer where it draws with OpenGL; or i3
# (every window floating, with a configuration of ours: no bar, no
# first-run wizard). The compositor NAME is xcompmgr (the default) or
# picom, beside a window manager that composites nothing itself.
#
# The command's exit code is the script's. Readiness is not waited for here:
# Xvfb reports its display number once it accepts connections, and the
# harness waits on the window manager's and the compositor's own signs.
# Everything started here is ended here, by its process id.
set -eu

size=1024x768
wm=none
compositor=none
while [ $# -gt 0 ]; do
  case "$1" in
    --size) size=$2; shift 2 ;;
    --wm)
      case "${2:-}" in
        openbox|mutter|xfwm4|marco|metacity|kwin|i3) wm=$2; shift 2 ;;
        ''|-*) wm=openbox; shift ;;
        *) echo "x11_session.sh: unknown window manager $2" >&2; exit 2 ;;
      esac ;;
    --compositor)
      case "${2:-}" in
        xcompmgr|picom) compositor=$2; shift 2 ;;
        ''|-*) compositor=xcompmgr; shift ;;
        *) echo "x11_session.sh: unknown compositor $2" >&2; exit 2 ;;
      esac ;;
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

# What a desktop session would give the window manager and the programs in
# it, kept inside the work directory: its runtime directory (sockets), its
# settings and caches (the ruler keeps its matched faces there). Every
# session has them, so that no test reads or writes the account's own.
session_dirs() {
  [ -d "$workdir/home" ] || mkdir -m 700 "$workdir/runtime" "$workdir/home"
  export XDG_RUNTIME_DIR="$workdir/runtime" XDG_CONFIG_HOME="$workdir/home/config" \
    XDG_CACHE_HOME="$workdir/home/cache" XDG_DATA_HOME="$workdir/home/data"
}
session_dirs

# A session bus of its own, ended with the session. --print-address writes
# the address once the bus accepts connections. With "no-services" the bus
# starts nothing on demand: a service it started would be no child of this
# script, outlive the session and write into the work directory while it
# is being removed.
session_bus() {
  config=--session
  if [ "${1:-}" = no-services ]; then
    cat >"$workdir/bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$workdir</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
    config=--config-file="$workdir/bus.conf"
  fi
  mkfifo "$workdir/busfd"
  dbus-daemon "$config" --nofork --print-address=3 3>"$workdir/busfd" \
    >"$workdir/dbus.log" 2>&1 &
  pids="$! $pids"
  read -r DBUS_SESSION_BUS_ADDRESS <"$workdir/busfd"
  export DBUS_SESSION_BUS_ADDRESS
}

case "$wm" in
  openbox)
    openbox --sm-disable >"$workdir/openbox.log" 2>&1 &
    pids="$! $pids" ;;
  mutter)
    session_dirs
    session_bus
    # Xvfb has no GPU: Mesa's software renderer draws its compositing.
    # Settings in memory: the defaults, whatever the machine has stored.
    LIBGL_ALWAYS_SOFTWARE=1 GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 \
      mutter --x11 --replace --sm-disable >"$workdir/mutter.log" 2>&1 &
    pids="$! $pids" ;;
  xfwm4)
    session_dirs
    # Its settings are its built-in defaults: no settings daemon runs in the
    # bus. With Xfce's (xfconfd) started on demand, xfwm4 took the
    # compositing selection at once, but until the daemon had answered, 1.2
    # to 2.5 s later, in the middle of the first case, it showed the ruler
    # opaque (its colours at full strength over the backdrop and over black
    # alike); then its compositor started over, blanked the screen and drew
    # each window again only as it was next drawn (where the ruler lay:
    # black, then, in one of two traces, the backdrop alone for 26 ms, then
    # the ruler blended).
    session_bus no-services
    # Its compositor on, as Xfce has it; no waiting for a vertical blank
    # that Xvfb does not have.
    NO_AT_BRIDGE=1 xfwm4 --replace --compositor=on --vblank=off --sm-client-disable \
      >"$workdir/xfwm4.log" 2>&1 &
    pids="$! $pids" ;;
  marco|metacity)
    session_dirs
    session_bus
    # Each as its desktop starts it, with its settings' defaults (in
    # memory). metacity composites by default, and like kwin draws an
    # override-redirect window (the harness's backdrop) above the managed
    # ones whatever their stacking; its compositing is off here so that
    # the cases see the ruler over the backdrop (docs/linux.md).
    options=
    [ "$wm" = metacity ] && options=--no-composite
    GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 "$wm" --replace --sm-disable $options \
      >"$workdir/$wm.log" 2>&1 &
    pids="$! $pids" ;;
  kwin)
    session_dirs
    session_bus
    # OpenGL 2 compositing through Mesa's software renderer on Xvfb.
    KWIN_COMPOSE=O2 LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb \
      kwin_x11 --replace >"$workdir/kwin.log" 2>&1 &
    pids="$! $pids" ;;
  i3)
    session_dirs
    cat >"$workdir/i3.config" <<'EOF'
# i3 config file (v4)
# Every window floats, as on a stacking desktop; no bar, no wizard, and the
# focus moves by clicks and requests only, not by where the pointer rests.
font pango:monospace 8
for_window [class=".*"] floating enable
focus_follows_mouse no
EOF
    i3 -c "$workdir/i3.config" >"$workdir/i3.log" 2>&1 &
    pids="$! $pids" ;;
esac
case "$compositor" in
  xcompmgr)
    xcompmgr >"$workdir/xcompmgr.log" 2>&1 &
    pids="$! $pids" ;;
  picom)
    # Its defaults, whatever the machine has stored: no shadows, no fading.
    picom --config /dev/null >"$workdir/picom.log" 2>&1 &
    pids="$! $pids" ;;
esac

status=0
"$@" || status=$?
if [ "$status" -ne 0 ] && [ "$wm" != none ] && [ "$wm" != openbox ]; then
  # What the window manager said, for the failed test's log.
  echo "== $wm's log" >&2
  tail -n 40 "$workdir/$wm.log" >&2 || true
fi
exit $status
