#!/usr/bin/env bash
# Runs inside the bench's X session (see run-bench.sh): measures every
# program, prints the tables and checks the targets.
#
#   measure-all.sh PROBE LINUX_PROGRAM FLOOR_CLIENT WINDOWS_PROGRAM OUT_DIR RUNS ROWS
#
# ROWS is "all", or "startup" for xeyes, the floor client and the Linux
# build only (WINDOWS_PROGRAM is then "-").
set -euo pipefail

probe=$1
linux_program=$2
floor_client=$3
windows_program=$4
out=$5
runs=$6
row_set=$7
idle_ms=${ULMEK_BENCH_IDLE_MS:-10000}
keys=${ULMEK_BENCH_KEYS:-1000}
# The first few runs of each program also measure the idle span (and, for
# our builds, the keys); the rest measure start-up, fade and memory only.
detail_runs=3

# Each program's probe options; a row's runs are interleaved with the other
# rows' so that the machine's own ups and downs fall on all of them alike.
startup_rows=(xeyes floor-client ulmek-linux)
# The ruler's starts take the faces matched at the start before from the
# cache (the warm-up's start stores them); ulmek-linux-cold is a start with
# none stored, as an account's first, with a cache folder of its own, empty.
rows=("${startup_rows[@]}" ulmek-linux-cold)
[ "$row_set" = all ] && rows+=(kruler screenruler wine-minimal ulmek-wine)

if [ "$row_set" = all ]; then
  # Wine gets a prefix of its own, and its server is ended by that prefix.
  export WINEPREFIX
  WINEPREFIX=$(mktemp -d /tmp/ulmek-bench-wine.XXXXXX)
  export WINEDEBUG=-all
  cleanup() {
    wineserver -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
  }
  trap cleanup EXIT INT TERM
  echo "== preparing the Wine prefix"
  # The server is kept running between starts, as on a desktop where Wine is
  # in use: each start is measured with a warm server for both Wine rows alike.
  wineserver -p
  wineboot -i >/dev/null 2>&1
fi

# The drawings' times go into the raw lines, to show what each first
# picture was made of.
probe_xeyes() { "$probe" "$@" --window xeyes --settle-ms 300 --draw-times -- xeyes; }
# What the ruler's first picture takes, done by a client written for it.
probe_floor-client() {
  "$probe" "$@" --window FloorClient --size 534x64 --settle-ms 300 --draw-times -- "$floor_client"
}
probe_kruler() { "$probe" "$@" --window kruler --settle-ms 300 --map-timeout-ms 30000 -- kruler; }
probe_screenruler() {
  "$probe" "$@" --window "Screen Ruler" --settle-ms 300 --map-timeout-ms 30000 -- screenruler
}
# 300 ms after the fade: the tick after the last step stops the timer, and
# the idle span starts once the fade is over.
probe_ulmek-linux() {
  "$probe" "$@" --window UlmekRuler --size 534x64 --fade-to 216 --settle-ms 300 --draw-times \
    -- "$linux_program"
}
probe_ulmek-linux-cold() {
  local cache status=0
  cache=$(mktemp -d "$out/cache.XXXXXX")
  XDG_CACHE_HOME=$cache probe_ulmek-linux "$@" || status=$?
  rm -rf "$cache"
  return "$status"
}
probe_wine-minimal() {
  "$probe" "$@" --window MinimalWindow --size 534x64 --pid-from-window --settle-ms 300 \
    -- wine "$out/minimal_window.exe"
}
probe_ulmek-wine() {
  "$probe" "$@" --window UlmekRuler --size 534x64 --fade-to 216 --settle-ms 300 \
    --pid-from-window --map-timeout-ms 30000 -- wine "$windows_program"
}
# What the first runs measure besides start-up, fade and memory.
detail_options() { # ROW
  case "$1" in
    ulmek-linux-cold) ;;
    ulmek-*) echo "--idle-ms $idle_ms --keys $keys" ;;
    *) echo "--idle-ms $idle_ms" ;;
  esac
}

