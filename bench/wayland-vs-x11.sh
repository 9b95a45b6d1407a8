#!/usr/bin/env bash
# What the ruler costs as a native Wayland client against the same build as
# an X client through Xwayland, both in one headless sway at scale 1,
# 1280x1024 (tests/e2e/sway_session.sh --wayland, sway as nobody when run as
# root). Prints a markdown table and keeps the raw lines.
#
#   bench/wayland-vs-x11.sh [N]     N starts of each backend (default 10)
#
# Per start, the backends taking turns (wayland, x11, wayland, ...) after
# one start of each that is not counted:
# - exec to the ruler on the screen: grim, as sway's user, reads one row of
#   the output (y = the ruler's top + 42, x = its left + 150 to + 400) again
#   and again from just before the exec; the ruler is on the screen at the
#   first read where the three pixels at +150, +267 and +400 (the artwork's
#   plain gradient there: 103,200,240) all differ from that row before the
#   start. The reads go on until about 1 s after that; the fade has ended at
#   the first read equal to the last one, taken after the idle span;
# - idle: from 1 s after the ruler showed, 10 s (ULMEK_BENCH_IDLE_S):
#   voluntary + involuntary context switches of all its threads
#   (/proc/PID/task/*/status) and utime + stime ticks (/proc/PID/stat);
# - resident memory: VmRSS at the idle span's end.
# The last read is checked against the artwork at opacity 216 over the
# background (each channel within 3).
# Sizes: `size` over the backend's objects in build/linux (Wayland's split
# into the backend, its placement rules and the protocol tables the program
# links; of X11's, those the Wayland backend calls too), and the program
# stripped.
#
# Environment: ULMEK_BENCH_OUT (a folder for the raw lines; a temporary one
# otherwise), ULMEK_BENCH_IDLE_S (10).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build="$root/build/linux"
program="$build/app/ulmekruler"
idle_s=${ULMEK_BENCH_IDLE_S:-10}
W=534 H=64
row_y=42 px_x=(150 267 400) art=(103 200 240)

now_us() { echo $((${EPOCHREALTIME/./})); }

# grim connects as sway's own user, as a screenshot tool in the session would.
as_compositor_user() {
  if [ "$(id -u)" = 0 ]; then
    setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"
  else
    "$@"
  fi
}

# One read of the row into file $1 (in a folder sway's user may write).
read_row() {
  as_compositor_user grim -g "$geometry" -t ppm "$1"
}

# The reader: reads again and again into folder $1, each read named by the
# time it ended (microseconds), until $1/stop exists.
start_reader() {
  as_compositor_user bash -c 'cd "$1" || exit 1
    while [ ! -e stop ]; do
      grim -g "$2" -t ppm now.ppm || exit 1
      t=${EPOCHREALTIME/./}
      mv now.ppm "$t.ppm"
      echo "$t" >latest
    done' reader "$1" "$geometry" &
  reader=$!
}

# The three pixels of each read given, one line each: "r,g,b r,g,b r,g,b".
# A read is a PPM of the row: its header, then 3 bytes a pixel.
pixels_of() {
  local bytes
  bytes=$(stat -c %s "$1")
  cat "$@" | od -An -tu1 -v -w"$bytes" |
    awk -v skip=$((bytes - row_width * 3)) -v a=$((px_x[1] - px_x[0])) \
      -v b=$((px_x[2] - px_x[0])) '{
      printf "%s,%s,%s", $(skip + 1), $(skip + 2), $(skip + 3)
      printf " %s,%s,%s", $(skip + 3 * a + 1), $(skip + 3 * a + 2), $(skip + 3 * a + 3)
      printf " %s,%s,%s\n", $(skip + 3 * b + 1), $(skip + 3 * b + 2), $(skip + 3 * b + 3) }'
}

# Every pixel of $1 differs from the same pixel of $2.
all_differ() {
  local -a a b
  local i
  read -ra a <<<"$1"
  read -ra b <<<"$2"
  for i in 0 1 2; do [ "${a[i]}" != "${b[i]}" ] || return 1; done
}

