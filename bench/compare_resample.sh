#!/usr/bin/env bash
# Times the resampler benchmark next to `vips resize` (Lanczos 3, 4000x3000 -> 1920x1440) on
# the same generated picture. Needs a built tree (bench_resample) and libvips-tools, which is
# for this comparison only and not part of scripts/install-deps.
#   bench/compare_resample.sh [build-dir]
set -euo pipefail
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

BENCH_RESAMPLE_SOURCE="$work/src.png" "$build/bench/bench_resample" \
    --benchmark_filter='lanczos3' --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

command -v vips >/dev/null || { echo "vips not installed (apt-get install libvips-tools)"; exit 0; }
vips copy "$work/src.png" "$work/src.v"
vips crop "$work/src.v" "$work/tiny.v" 0 0 8 8
best() { # best wall time in ms of five runs of the given command
    local b=999999
    for _ in 1 2 3 4 5; do
        local s e; s=$(date +%s%N); "$@" >/dev/null; e=$(date +%s%N)
        local ms=$(( (e - s) / 1000000 )); (( ms < b )) && b=$ms
    done
    echo "$b"
}
full=$(best vips resize "$work/src.v" "$work/out.v" 0.48 --kernel lanczos3)
base=$(best vips resize "$work/tiny.v" "$work/tout.v" 0.5 --kernel lanczos3)
one=$(best vips resize "$work/src.v" "$work/out.v" 0.48 --kernel lanczos3 --vips-concurrency=1)
echo "vips resize lanczos3 4000x3000 -> 1920x1440 (3 bands): ${full} ms wall, all threads;" \
     "${one} ms with one thread; process start-up on an 8x8 image: ${base} ms"
