#!/usr/bin/env bash
# Stamping two text labels (a shadowed one at the top left, an outlined one at the bottom
# right) onto the 200 photos that bench_footergen uses, against ImageMagick's convert
# -annotate with one process per core on the same files, both writing JPEG.
#   bench/compare_footergen.sh [build-dir]
set -euo pipefail
build=${1:-build}
dir=${VISTREL_BENCH_DIR:-/tmp/vistrel-bench-thumbs}
export VISTREL_BENCH_DIR=$dir
command -v convert >/dev/null || { "$build/bench/bench_footergen"; echo "ImageMagick not installed"; exit 0; }
p=$(nproc)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

csv=$("$build/bench/bench_footergen" --benchmark_format=csv 2>/dev/null)
ms() { echo "$csv" | awk -F, -v n="\"$1\"" '$1 == n { printf "%d", $3 }'; }
ours_all=$(ms "BM_FooterGenRun/0/iterations:1/real_time")
ours_one=$(ms "BM_FooterGenRun/1/iterations:1/real_time")

now() { date +%s%N; }
sync
t0=$(now)
# One thread per process (one process per core), and the shadow as a second, unblurred
# annotation: a lighter job than ours, so the figure errs in ImageMagick's favour.
export MAGICK_THREAD_LIMIT=1
ls "$dir"/photo*.jpg | xargs -P"$p" -I{} sh -c '
  convert "$1" -font DejaVu-Sans -pointsize 96 \
    -fill black -gravity NorthWest -annotate +25+25 "Holiday 2024" \
    -fill white -annotate +20+20 "Holiday 2024" \
    -stroke black -strokewidth 6 -gravity SouthEast -annotate +20+20 "(c) Stamper Bench" \
    -stroke none -fill white -annotate +20+20 "(c) Stamper Bench" \
    "$2/$(basename "$1")"' _ {} "$out"
magick=$(( ($(now) - t0) / 1000000 ))

ratio() { echo "scale=2; $1 / $2" | bc; }
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg), $p cores"
printf '%-28s %10s %12s %16s\n' "run (200 photos)" "ours ms" "convert ms" "ours / convert"
printf '%-28s %10s %12s %16s\n' "stamp, all cores" "$ours_all" "$magick" "$(ratio "$ours_all" "$magick")"
printf '%-28s %10s %12s %16s\n' "stamp, one worker" "$ours_one" "$magick" "$(ratio "$ours_one" "$magick")"
