#!/bin/sh
# Random problems on the engine with the fast extended power and on the
# engine with powl: the two listings (outcome and digests of report,
# summary and trace per problem) must be the same.
#   bench/power_problems.sh build-bench 100000 [seed]
set -e
build=${1:-build-bench}
count=${2:-100000}
seed=${3:-1}
dir=$(mktemp -d)
"$build/bench/tolvan_power_problems_fast" "$count" "$seed" > "$dir/fast.txt"
"$build/bench/tolvan_power_problems_library" "$count" "$seed" > "$dir/library.txt"
echo "problems: $(wc -l < "$dir/fast.txt")"
awk '{print $2}' "$dir/fast.txt" | sort | uniq -c
echo "distinct reports: $(awk '{print $3 $4}' "$dir/fast.txt" | sort -u | wc -l)"
if cmp -s "$dir/fast.txt" "$dir/library.txt"; then
  echo "fast power and powl: the same outputs for every problem"
  rm -r "$dir"
else
  echo "fast power and powl differ:"
  diff "$dir/fast.txt" "$dir/library.txt" | head
  exit 1
fi