# What the figures were taken on and beside, for whoever writes them down.
here=$(cd "$(dirname "$0")" && pwd)
commit=$(git -C "$here" describe --always --dirty 2>/dev/null || echo unknown)
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
started_at=$(date -u +"%Y-%m-%d %H:%M")
started_s=$(date +%s)

echo "== warming up"
# One start each that is not counted fills the page cache and font caches.
for row in "${rows[@]}"; do
  : >"$out/$row.txt"
  "probe_$row" >/dev/null 2>&1 || true
done
# The three start-up rows take turns at going first, so that none is always
# the one that follows another's exit (or a Wine row's helpers).
round_order() { # RUN: the rows in this round's order
  local first=$(($1 % 3)) i
  for i in 0 1 2; do echo "${startup_rows[$(((first + i) % 3))]}"; done
  echo ulmek-linux-cold
  [ "$row_set" = all ] && printf '%s\n' kruler screenruler wine-minimal ulmek-wine
  return 0
}
for run in $(seq "$runs"); do
  echo "== run $run of $runs"
  for row in $(round_order "$run"); do
    # Wine's helper processes end a while after its last program; the next
    # start then waits for them (up to 12 s here), which says nothing about
    # the program. So the Wine rows follow one uncounted Wine start.
    [ "$row" = wine-minimal ] && { probe_wine-minimal >/dev/null 2>&1 || true; }
    extra=()
    [ "$run" -le "$detail_runs" ] && read -r -a extra <<<"$(detail_options "$row")"
    "probe_$row" "${extra[@]}" >>"$out/$row.txt" 2>>"$out/$row.log" || true
  done
done
for row in "${rows[@]}"; do
  echo "== $row"
  cat "$out/$row.txt"
done

# --- summary -----------------------------------------------------------------

values() { # ROW FIELD: every measured value, one a line, in order
  tr ' ' '\n' <"$out/$1.txt" | sed -n "s/^$2=\([0-9.]*\)$/\1/p" | sort -g
}
middle() { # the median of sorted numbers on stdin, one a line; "-" for none
  awk '{v[NR] = $1} END {
    if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2];
    else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
median() {
  values "$1" "$2" | middle
}
worst() {
  values "$1" "$2" | awk 'END {print NR ? $1 : "-"}'
}
# earliest_picture ROW: the median first picture, each start's earliest
# (picture_earliest_ms where the probe could only bound it, else picture_ms).
earliest_picture() {
  sed -n 's/.*picture_ms=\([0-9]*\).*/\1 &/p' "$out/$1.txt" |
    sed 's/^\([0-9]*\) .*picture_earliest_ms=\([0-9]*\).*/\2/; s/^\([0-9]*\) .*/\1/' | sort -g |
    middle
}
count() {
  values "$1" "$2" | awk 'END {print NR}'
}
# paired ROW REFERENCE FIELD: the median of the per-run ratios, each start
# against the reference's start of the same round, so that load that comes
# and goes during the run falls on both sides of each ratio.
paired() {
  [ "$(wc -l <"$out/$1.txt")" = "$(wc -l <"$out/$2.txt")" ] || { echo "-"; return; }
  paste -d' ' "$out/$1.txt" "$out/$2.txt" | awk -v field="$3" '{
      a = ""; b = ""; n = 0
      for (i = 1; i <= NF; i++) if (index($i, field "=") == 1) {
        v = substr($i, length(field) + 2); if (n++ == 0) a = v; else b = v }
      if (a ~ /^[0-9.]+$/ && b ~ /^[0-9.]+$/ && b > 0) print a / b }' |
    sort -g | awk '{v[NR] = $1} END {
      if (NR == 0) print "-"; else if (NR % 2) printf "%.2f\n", v[(NR + 1) / 2];
      else printf "%.2f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
