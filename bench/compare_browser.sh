#!/usr/bin/env bash
# Runs the folder-browser benchmark and then vipsthumbnail over the same 2,000 JPEGs, one
# process per core-sized batch in parallel, for a throughput comparison. vipsthumbnail
# (libvips-tools) is for this comparison only and not part of scripts/install-deps.
#   bench/compare_browser.sh [build-dir]
set -euo pipefail
build=${1:-build}
dir=${BENCH_BROWSER_DIR:-/tmp/vistrel-bench-browser}
"$build/bench/bench_browser"
command -v vipsthumbnail >/dev/null || { echo "vipsthumbnail not installed (apt-get install libvips-tools)"; exit 0; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
n=$(nproc)
sync
s=$(date +%s%N)
find "$dir" -maxdepth 1 -name '*.jpg' -print0 | xargs -0 -P "$n" -n 50 vipsthumbnail --size 145x104 -o "$out/%s.jpg"
e=$(date +%s%N)
ms=$(( (e - s) / 1000000 ))
count=$(ls "$out" | wc -l)
echo "vipsthumbnail: $count thumbnails in ${ms} ms with $n parallel processes ($(( count * 1000 / (ms > 0 ? ms : 1) )) per s)"
