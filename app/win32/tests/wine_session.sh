#!/bin/sh
# Runs a command (the end-to-end harness) with a Wine prefix of its own,
# inside the X session that x11_session.sh made:
#
#   wine_session.sh PREFIX -- COMMAND [ARGS...]
#
# The prefix is made on first use and kept for later runs. Its wineserver
# is kept alive for the whole command, so every case after the first starts
# the program as a running Windows system would, not from a cold boot; and
# it is stopped at the end, with every Wine process of this prefix, so that
# nothing outlives the X session it drew into.
set -eu

prefix=$1
shift
[ "$1" = "--" ] && shift

export WINEPREFIX="$prefix"
export WINEDEBUG=-all
# No offers to install Wine's .NET and HTML engines.
export WINEDLLOVERRIDES="mscoree,mshtml="

if [ ! -f "$prefix/system.reg" ]; then
  mkdir -p "$prefix"
  wineboot -i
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
