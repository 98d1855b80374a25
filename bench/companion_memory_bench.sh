#!/usr/bin/env bash
# Peak memory (maximum resident set) of two commands whose plans are the
# largest allowed: `tolvan check` of a 16 MiB problem file (the largest read:
# the flexible example followed by blank records to that size), and
# `tolvan optimise` without --vary on the largest strategy plan (the flexible
# example with two overlays over an analysis period of 1,422 years: 998,996
# candidates; 1,423 years is refused as past the limit of 1,000,000).
#
#   bench/companion_memory_bench.sh            # -j 8
#   JOBS=4 bench/companion_memory_bench.sh
#   BUILD_DIR=build bench/companion_memory_bench.sh   # an existing build
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build-bench-memory}
jobs=${JOBS:-8}

if [[ ! -f "$build/CMakeCache.txt" ]]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTOLVAN_TESTS=OFF >/dev/null
fi
cmake --build "$build" -j4 --target tolvan >/dev/null
tolvan=$build/tolvan

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tolvan-memory-bench-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# check: 16 MiB of records, all but the first 16 blank.
big=$scratch/BLANK.DAT
cp "$root/examples/flexible/FLEX.DAT" "$big"
size=$((16 * 1024 * 1024))
blanks=$(((size - $(stat -c %s "$big")) / 80))
awk -v n="$blanks" 'BEGIN { r = sprintf("%78s\r\n", ""); for (i = 0; i < n; i++) printf "%s", r }' >>"$big"
/usr/bin/time -f '%M %e' -o "$scratch/time" "$tolvan" check "$big" >"$scratch/listing" 2>/dev/null || true
read -r kb seconds < <(tail -1 "$scratch/time")
printf 'check of %s bytes: peak %s KiB (%.1f times the file), %s s, listing %s bytes\n' \
  "$(stat -c %s "$big")" "$kb" "$(echo "$kb * 1024 / $(stat -c %s "$big")" | bc -l)" "$seconds" \
  "$(stat -c %s "$scratch/listing")"

# optimise: the largest strategy plan.
"$tolvan" convert "$root/examples/flexible-overlay/FLEXOV.DAT" -o "$scratch/FO.toml" >/dev/null
sed 's/^period = [0-9.]*/period = 1422.0/' "$scratch/FO.toml" >"$scratch/P.toml"
/usr/bin/time -f '%M %e' -o "$scratch/time" "$tolvan" optimise "$scratch/P.toml" -o "$scratch/opt" -j "$jobs" -q \
  >"$scratch/answer" 2>&1 || true
read -r kb seconds < <(tail -1 "$scratch/time")
printf 'optimise of the largest strategy plan: peak %s KiB, %s s on %s threads\n' "$kb" "$seconds" "$jobs"
head -1 "$scratch/answer"
