#!/usr/bin/env bash
# Times other thumbnailers on the JPEGs that bench_thumbs generates, for comparison with its
# BM_ThumbnailAllCores figure. Needs vipsthumbnail (libvips-tools) and djpeg
# (libjpeg-turbo-progs); these are benchmark tools only, not build dependencies.
# Usage: bench/compare_thumbs.sh [build-dir]
set -euo pipefail
BUILD=${1:-build}
DIR=${VISTREL_BENCH_DIR:-/tmp/vistrel-bench-thumbs}
P=$(nproc)
export VISTREL_BENCH_DIR=$DIR

"$BUILD/bench/bench_thumbs" --benchmark_filter=AllCores/0 --benchmark_repetitions=3 \
  --benchmark_report_aggregates_only=true
mapfile -t FILES < <(ls "$DIR"/photo*.jpg)
N=${#FILES[@]}
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT

now() { date +%s.%N; }
rate() { echo "scale=1; $1 / ($3 - $2)" | bc; }

t0=$(now)
printf '%s\n' "${FILES[@]}" | xargs -P"$P" -n 4 vipsthumbnail -s 150x150 -o "$OUT/%s.jpg"
t1=$(now)
echo "vipsthumbnail, xargs -P$P: $(rate "$N" "$t0" "$t1") images/s"

# djpeg at 1/8 scale on one core, times the core count: the practical ceiling.
t0=$(now)
for f in "${FILES[@]:0:40}"; do djpeg -scale 1/8 "$f" > /dev/null; done
t1=$(now)
one=$(rate 40 "$t0" "$t1")
echo "djpeg -scale 1/8: $one images/s per core, x $P cores = $(echo "$one * $P" | bc) images/s"
t0=$(now)
printf '%s\n' "${FILES[@]}" | xargs -P"$P" -I{} sh -c 'djpeg -scale 1/8 "$1" > /dev/null' _ {}
t1=$(now)
echo "djpeg -scale 1/8, xargs -P$P: $(rate "$N" "$t0" "$t1") images/s"
