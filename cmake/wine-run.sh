#!/bin/sh
# Runs a Windows test program under Wine in the build tree's prefix:
#
#   wine-run.sh WINE PREFIX PROGRAM [ARGS...]
#
# Wine makes a missing prefix on first use, and a second program started in
# it meanwhile found the prefix's server gone ("recvmsg: Connection reset by
# peer", a test of a fresh clone's first run). So the first to come makes
# the prefix and waits for its server to end, under a lock the others wait
# on.
set -eu
wine=$1
prefix=$2
shift 2
export WINEPREFIX="$prefix"
export WINEDEBUG=-all
# No offers to install Wine's .NET and HTML engines.
export WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$(dirname "$prefix")"
(
  flock 9
  if [ ! -f "$prefix/system.reg" ]; then
    wineboot -i
    wineserver -w
  fi
) 9>"$prefix.lock"
exec "$wine" "$@"