# Switches and ticks so far: "SWITCHES TICKS".
counters() {
  local switches ticks
  switches=$(cat /proc/"$1"/task/*/status |
    awk '/^(non)?voluntary_ctxt_switches:/ { s += $2 } END { print s }')
  ticks=$(awk '{ print $14 + $15 }' /proc/"$1"/stat)
  echo "$switches $ticks"
}

# One start: BACKEND LABEL IDLE_S; prints its raw line.
one_start() {
  local backend=$1 label=$2 idle=$3
  local dir="$out/reads.$backend.$label" background t0 pid latest seen=""
  mkdir "$dir"
  [ "$(id -u)" != 0 ] || chown nobody "$dir"
  read_row "$dir/background"
  background=$(pixels_of "$dir/background")
  start_reader "$dir"
  t0=$(now_us)
  ULMEK_BACKEND=$backend "$program" &
  pid=$!
  # Until about 1 s after the ruler showed; the reads tell exactly when.
  while [ -z "$seen" ] || [ $(($(now_us) - seen)) -lt 1000000 ]; do
    sleep 0.2
    if [ -z "$seen" ] && [ -e "$dir/latest" ]; then
      read -r latest <"$dir/latest" || true
      if [ -n "$latest" ] && all_differ "$(pixels_of "$dir/$latest.ppm")" "$background"; then seen=$latest; fi
    fi
    if [ -z "$seen" ] && [ $(($(now_us) - t0)) -gt 10000000 ]; then
      touch "$dir/stop"
      kill "$pid"
      wait "$pid" "$reader" || true
      echo "wayland-vs-x11.sh: $backend: no ruler on the screen after 10 s (background" \
        "$background)" >&2
      return 1
    fi
  done
  touch "$dir/stop"
  wait "$reader"
  local before after switches=- ticks=- rss threads last
  before=$(counters "$pid")
  sleep "$idle"
  after=$(counters "$pid")
  rss=$(awk '/^VmRSS:/ { print $2 }' /proc/"$pid"/status)
  threads=$(find /proc/"$pid"/task -mindepth 1 -maxdepth 1 | wc -l)
  read_row "$dir/last"
  kill "$pid"
  wait "$pid" || true
  last=$(pixels_of "$dir/last")
  if [ "$idle" -gt 0 ]; then
    switches=$((${after% *} - ${before% *}))
    ticks=$((${after#* } - ${before#* }))
  fi
  # The last read: the artwork at 216 over the background.
  local -a lastpx bgpx got under
  local i c want
  read -ra lastpx <<<"$last"
  read -ra bgpx <<<"$background"
  for i in 0 1 2; do
    IFS=, read -ra got <<<"${lastpx[i]}"
    IFS=, read -ra under <<<"${bgpx[i]}"
    for c in 0 1 2; do
      want=$(((art[c] * 216 + under[c] * 39 + 127) / 255))
      if [ $((got[c] - want)) -gt 3 ] || [ $((want - got[c])) -gt 3 ]; then
        echo "wayland-vs-x11.sh: $backend: pixel $i at the end is ${lastpx[i]}, not the" \
          "artwork at 216 over ${bgpx[i]}" >&2
        return 1
      fi
    done
  done
  local -a times files
  local gaps
  mapfile -t times < <(ls "$dir" | sed -n 's/^\([0-9]*\)\.ppm$/\1/p' | sort -n)
  files=("${times[@]/#/$dir/}")
  # Between reads: the shortest, the median and the longest.
  gaps=$(printf '%s\n' "${times[@]}" | awk 'NR > 1 { print ($1 - p) / 1000 } { p = $1 }' | sort -g |
    awk '{ v[NR] = $1 } END { printf "%.0f/%.0f/%.0f", v[1], v[int((NR + 1) / 2)], v[NR] }')
  printf '%s\n' "${times[@]}" | paste -d' ' - <(pixels_of "${files[@]/%/.ppm}") |
    awk -v t0="$t0" -v bg="$background" -v last="$last" -v b="$backend" -v l="$label" \
      -v sw="$switches" -v ti="$ticks" -v rss="$rss" -v th="$threads" -v gaps="$gaps" '
      function differs(i) { return $(i + 1) != bgp[i] }
      BEGIN { split(bg, bgp, " ") }
      { t = ($1 - t0) / 1000
        if (seen == "" && differs(1) && differs(2) && differs(3)) { seen = t; first = $2 " " $3 " " $4 }
        if (faded == "" && $2 " " $3 " " $4 == last) faded = t }
      END { gsub(/ /, "/", bg); gsub(/ /, "/", first); gsub(/ /, "/", last)
            printf "backend=%s start=%s seen_ms=%.1f faded_ms=%.1f reads=%d read_gap_ms=%s " \
                   "idle_switches=%s idle_ticks=%s rss_kb=%s threads=%s background=%s first=%s " \
                   "last=%s\n", b, l, seen, faded, NR, gaps, sw, ti, rss, th, bg, first, last }'
}

if [ "${1:-}" = --inside ]; then
  out=$2 runs=$3
  # Both backends put the ruler at the output's centre.
  read -r ow oh < <(swaymsg -t get_outputs -r | awk -F'[:,]' '
    /"current_mode"/ { m = 1 } m && /"width"/ { w = $2 + 0 } m && /"height"/ { h = $2 + 0; m = 0 }
    END { print w, h }')
  left=$(((ow - W) / 2)) top=$(((oh - H) / 2))
  row_width=$((px_x[2] - px_x[0] + 1))
  geometry="$((left + px_x[0])),$((top + row_y)) ${row_width}x1"
  echo "output ${ow}x${oh}, ruler at $left,$top" >>"$out/session"
  for backend in wayland x11; do one_start "$backend" warmup 0 >>"$out/raw"; done
  for i in $(seq 1 "$runs"); do
    for backend in wayland x11; do one_start "$backend" "$i" "$idle_s" >>"$out/raw"; done
  done
  exit 0
fi

runs=${1:-10}
[ "$runs" -ge 1 ] || { echo "wayland-vs-x11.sh: N must be at least 1" >&2; exit 2; }
for tool in sway grim Xwayland swaymsg setpriv size nm strip; do
  command -v "$tool" >/dev/null || { echo "wayland-vs-x11.sh: $tool is missing" >&2; exit 2; }
done
load_start=$(cut -d' ' -f1-3 /proc/loadavg)
commit=$(git -C "$root" rev-parse --short HEAD)
git -C "$root" diff --quiet HEAD -- app toolkit ui assets || commit="$commit (with changes)"

echo "== building the program (build/linux)" >&2
nice -n 19 cmake --preset linux -G Ninja >/dev/null
nice -n 19 cmake --build --preset linux -j1 --target ulmekruler >/dev/null
out=${ULMEK_BENCH_OUT:-$(mktemp -d /tmp/ulmek-wlbench.XXXXXX)}
mkdir -p "$out"
: >"$out/raw"

# Sizes. "text+data+bss" of the objects `size` is given.
objects_size() { if [ $# -eq 0 ]; then echo 0; else size -t "$@" | awk 'END { print $1 + $2 + $3 }'; fi; }
x11_objects=("$build"/toolkit/x11/CMakeFiles/ulmek_x11.dir/*.o)
wl_objects=("$build"/toolkit/wayland/CMakeFiles/ulmek_wayland.dir/*.o)
placement_objects=("$build"/toolkit/wayland/CMakeFiles/ulmek_wayland_geometry.dir/*.o)
linked=$(nm --defined-only "$program" | awk '{ print $3 }' | sort -u)
protocol_objects=()
for o in "$build"/toolkit/wayland/CMakeFiles/ulmek_wayland_protocols.dir/protocols/*.o; do
  if nm --defined-only -g "$o" | awk '{ print $3 }' | grep -qxF -f - <(echo "$linked"); then
    protocol_objects+=("$o")
  fi
done
# The X11 objects the Wayland backend calls into: the pure parts both share
# (not the X11 backend's entry, which is its fallback).
wl_undefined=$(nm -u "${wl_objects[@]}" |
  awk 'NF == 2 && $2 != "_ZN2tk20CreateNativePlatformEv" { print $2 }' | sort -u)
shared_objects=()
for o in "${x11_objects[@]}"; do
  if nm --defined-only -g "$o" | awk '{ print $3 }' | grep -qxF -f - <(echo "$wl_undefined"); then
    shared_objects+=("$o")
  fi
done
x11_size=$(objects_size "${x11_objects[@]}")
shared_size=$(objects_size "${shared_objects[@]}")
wl_size=$(objects_size "${wl_objects[@]}")
placement_size=$(objects_size "${placement_objects[@]}")
protocol_size=$(objects_size "${protocol_objects[@]}")
strip -o "$out/ulmekruler.stripped" "$program"
stripped=$(stat -c %s "$out/ulmekruler.stripped")
{
  echo "size x11=$x11_size objects=${#x11_objects[@]}"
  echo "size x11_shared_with_wayland=$shared_size objects=$(basename -a "${shared_objects[@]}" | paste -sd,)"
  echo "size wayland=$wl_size objects=${#wl_objects[@]}"
  echo "size wayland_placement=$placement_size objects=${#placement_objects[@]}"
  echo "size wayland_protocols=$protocol_size objects=$(basename -a "${protocol_objects[@]}" | paste -sd,)"
  echo "size stripped_program=$stripped"
} >"$out/sizes"

echo "== $runs starts of each backend, raw lines in $out" >&2
sh "$root/tests/e2e/sway_session.sh" --size 1280x1024 --wayland -- \
  bash "$0" --inside "$out" "$runs"
load_end=$(cut -d' ' -f1-3 /proc/loadavg)

# "median M (LO to HI)" of field $2 over the counted starts of backend $1
# ($1 empty: both), whole numbers.
summary() {
  grep "^backend=$1" "$out/raw" | grep -v ' start=warmup ' | tr ' ' '\n' | sed -n "s/^$2=//p" |
    sort -g | awk '{ v[NR] = $1 } END {
      m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
      if (v[1] == v[NR]) printf "%.0f", m; else printf "median %.0f (%.0f to %.0f)", m, v[1], v[NR] }'
}
figure() { sed -n "s/^size $1=\([0-9]*\).*/\1/p" "$out/sizes"; }
# The gaps between reads: the medians of the starts, and the shortest and longest of all.
gaps() { grep -v ' start=warmup ' "$out/raw" | sed -n 's/.* read_gap_ms=\([^ ]*\) .*/\1/p' | cut -d/ -f"$1" | sort -n; }
gaps="$(gaps 2 | sed -n '1p;$p' | paste -sd' ' | sed 's/ / to /') ms apart (each start's median), $(gaps 1 | head -n 1) to $(gaps 3 | tail -n 1) ms in all"

cat <<EOF
One headless sway $(sway --version | awk '{ print $3 }') with Xwayland at scale 1, $(sed 's/^output \([^,]*\),.*/\1/' "$out/session"), the same
build with \`ULMEK_BACKEND=wayland\` and \`=x11\`, $(date -u +'%-d %B %Y'), commit $commit, load average
$load_start at the start and $load_end at the end; $runs starts of each, taking turns:

| | Wayland | X11 through Xwayland |
|---|---|---|
| exec to the ruler on the screen (ms; the end of grim's first read that shows it) | $(summary wayland seen_ms) | $(summary x11 seen_ms) |
| exec to the fade's end on the screen (ms) | $(summary wayland faded_ms) | $(summary x11 faded_ms) |
| idle after the fade, ${idle_s} s: context switches | $(summary wayland idle_switches) | $(summary x11 idle_switches) |
| idle after the fade, ${idle_s} s: CPU ticks (utime + stime) | $(summary wayland idle_ticks) | $(summary x11 idle_ticks) |
| resident memory, idle (kB) | $(summary wayland rss_kb) | $(summary x11 rss_kb) |
| backend code (\`size\`: text + data + bss, bytes) | $(figure wayland) backend, $(figure wayland_placement) placement rules, $(figure wayland_protocols) protocol tables | $(figure x11), of which $(figure x11_shared_with_wayland) in the pure parts the Wayland backend calls too |

The program with both backends, stripped: $(figure stripped_program) bytes.
The reads were $gaps.

Raw lines ($out):
EOF
cat "$out/session" "$out/sizes" "$out/raw"
