#!/bin/sh
# Runs one fuzzer for a bounded time over its corpus, which is kept in the
# build tree so that every run starts where the last one stopped, and over
# its seeds. A crash, a leak, an input that takes longer than 10 s or a
# memory blow-up fails the test; the input that did it is left in ARTIFACTS.
#
#   run-fuzzer.sh FUZZER SECONDS CORPUS SEEDS ARTIFACTS [DICTIONARY]
set -eu
fuzzer=$1 seconds=$2 corpus=$3 seeds=$4 artifacts=$5 dict=${6:-}
mkdir -p "$corpus" "$artifacts"
set -- -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$artifacts/"
[ -f "$dict" ] && set -- "$@" -dict="$dict"
exec "$fuzzer" "$@" "$corpus" "$seeds"