# summed ROW FIELD FIELD: the median over the starts of the two fields' sum
# in each start (exec to map plus map to the fade's end: exec to the end).
summed() {
  awk -v f1="$2" -v f2="$3" '{
      a = ""; b = ""
      for (i = 1; i <= NF; i++) {
        if (index($i, f1 "=") == 1) a = substr($i, length(f1) + 2)
        if (index($i, f2 "=") == 1) b = substr($i, length(f2) + 2) }
      if (a ~ /^[0-9.]+$/ && b ~ /^[0-9.]+$/) print a + b }' "$out/$1.txt" |
    sort -g | awk '{v[NR] = $1} END {
      if (NR == 0) print "-"; else if (NR % 2) printf "%.2f\n", v[(NR + 1) / 2];
      else printf "%.2f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { if (a == "-" || b == "-" || b == 0) print "-"; else printf "%.2f\n", a / b }'
}
# verdict VALUE OP LIMIT: "met" or "MISSED"
verdict() {
  awk -v v="$1" -v op="$2" -v limit="$3" 'BEGIN {
    if (v == "-") { print "MISSED"; exit }
    ok = (op == "<=") ? v <= limit : (op == ">=") ? v >= limit : v == limit
    print ok ? "met" : "MISSED" }'
}
stripped_size() {
  local copy
  copy=$(mktemp)
  strip -o "$copy" "$1"
  stat -c %s "$copy"
  rm -f "$copy"
}

echo
echo "Tree $commit; $started_at UTC, $(($(date +%s) - started_s)) s; load average" \
  "$load_before at the start, $(cut -d' ' -f1-3 /proc/loadavg) at the end; $(nproc) CPUs."
echo
echo "## Per program: medians of $runs starts (idle: of the first $detail_runs, ${idle_ms} ms each)"
echo
echo "| program | exec to map (ms) | exec to first picture (ms) | CPU by map (ms) | resident (kB) | idle CPU (ms) | idle wake-ups | fade (ms) | starts measured |"
echo "|---|---|---|---|---|---|---|---|---|"
for row in "${rows[@]}"; do
  echo "| $row | $(median $row map_ms) | $(median $row picture_ms) | $(median $row map_cpu_ms) |" \
    "$(median $row rss_kb) |" \
    "$(median $row idle_cpu_ms) | $(median $row idle_wakeups) | $(median $row fade_ms) |" \
    "$(count $row map_ms) of $runs |"
done

map=$(median ulmek-linux map_ms)
map_xeyes=$(median xeyes map_ms)
picture=$(median ulmek-linux picture_ms)
picture_floor=$(median floor-client picture_ms)
picture_earliest=$(earliest_picture ulmek-linux)
rss=$(median ulmek-linux rss_kb)
rss_xeyes=$(median xeyes rss_kb)
idle_cpu=$(worst ulmek-linux idle_cpu_ms)
idle_wakeups=$(worst ulmek-linux idle_wakeups)
key_median=$(median ulmek-linux key_median_ms)
key_worst=$(worst ulmek-linux key_worst_ms)
fade=$(median ulmek-linux fade_ms)
map_ratio=$(ratio "$map" "$map_xeyes")
picture_ratio=$(ratio "$picture" "$picture_floor")
rss_ratio=$(ratio "$rss" "$rss_xeyes")
# The fade's timer starts when the description is loaded, before the map,
# and its 27th step of 10 ms comes no sooner than 270 ms after that: so from
# exec at least 270 ms, and from the map (which takes its share of those
# 270) at most 350.
fade_exec=$(summed ulmek-linux map_ms fade_ms)
fade_low=$(verdict "$fade_exec" ">=" 270)
fade_high=$(verdict "$fade" "<=" 350)

