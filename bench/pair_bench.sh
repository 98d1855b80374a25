#!/usr/bin/env bash
# TOLVAN1A against the I/O floor (bench/io_floor.cpp) on the largest problem
# of the whole-run fixtures (a flexible pavement with two flexible
# overlays): both built in Release with the same compiler, flags and link
# options, run alternately in a scratch copy of the problem's directory.
# Prints the median wall time of each, the ratio of the medians and the
# median of the ratios of the pairs (the figure to hold at 1.08 or below).
# Two more lines part the difference: the checked floor (the floor with the
# calls that keep TOLVAN1A's run safe) against the plain one, and TOLVAN1A
# against the checked floor, which leaves the reading, the design and the
# writing of the texts alone.
#
#   bench/pair_bench.sh             # 100 pairs, repeated 5 times
#   RUNS=1000 REPEAT=3 bench/pair_bench.sh
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build-bench-process}
runs=${RUNS:-100}
repeat=${REPEAT:-5}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTOLVAN_BENCH=ON -DTOLVAN_TESTS=OFF >/dev/null
cmake --build "$build" -j4 --target tolvan1a tolvan_io_floor tolvan_io_floor_checked tolvan_process_runner >/dev/null

problem=$root/tests/fixtures/e2e/flexible_two_overlays
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tolvan-pair-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cp -r "$problem" "$scratch/work"
# Each program is timed from a copy made the same way: how a file came into
# the page cache moves its time. A binary as the linker wrote it ran 8 %
# slower than a byte-identical copy of it made by cp (the same program
# against itself: within 0.2 %), so builds and floors are only compared as
# copies.
mkdir "$scratch/bin"
for p in tolvan1a bench/tolvan_io_floor bench/tolvan_io_floor_checked; do cp "$build/$p" "$scratch/bin/"; done
tolvan1a=$scratch/bin/tolvan1a floor=$scratch/bin/tolvan_io_floor checked=$scratch/bin/tolvan_io_floor_checked

echo "scratch directory: $scratch ($(df -PT "$scratch" | awk 'NR == 2 { print $2 }'))"
echo "pairs per line: $runs (after 20 warm-up pairs); wall time in microseconds, peak RSS in KiB"
printf '%-22s %6s %10s %10s %7s %7s %10s %10s %9s\n' problem runs tolvan1a floor ratio pairs rss rss-floor rss-diff
for ((i = 0; i < repeat; ++i)); do
  "$build/bench/tolvan_process_runner" "$(basename "$problem")" "$runs" "$scratch/work" \
    "$tolvan1a" "$floor"
done
echo "the checked floor against the floor, then tolvan1a against the checked floor:"
"$build/bench/tolvan_process_runner" "checked/floor" "$runs" "$scratch/work" \
  "$checked" "$floor"
"$build/bench/tolvan_process_runner" "tolvan1a/checked" "$runs" "$scratch/work" \
  "$tolvan1a" "$checked"
# The files that tolvan1a wrote last are those of the fixture.
for f in TOLVAN1P.DAT TOLVAN1S.DAT TOLVAN1X.DAT; do cmp -s "$problem/$f" "$scratch/work/$f" || echo "$f differs"; done
