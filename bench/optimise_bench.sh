#!/usr/bin/env bash
# Wall time of `tolvan optimise` on 10,000 candidates of the flexible example
# with two overlays (the surface and base thicknesses specified on a 100 by
# 100 grid, the subbase designed), all its files written, on 8 threads.
#
#   bench/optimise_bench.sh                    # -j 8, 5 repeats
#   JOBS=4 REPEATS=3 bench/optimise_bench.sh
#   BUILD_DIR=build bench/optimise_bench.sh    # an existing build
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build-bench-optimise}
jobs=${JOBS:-8}
repeats=${REPEATS:-5}

# An existing build is built as it is configured; a new one without tests.
if [[ ! -f "$build/CMakeCache.txt" ]]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTOLVAN_TESTS=OFF >/dev/null
fi
cmake --build "$build" -j4 --target tolvan >/dev/null

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tolvan-optimise-bench-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

times=()
for ((r = 1; r <= repeats; r++)); do
  rm -rf "$scratch/out"
  start=$(date +%s.%N)
  "$build/tolvan" optimise "$root/examples/flexible-overlay/FLEXOV.DAT" \
    --vary 'THSPEC(1)=2:6:100' --vary 'THSPEC(2)=4:12:100' -o "$scratch/out" -j "$jobs" -q >"$scratch/answer"
  end=$(date +%s.%N)
  times+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", b - a }')")
done
rows=$(($(wc -l <"$scratch/out/candidates.csv") - 1))
sorted=$(printf '%s\n' "${times[@]}" | sort -g)
median=$(echo "$sorted" | sed -n "$(((repeats + 1) / 2))p")
best=$(echo "$sorted" | head -1)
printf 'candidates: %s, threads: %s, repeats: %s\n' "$rows" "$jobs" "$repeats"
printf 'wall time: median %.3f s, best %.3f s (goal: at most 1 s)\n' "$median" "$best"
head -1 "$scratch/answer"
