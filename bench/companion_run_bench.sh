#!/usr/bin/env bash
# Throughput of `tolvan run`: COUNT random fixed-column problems of every
# shape (the generator of the companion's tests: the examples and fixtures
# with one to six inputs changed inside their typical ranges), solved with all
# their files and the results table on JOBS threads, against the same problems
# run by tolvan1a processes one after another; then the files of the two are
# compared byte for byte.
#
#   bench/companion_run_bench.sh               # 2000 problems, -j 8, 5 repeats
#   COUNT=500 JOBS=4 REPEATS=3 bench/companion_run_bench.sh
#   BUILD_DIR=build bench/companion_run_bench.sh   # an existing build (configured with -DTOLVAN_BENCH=ON)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build-bench-companion}
count=${COUNT:-2000}
jobs=${JOBS:-8}
repeats=${REPEATS:-5}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTOLVAN_TESTS=OFF -DTOLVAN_BENCH=ON >/dev/null
cmake --build "$build" -j4 --target tolvan tolvan1a tolvan_random_problems >/dev/null
tolvan=$build/tolvan
tolvan1a=$build/tolvan1a

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tolvan-run-bench-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/in" "$scratch/seq"

"$build/bench/tolvan_random_problems" "$count" "${SEED:-1}" "$scratch/in"

# The same problems for tolvan1a, one folder each with its name file.
for f in "$scratch"/in/*.DAT; do
  d=$scratch/seq/$(basename "$f" .DAT)
  mkdir "$d"
  cp "$f" "$d/"
  printf '%s\r\n' "$(basename "$f")" > "$d/TOLVAN1N.DAT"
done

echo "problems: $count random, of every shape; threads: $jobs; cores: $(nproc)"
echo "scratch folder: $scratch ($(df -PT "$scratch" | awk 'NR == 2 { print $2 }'))"
times=()
for ((r = 0; r < repeats; r++)); do
  rm -rf "$scratch/out"
  /usr/bin/time -f '%e' -o "$scratch/time" "$tolvan" run -j "$jobs" "$scratch/in" -o "$scratch/out" >/dev/null 2>&1 || true
  times+=("$(tail -n 1 "$scratch/time")")
done
rm -rf "$scratch/out"
summary=$("$tolvan" run -j "$jobs" "$scratch/in" -o "$scratch/out" 2>&1 >/dev/null | tail -1 || true)
echo "tolvan run -j $jobs, wall seconds of $repeats runs: ${times[*]}"
echo "  its own line: $summary"
echo "  shapes: $(cut -d, -f3 "$scratch/out/results.csv" | tail -n +2 | sort | uniq -c | awk '{ printf "%s %s; ", $1, $2 }')"
echo "  files written: $(find "$scratch/out" -name 'TOLVAN1?.DAT' | wc -l), table rows: $(($(wc -l < "$scratch/out/results.csv") - 1))"

start=$(date +%s.%N)
for d in "$scratch"/seq/*/; do
  (cd "$d" && "$tolvan1a" > /dev/null) || true
done
end=$(date +%s.%N)
echo "tolvan1a one after another, $count runs: $(echo "$end - $start" | bc) s"

# The files agree with those of tolvan1a.
bad=0
for d in "$scratch"/seq/*/; do
  n=$(basename "$d")
  for f in TOLVAN1P.DAT TOLVAN1S.DAT TOLVAN1X.DAT; do
    cmp -s "$d/$f" "$scratch/out/$n/$f" || bad=$((bad + 1))
  done
done
echo "files differing from tolvan1a's: $bad"
((bad == 0))
