#!/usr/bin/env bash
# Two builds of tolvan1a on the same random problems of every shape (those of
# tolvan_random_problems: the examples and fixtures with inputs changed inside
# their typical ranges, some of which fail to read or to design): the report,
# the summary, the trace, the console and the exit status of every problem
# must be the same byte for byte. For a change that must not alter a byte of
# TOLVAN1A's output, OLD is a build of the commit before it.
#
#   bench/tolvan1a_identity.sh OLD_TOLVAN1A NEW_TOLVAN1A [COUNT [SEED]]
#   BUILD_DIR=build bench/tolvan1a_identity.sh old/tolvan1a build/tolvan1a 5000
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
old=$(realpath "$1")
new=$(realpath "$2")
count=${3:-3000}
seed=${4:-1}
build=${BUILD_DIR:-$root/build-bench-companion}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTOLVAN_BENCH=ON >/dev/null
cmake --build "$build" -j4 --target tolvan_random_problems >/dev/null

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tolvan-identity-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
"$build/bench/tolvan_random_problems" "$count" "$seed" "$scratch/in"

# One folder a problem and a build: its input and its name file.
run() {
  local exe=$1 dir=$2 f=$3
  mkdir -p "$dir"
  cp "$f" "$dir/"
  printf '%s\r\n' "$(basename "$f")" > "$dir/TOLVAN1N.DAT"
  (cd "$dir" && { "$exe" > console.txt 2> errors.txt; echo "$?" > status.txt; } || true)
}
differ=0 statuses=""
for f in "$scratch"/in/*.DAT; do
  n=$(basename "$f" .DAT)
  run "$old" "$scratch/old/$n" "$f"
  run "$new" "$scratch/new/$n" "$f"
  if ! diff -r "$scratch/old/$n" "$scratch/new/$n" >/dev/null; then
    differ=$((differ + 1))
    if ((differ <= 5)); then diff -r "$scratch/old/$n" "$scratch/new/$n" | head -5 || true; fi
  fi
  statuses+="$(cat "$scratch/new/$n/status.txt") "
  rm -rf "$scratch/old/$n" "$scratch/new/$n"
done
echo "problems: $count (seed $seed); exit statuses: $(echo "$statuses" | tr ' ' '\n' | grep . | sort | uniq -c | awk '{ printf "%s x%s; ", $2, $1 }')"
echo "problems whose files, console or status differ: $differ"
((differ == 0))
