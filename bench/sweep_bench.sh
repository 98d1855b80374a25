#!/usr/bin/env bash
# Throughput and parallel efficiency of `tolvan sweep` in Monte Carlo: the
# flexible example with two overlays (examples/flexible-overlay), four drawn
# inputs, solved without texts, every sample's row written to samples.csv,
# on 1, 2, 4 and 8 threads (the wall time of the whole command, files
# included). The efficiency on T threads is time(1) / (T * time(T)).
#
#   bench/sweep_bench.sh                       # 1,000,000 samples, threads 1 2 4 8
#   SAMPLES=200000 THREADS="1 8" bench/sweep_bench.sh
#   BUILD_DIR=build bench/sweep_bench.sh       # an existing build
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build-bench-sweep}
samples=${SAMPLES:-1000000}
threads=${THREADS:-1 2 4 8}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTOLVAN_TESTS=OFF >/dev/null
cmake --build "$build" -j4 --target tolvan >/dev/null
tolvan=$build/tolvan

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tolvan-sweep-bench-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

echo "samples: $samples of examples/flexible-overlay/FLEXOV.DAT; cores: $(nproc); load: $(cut -d' ' -f1-3 /proc/loadavg)"
declare -A wall
for t in $threads; do
  rm -rf "$scratch/out"
  wall[$t]=$( { /usr/bin/time -f '%e' "$tolvan" sweep "$root/examples/flexible-overlay/FLEXOV.DAT" \
      --samples "$samples" --seed 1 -j "$t" -q -o "$scratch/out" \
      --dist 'RELIAB=normal(90,2)' --dist 'ESAL0=lognormal(500000,0.3)' \
      --dist 'RMOD=triangular(0.7,1,1.2)' --dist 'DISRAT=uniform(2,6)' >/dev/null; } 2>&1)
  rows=$(($(wc -l < "$scratch/out/samples.csv") - 1))
  printf 'threads %2d: %7.2f s wall, %9.0f samples/s, %d rows in samples.csv (%s)\n' "$t" "${wall[$t]}" \
    "$(echo "$samples / ${wall[$t]}" | bc -l)" "$rows" "$(du -h "$scratch/out/samples.csv" | cut -f1)"
done
first=$(echo "$threads" | awk '{ print $1 }')
if [ "$first" = 1 ]; then
  for t in $threads; do
    printf 'efficiency on %2d threads: %.3f\n' "$t" "$(echo "${wall[1]} / ($t * ${wall[$t]})" | bc -l)"
  done
fi
