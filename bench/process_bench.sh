#!/usr/bin/env bash
# Whole-process benchmark: builds tolvan1a in Release with a do-nothing
# program built the same way (bench/noop.cpp), runs both alternately on each
# example problem in a scratch copy of its directory, and reports the median
# wall time and the peak resident memory of each, and their ratios (of the
# medians, and the median of the ratios of the pairs). Last, tolvan1a
# against the I/O floor (bench/io_floor.cpp) on the largest problem of the
# whole-run fixtures; bench/pair_bench.sh runs that comparison alone.
#
#   bench/process_bench.sh            # 1000 runs of each program per example
#   RUNS=200 bench/process_bench.sh   # fewer
#   BUILD_DIR=/tmp/b bench/process_bench.sh
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build-bench-process}
runs=${RUNS:-1000}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTOLVAN_BENCH=ON -DTOLVAN_TESTS=OFF >/dev/null
cmake --build "$build" -j4 --target tolvan1a tolvan_noop tolvan_io_floor tolvan_process_runner >/dev/null

runner=$build/bench/tolvan_process_runner

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tolvan-bench-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
# The programs are timed from copies made the same way (see pair_bench.sh:
# how a file came into the page cache moves its time).
mkdir "$scratch/bin"
for p in tolvan1a bench/tolvan_noop bench/tolvan_io_floor; do cp "$build/$p" "$scratch/bin/"; done
program=$scratch/bin/tolvan1a
noop=$scratch/bin/tolvan_noop
floor=$scratch/bin/tolvan_io_floor

echo "compiler: $(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")" \
     "$(sed -n 's/^CXX_FLAGS = //p' "$build/CMakeFiles/tolvan1a.dir/flags.make")"
for t in tolvan1a bench/tolvan_noop bench/tolvan_io_floor; do
  link=$(find "$build" -path "*/$(basename "$t").dir/link.txt" | head -1)
  echo "$t linked with: $(grep -o -- ' -static[^ ]*' "$link" | sort -u | tr -d '\n' || true)"
done
echo "scratch directory: $scratch ($(df -PT "$scratch" | awk 'NR == 2 { print $2 }'))"
echo "runs per program and example: $runs (after 20 warm-up pairs); wall time in microseconds, peak RSS in KiB"
printf '%-22s %6s %10s %10s %7s %7s %10s %10s %9s\n' example runs tolvan1a baseline ratio pairs rss rss-base rss-diff
for dir in "$root"/examples/*/; do
  [[ -f $dir/TOLVAN1N.DAT ]] || continue  # examples/engine is a program, not a problem
  name=$(basename "$dir")
  work=$scratch/$name
  cp -r "$dir" "$work"
  "$runner" "$name" "$runs" "$work" "$program" "$noop"
done
floor_problem=$root/tests/fixtures/e2e/flexible_two_overlays
cp -r "$floor_problem" "$scratch/floor"
"$runner" "$(basename "$floor_problem") vs floor" "$runs" "$scratch/floor" "$program" "$floor"
