#!/usr/bin/env bash
# `tolvan run` against its I/O floor: COUNT random problems of every shape
# (those of companion_run_bench.sh) run with -j JOBS into an empty folder,
# against tolvan_run_floor (bench/run_floor.cpp) writing the same files, the
# run's own bytes, with temporary names and renames on JOBS threads into an
# empty folder. Both run by turns, PAIRS times each; prints the median wall
# time of each, the ratio of the medians and the median of the paired ratios
# (the figure to hold at 1.5 or below), then checks that the run's files are
# those of tolvan1a.
#
#   bench/run_floor_bench.sh                        # 2000 problems, -j 8, 11 pairs
#   COUNT=500 JOBS=4 PAIRS=21 bench/run_floor_bench.sh
#   BUILD_DIR=build bench/run_floor_bench.sh        # an existing build (configured with -DTOLVAN_BENCH=ON)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build-bench-companion}
count=${COUNT:-2000}
jobs=${JOBS:-8}
pairs=${PAIRS:-11}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTOLVAN_TESTS=OFF -DTOLVAN_BENCH=ON >/dev/null
cmake --build "$build" -j4 --target tolvan tolvan1a tolvan_random_problems tolvan_run_floor >/dev/null
tolvan=${TOLVAN:-$build/tolvan}  # TOLVAN=: another build of it timed against the same floor
floor=$build/bench/tolvan_run_floor

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tolvan-run-floor-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
"$build/bench/tolvan_random_problems" "$count" "${SEED:-1}" "$scratch/in"
"$tolvan" run -q -j "$jobs" "$scratch/in" -o "$scratch/reference" >/dev/null 2>&1 || true
"$floor" pack "$scratch/reference" "$scratch/packed" >/dev/null

echo "problems: $count random, of every shape; threads: $jobs; cores: $(nproc); load: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "scratch folder: $scratch ($(df -PT "$scratch" | awk 'NR == 2 { print $2 }'))"
echo "files a run writes: $(find "$scratch/reference" -type f | wc -l)"

# Wall seconds of one command, the output folder removed before (not timed).
timed() {
  rm -rf "$scratch/out"
  sync -f "$scratch" 2>/dev/null || true
  local start=$EPOCHREALTIME
  "$@" >/dev/null 2>&1 || true
  local end=$EPOCHREALTIME
  echo "$end - $start" | bc
}

runs=() floors=() ratios=()
for ((i = 0; i < pairs; i++)); do
  r=$(timed "$tolvan" run -q -j "$jobs" "$scratch/in" -o "$scratch/out")
  f=$(timed "$floor" write "$scratch/packed" "$scratch/out" "$jobs")
  runs+=("$r") floors+=("$f") ratios+=("$(echo "scale=4; $r / $f" | bc)")
done
median() { printf '%s\n' "$@" | sort -g | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }
mr=$(median "${runs[@]}") mf=$(median "${floors[@]}")
echo "tolvan run -j $jobs:    ${runs[*]}"
echo "floor on $jobs threads: ${floors[*]}"
printf 'median: run %.3f s, floor %.3f s, ratio of the medians %.3f, median of the paired ratios %.3f\n' \
  "$mr" "$mf" "$(echo "scale=4; $mr / $mf" | bc)" "$(median "${ratios[@]}")"

# The run's files are those of tolvan1a, and the floor wrote the same ones.
"$floor" write "$scratch/packed" "$scratch/floor" "$jobs"
diff -r "$scratch/reference" "$scratch/floor" >/dev/null || { echo "the floor's files differ from the run's"; exit 1; }
bad=0
for f in "$scratch"/in/*.DAT; do
  n=$(basename "$f" .DAT)
  mkdir "$scratch/one"
  cp "$f" "$scratch/one/"
  printf '%s\r\n' "$n.DAT" > "$scratch/one/TOLVAN1N.DAT"
  (cd "$scratch/one" && "$build/tolvan1a" >/dev/null) || true
  for g in TOLVAN1P.DAT TOLVAN1S.DAT TOLVAN1X.DAT; do
    cmp -s "$scratch/one/$g" "$scratch/reference/$n/$g" || bad=$((bad + 1))
  done
  rm -rf "$scratch/one"
done
echo "files differing from tolvan1a's: $bad"
((bad == 0))