echo
echo "## Targets"
echo
echo "| figure | ours | reference | ratio | target | verdict |"
echo "|---|---|---|---|---|---|"
# The start is held to the floor client (the same work, nothing more) for
# the complete picture, and to xeyes, the shaped client every desktop has,
# for the map and the memory.
targets=(
  "exec to first complete picture, Linux (ms)|$picture|floor client $picture_floor|$picture_ratio|<= 1.2 x|$(verdict "$picture_ratio" "<=" 1.2)"
  "exec to map, Linux (ms)|$map|xeyes $map_xeyes|$map_ratio|<= 1.3 x|$(verdict "$map_ratio" "<=" 1.3)"
  "exec to first complete picture, each start against the floor client's of its round|-|-|$(paired ulmek-linux floor-client picture_ms)|report|-"
  "exec to map, each start against xeyes's of its round|-|-|$(paired ulmek-linux xeyes map_ms)|report|-"
  "exec to first picture, xeyes (ms)|$(median xeyes picture_ms)|-|-|report|-"
  "exec to first picture, the earliest it can have been, Linux (ms; the figure above is the latest)|$picture_earliest|floor client $picture_floor|$(ratio "$picture_earliest" "$picture_floor")|report|-"
  "exec to first complete picture, no faces stored (ulmek-linux-cold), Linux (ms)|$(median ulmek-linux-cold picture_ms)|floor client $picture_floor|$(ratio "$(median ulmek-linux-cold picture_ms)" "$picture_floor")|report|-"
  "starts whose first picture the probe could only bound, Linux|$(grep -c 'picture_earliest_ms=' "$out/ulmek-linux.txt" || true) of $(count ulmek-linux picture_ms)|-|-|report|-"
  "resident after the fade, Linux (kB)|$rss|xeyes $rss_xeyes|$rss_ratio|<= 1.6 x|$(verdict "$rss_ratio" "<=" 1.6)"
  "CPU in ${idle_ms} ms idle, Linux, worst run (ms)|$idle_cpu|-|-|0|$(verdict "$idle_cpu" "<=" 0)"
  "wake-ups in ${idle_ms} ms idle, Linux, worst run|$idle_wakeups|-|-|0|$(verdict "$idle_wakeups" "<=" 0)"
  "key to damage, median (ms)|$key_median|-|-|<= 1|$(verdict "$key_median" "<=" 1)"
  "key to damage, worst of $(($(count ulmek-linux key_worst_ms) * keys)) (ms)|$key_worst|-|-|<= 16|$(verdict "$key_worst" "<=" 16)"
  "fade, exec to opacity 216, Linux (ms)|$fade_exec|-|-|>= 270|$fade_low"
  "fade, map to opacity 216, Linux (ms)|$fade|-|-|<= 350|$fade_high"
  "stripped Linux binary (bytes)|$(stripped_size "$linux_program")|-|-|report|-"
)
if [ "$row_set" = all ]; then
  wine_map=$(median ulmek-wine map_ms)
  wine_floor=$(median wine-minimal map_ms)
  wine_ratio=$(ratio "$wine_map" "$wine_floor")
  fade_wine=$(median ulmek-wine fade_ms)
  targets+=(
    "exec to map, Windows build under Wine (ms)|$wine_map|minimal window $wine_floor|$wine_ratio|<= 1.2 x|$(verdict "$wine_ratio" "<=" 1.2)"
    "fade, Windows build under Wine (ms)|$fade_wine|-|-|report|-"
    "idle CPU / wake-ups under Wine, worst run|$(worst ulmek-wine idle_cpu_ms) ms / $(worst ulmek-wine idle_wakeups)|minimal window $(worst wine-minimal idle_cpu_ms) ms / $(worst wine-minimal idle_wakeups)|-|report|-"
    "key to damage under Wine, median / worst (ms)|$(median ulmek-wine key_median_ms) / $(worst ulmek-wine key_worst_ms)|-|-|report|-"
    "Windows exe (bytes)|$(stat -c %s "$windows_program")|minimal window $(stat -c %s "$out/minimal_window.exe")|-|report|-"
  )
fi
missed=0
for target in "${targets[@]}"; do
  echo "| ${target//|/ | } |"
  [[ "$target" == *"|MISSED" ]] && missed=$((missed + 1))
done
echo
echo "targets missed: $missed"
[ "$missed" -eq 0 ]
