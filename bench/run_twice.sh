#!/usr/bin/env bash
# TOLVAN1A's run on the largest whole-run fixture twice in one process
# (bench/run_twice.cpp), many processes: the medians of the first run (in a
# fresh process) and of the second (the same work warm), in microseconds.
# What the first costs more is what a fresh process pays for its first
# touches; the second is the work itself, system calls included.
#
#   bench/run_twice.sh            # 300 processes
#   RUNS=1000 bench/run_twice.sh
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build-bench-process}
runs=${RUNS:-300}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTOLVAN_BENCH=ON -DTOLVAN_TESTS=OFF >/dev/null
cmake --build "$build" -j4 --target tolvan_run_twice >/dev/null

problem=$root/tests/fixtures/e2e/flexible_two_overlays
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tolvan-twice-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cp -r "$problem" "$scratch/work"
cp "$build/bench/tolvan_run_twice" "$scratch/"  # timed as a copy, as pair_bench.sh says why
cd "$scratch/work"
for ((i = 0; i < runs; ++i)); do
  "$scratch/tolvan_run_twice" </dev/null >/dev/null 2>>"$scratch/times"
done
for f in TOLVAN1P.DAT TOLVAN1S.DAT TOLVAN1X.DAT; do cmp -s "$problem/$f" "$f" || echo "$f differs"; done
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] / 1000 }'; }
echo "processes: $runs; medians in microseconds"
echo "first run (fresh process): $(awk '{ print $1 }' "$scratch/times" | median)"
echo "second run (warm):         $(awk '{ print $2 }' "$scratch/times" | median)"
