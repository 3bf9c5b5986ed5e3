#!/usr/bin/env bash
# Times vipsthumbnail on the photos that bench_gallery generates, for comparison with its
# BM_GalleryThumbnailsOnly figure (the same 500 files, a 150 x 150 box, all cores). Needs
# vipsthumbnail (libvips-tools), a benchmark tool only, not a build dependency.
# Usage: bench/compare_gallery.sh [build-dir]
set -euo pipefail
BUILD=${1:-build}
BASE=${VISTREL_BENCH_DIR:-/tmp/vistrel-bench-thumbs}
DIR=$BASE-gallery
P=$(nproc)
export VISTREL_BENCH_DIR=$BASE

"$BUILD/bench/bench_gallery" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
mapfile -t FILES < <(ls "$DIR"/photo*.jpg)
N=${#FILES[@]}
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT

now() { date +%s.%N; }
t0=$(now)
printf '%s\n' "${FILES[@]}" | xargs -P"$P" -n 4 vipsthumbnail -s 150x150 -o "$OUT/tn_%s.jpg"
t1=$(now)
echo "vipsthumbnail, xargs -P$P: $(echo "scale=1; $N / ($t1 - $t0)" | bc) images/s over $N files"
