#!/usr/bin/env bash
# Throughput of `tolvan run`: 2,000 fixed-column problems of every shape (the
# examples and the whole-run fixtures with the reliability, the first-year
# traffic or, for an analysis, the discount rate changed), solved with all
# their files and the results table on 8 threads, against 2,000 runs of
# tolvan1a one after another.
#
#   bench/companion_run_bench.sh               # 2000 problems, -j 8, 5 repeats
#   COUNT=500 JOBS=4 REPEATS=3 bench/companion_run_bench.sh
#   BUILD_DIR=build bench/companion_run_bench.sh   # an existing build
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build-bench-companion}
count=${COUNT:-2000}
jobs=${JOBS:-8}
repeats=${REPEATS:-5}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTOLVAN_TESTS=OFF >/dev/null
cmake --build "$build" -j4 --target tolvan tolvan1a >/dev/null
tolvan=$build/tolvan
tolvan1a=$build/tolvan1a

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tolvan-run-bench-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/in" "$scratch/seq"

# The input files of the examples and the fixtures, as their name files name them.
bases=()
for d in "$root"/examples/*/ "$root"/tests/fixtures/e2e/*/; do
  name=$(head -c 40 "$d/TOLVAN1N.DAT" | tr -d '\r' | head -n 1 | awk '{ print $1 }')
  bases+=("$d/$name")
done

# Problem i: base i mod n with one input changed in its columns, written
# right-justified (records end in CR LF; the seed varies with i).
for ((i = 0; i < count; i++)); do
  base=${bases[$((i % ${#bases[@]}))]}
  out=$(printf '%s/in/P%04d.DAT' "$scratch" "$i")
  awk -v seed="$i" 'BEGIN { RS = "\r\n"; ORS = "\r\n"; srand(seed + 1) }
    NR == 7 { analysis = substr($0, 1, 1) == "A" }
    { line = $0 }
    NR == 4 { disrat = sprintf("%5.1f", 2 + 6 * rand()); line = substr(line, 1, 5) disrat substr(line, 11) }
    NR == 8 && !analysis { rel = sprintf("%5.1f", 80 + 19 * rand()); line = rel substr(line, 6) }
    NR == 10 && !analysis { esal = sprintf("%8d", 200000 + int(4800000 * rand()));
                            line = substr(line, 1, 17) esal substr(line, 26) }
    { print line }' "$base" > "$out"
done
# The same problems for tolvan1a, one folder each with its name file.
for f in "$scratch"/in/*.DAT; do
  d=$scratch/seq/$(basename "$f" .DAT)
  mkdir "$d"
  cp "$f" "$d/"
  printf '%s\r\n' "$(basename "$f")" > "$d/TOLVAN1N.DAT"
done

echo "problems: $count from ${#bases[@]} bases; threads: $jobs; cores: $(nproc)"
echo "scratch folder: $scratch ($(df -PT "$scratch" | awk 'NR == 2 { print $2 }'))"
times=()
for ((r = 0; r < repeats; r++)); do
  rm -rf "$scratch/out"
  t=$( { /usr/bin/time -f '%e' "$tolvan" run -j "$jobs" "$scratch/in" -o "$scratch/out" 2>/dev/null; } 2>&1 >/dev/null || true)
  times+=("$t")
done
summary=$("$tolvan" run -j "$jobs" "$scratch/in" -o "$scratch/out" 2>&1 >/dev/null | tail -1)
echo "tolvan run -j $jobs, wall seconds of $repeats runs: ${times[*]}"
echo "  its own line: $summary"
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
