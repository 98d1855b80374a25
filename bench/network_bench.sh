#!/usr/bin/env bash
# `tolvan network` at a state's scale: 100,000 sections (a CSV and the same
# network as GeoJSON line features) designed as two alternatives (the
# flexible and the rigid example, traffic from counts) on 8 threads, the
# wall time and peak memory of the whole command, files included. Memory
# stays bounded whatever the number of sections: the rows stream through
# the pool, and what is held is a few bytes a section (its place in the
# mapped file and what the page shows of it).
#
#   bench/network_bench.sh                     # 100,000 sections, 8 threads
#   SECTIONS=1000000 THREADS=8 bench/network_bench.sh
#   BUILD_DIR=build bench/network_bench.sh     # an existing build
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build-bench-network}
sections=${SECTIONS:-100000}
threads=${THREADS:-8}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTOLVAN_TESTS=OFF >/dev/null
cmake --build "$build" -j4 --target tolvan >/dev/null
tolvan=$build/tolvan

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tolvan-network-bench-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
for alt in flexible/FLEX.DAT:flex.toml:1.1 rigid/RIGID.DAT:rigid.toml:1.6; do
  IFS=: read -r dat toml factor <<< "$alt"
  "$tolvan" convert "$root/examples/$dat" -o "$toml" >/dev/null
  sed -i "s/^esal0 = .*/aadt = 20000\ntruck_percent = 10\ntruck_factor = $factor/" "$toml"
done
python3 - "$sections" <<'PY'
import json, random, sys
n = int(sys.argv[1])
rnd = random.Random(1)
with open("sections.csv", "w") as csv, open("sections.geojson", "w") as geo:
    csv.write("id,aadt,truck_percent,RMOD(1),reliab,section_length\n")
    geo.write('{"type":"FeatureCollection","features":[\n')
    for i in range(n):
        aadt, trucks, mr = rnd.randint(2000, 60000), rnd.randint(3, 20), rnd.randint(2000, 12000)
        rel, length = rnd.choice([85, 90, 95, 99]), round(rnd.random() * 5, 2)
        csv.write("S%d,%d,%d,%d,%d,%s\n" % (i, aadt, trucks, mr, rel, length))
        lon, lat = -97 + rnd.random() * 8, 40 + rnd.random() * 6
        f = {"type": "Feature", "geometry": {"type": "LineString", "coordinates": [
            [round(lon + k * 0.01, 5), round(lat + k * 0.004, 5)] for k in range(4)]},
             "properties": {"id": "S%d" % i, "aadt": aadt, "truck_percent": trucks, "RMOD(1)": mr, "reliab": rel,
                            "section_length": length}}
        geo.write(("," if i else "") + json.dumps(f) + "\n")
    geo.write("]}\n")
PY
echo "sections: $sections x 2 alternatives; threads: $threads; cores: $(nproc); load: $(cut -d' ' -f1-3 /proc/loadavg)"
for input in sections.csv sections.geojson; do
  rm -rf out
  /usr/bin/time -f "$input: %e s wall, %M KB peak" "$tolvan" network "$input" -a flex.toml -a rigid.toml \
      -j "$threads" -q -o out > /dev/null
  ls -l out | awk 'NR > 1 { printf "  %s %d bytes\n", $9, $5 }'
done
