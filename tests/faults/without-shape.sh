#!/bin/sh
# Runs PROGRAM with the SHAPE query answering no.
#
#   without-shape.sh SHIM.so PROGRAM [ARGS...]
#
# The shim goes first in LD_PRELOAD; a sanitizer runtime is told not to
# insist on coming first itself. exec keeps the process id, which the
# harness matches the window against.
set -eu
shim=$1
shift
LD_PRELOAD="$shim${LD_PRELOAD:+:$LD_PRELOAD}"
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
export LD_PRELOAD ASAN_OPTIONS
exec "$@"
