#!/bin/sh
# Runs a command (the end-to-end harness) with a Wine prefix of its own,
# inside the X session that x11_session.sh made:
#
#   wine_session.sh PREFIX [--log-pixels N] [--frames-by-wine] -- COMMAND [ARGS...]
#
# Both options take effect when the prefix is made; a prefix keeps them,
# so each setting needs a prefix of its own. --log-pixels sets the display
# scale (96 = 100 %, 192 = 200 %), as the user's Control Panel setting.
# --frames-by-wine has Wine draw the windows' frames and title bars itself,
# as Windows does, instead of leaving them to the window manager.
#
# The prefix is made on first use and kept for later runs. Its wineserver
# is kept alive for the whole command, so every case after the first starts
# the program as a running Windows system would, not from a cold boot; and
# it is stopped at the end, with every Wine process of this prefix, so that
# nothing outlives the X session it drew into.
set -eu

prefix=$1
shift
log_pixels=
frames_by_wine=
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  case $1 in
    --log-pixels) log_pixels=$2; shift 2 ;;
    --frames-by-wine) frames_by_wine=1; shift ;;
    *) echo "wine_session.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
[ "$1" = "--" ] && shift

export WINEPREFIX="$prefix"
export WINEDEBUG=-all
# No offers to install Wine's .NET and HTML engines.
export WINEDLLOVERRIDES="mscoree,mshtml="

if [ ! -f "$prefix/system.reg" ]; then
  mkdir -p "$prefix"
  wineboot -i
  if [ -n "$log_pixels" ]; then
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$log_pixels" /f \
      >/dev/null
  fi
  if [ -n "$frames_by_wine" ]; then
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N /f >/dev/null
  fi
  # The first boot goes on in the background; its server writes the
  # registry when it ends.
  wineserver -w
else
  # A run that was killed (a test time-out) leaves its server behind.
  wineserver -k 2>/dev/null || true
fi
wineserver -p
stop() { wineserver -k 2>/dev/null || true; }
trap stop EXIT INT TERM
# Starts the prefix's services and desktop process for this display.
wineboot

status=0
"$@" || status=$?
exit $status
