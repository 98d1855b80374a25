#!/usr/bin/env bash
# `tolvan report` of many copies of one example on one thread, as a whole
# process (/usr/bin/time): the page's serviceability history is most of the
# time of a rigid problem.
#
#   bench/report_bench.sh                          # 50 copies of rigid-overlay, 5 runs
#   COPIES=50 EXAMPLE=rigid-overlay RUNS=5 bench/report_bench.sh
#   TOLVAN=old-build/tolvan bench/report_bench.sh  # another build, and the pages compared
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build-bench-companion}
copies=${COPIES:-50}
example=${EXAMPLE:-rigid-overlay}
runs=${RUNS:-5}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTOLVAN_BENCH=ON >/dev/null
cmake --build "$build" -j4 --target tolvan >/dev/null
tolvan=${TOLVAN:-$build/tolvan}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tolvan-report-bench-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/in"
input=$(find "$root/examples/$example" -name '*.DAT' ! -name TOLVAN1N.DAT | head -1)
for ((i = 1; i <= copies; i++)); do cp "$input" "$scratch/in/P$i.DAT"; done

echo "tolvan report -j 1 of $copies copies of $(basename "$input"); cores: $(nproc); load: $(cut -d' ' -f1-3 /proc/loadavg)"
for ((r = 0; r < runs; r++)); do
  /usr/bin/time -f '%e s, %M KiB' -o "$scratch/time" "$tolvan" report -q -j 1 "$scratch/in" -o "$scratch/page.html"
  echo "  $(cat "$scratch/time")"
done
if [[ -n ${TOLVAN:-} ]]; then
  "$build/tolvan" report -q -j 1 "$scratch/in" -o "$scratch/this.html"
  cmp -s "$scratch/page.html" "$scratch/this.html" && echo "the same page as this build's" || echo "the page differs from this build's"
fi
