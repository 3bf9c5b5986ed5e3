#!/usr/bin/env bash
# Batch resize (1920 x 1440, Lanczos3) and batch conversion to JPEG of the 200 photos that
# bench_batch generates, against vips with one process per core on the same files. vips
# (libvips-tools) is for this comparison only and not part of scripts/install-deps.
#   bench/compare_batch.sh [build-dir]
set -euo pipefail
build=${1:-build}
dir=${VISTREL_BENCH_DIR:-/tmp/vistrel-bench-thumbs}
export VISTREL_BENCH_DIR=$dir
command -v vips >/dev/null || { "$build/bench/bench_batch"; echo "vips not installed (apt-get install libvips-tools)"; exit 0; }
p=$(nproc)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Our figures (ms) for all cores and one worker.
csv=$("$build/bench/bench_batch" --benchmark_format=csv 2>/dev/null)
ms() { echo "$csv" | awk -F, -v n="\"$1\"" '$1 == n { printf "%d", $3 }'; }
resize_all=$(ms "BM_BatchResize/0/iterations:1/real_time")
resize_one=$(ms "BM_BatchResize/1/iterations:1/real_time")
convert_all=$(ms "BM_BatchConvert/0/iterations:1/real_time")
convert_one=$(ms "BM_BatchConvert/1/iterations:1/real_time")

now() { date +%s%N; }
sync
t0=$(now)
ls "$dir"/photo*.jpg | xargs -P"$p" -I{} sh -c 'vips resize "$1" "$2/$(basename "$1")" 0.48' _ {} "$out"
vips_resize=$(( ($(now) - t0) / 1000000 ))
rm -f "$out"/*
t0=$(now)
ls "$dir"/photo*.jpg | xargs -P"$p" -I{} sh -c 'vips copy "$1" "$2/$(basename "$1")"' _ {} "$out"
vips_copy=$(( ($(now) - t0) / 1000000 ))

ratio() { echo "scale=2; $1 / $2" | bc; }
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg), $p cores"
printf '%-28s %10s %10s %14s\n' "run (200 photos)" "ours ms" "vips ms" "ours / vips"
printf '%-28s %10s %10s %14s\n' "resize, all cores" "$resize_all" "$vips_resize" "$(ratio "$resize_all" "$vips_resize")"
printf '%-28s %10s %10s %14s\n' "resize, one worker" "$resize_one" "$vips_resize" "$(ratio "$resize_one" "$vips_resize")"
printf '%-28s %10s %10s %14s\n' "convert, all cores" "$convert_all" "$vips_copy" "$(ratio "$convert_all" "$vips_copy")"
printf '%-28s %10s %10s %14s\n' "convert, one worker" "$convert_one" "$vips_copy" "$(ratio "$convert_one" "$vips_copy")"
