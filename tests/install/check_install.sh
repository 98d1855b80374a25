#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks the installed tree:
# every program in bin/, the example problems in share/tolvan/examples (each
# file identical to its source, and no output file among them), the README in
# share/doc/tolvan, and the installed tolvan1a, run on every installed example,
# writing the same three files byte for byte as the tolvan1a of the build tree
# run on the source example; the installed tolvan, when built, running them
# too and making a template that converts and runs.
#
# Usage: check_install.sh CMAKE BUILD_DIR SOURCE_DIR BUILD_TOLVAN1A PROGRAM...
set -euo pipefail
cmake=$1 build=$2 source=$3 built=$4
shift 4
programs=("$@")

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

"$cmake" --install "$build" --prefix "$prefix" > "$scratch/install.log" ||
  { cat "$scratch/install.log" >&2; echo "FAIL: cmake --install" >&2; exit 1; }

for program in "${programs[@]}"; do
  [[ -f $prefix/bin/$program && -x $prefix/bin/$program ]] || fail "bin/$program is not installed as a program"
done

cmp -s "$source/README.md" "$prefix/share/doc/tolvan/README.md" ||
  fail "share/doc/tolvan/README.md is missing or differs from the README"

examples=$prefix/share/tolvan/examples
outputs=(TOLVAN1P.DAT TOLVAN1S.DAT TOLVAN1X.DAT)
count=0
for dir in "$source"/examples/*/; do
  name=$(basename "$dir")
  count=$((count + 1))
  for file in "$dir"*; do
    base=$(basename "$file")
    case " ${outputs[*]} " in *" $base "*) continue ;; esac
    cmp -s "$file" "$examples/$name/$base" || fail "examples/$name/$base is missing or differs from its source"
  done
  for base in "${outputs[@]}"; do
    [[ ! -e $examples/$name/$base ]] || fail "examples/$name/$base is an output file and must not be installed"
  done

  # The same problem run by the installed program from its installed copy and
  # by the build tree's program from the source copy, each in a directory of
  # its own.
  mkdir -p "$scratch/installed/$name" "$scratch/built/$name"
  for file in "$dir"*; do
    base=$(basename "$file")
    case " ${outputs[*]} " in *" $base "*) continue ;; esac
    cp "$examples/$name/$base" "$scratch/installed/$name/" 2>/dev/null || true
    cp "$file" "$scratch/built/$name/"
  done
  (cd "$scratch/installed/$name" && "$prefix/bin/tolvan1a" > console.txt 2>&1) ||
    fail "the installed tolvan1a failed on examples/$name"
  (cd "$scratch/built/$name" && "$built" > console.txt 2>&1) ||
    fail "the build tree's tolvan1a failed on examples/$name"
  # An analysis-only problem leaves the trace empty; the report never is.
  [[ -s $scratch/built/$name/TOLVAN1P.DAT ]] || fail "examples/$name: the build tree's run wrote no report"
  for base in "${outputs[@]}" console.txt; do
    [[ -f $scratch/built/$name/$base ]] || fail "examples/$name: the build tree's run wrote no $base"
    cmp -s "$scratch/built/$name/$base" "$scratch/installed/$name/$base" ||
      fail "examples/$name: $base of the installed program differs from the build tree's"
  done
done
((count > 0)) || fail "no example problem found in $source/examples"

# The installed companion, when it is built: `tolvan run` on the installed
# examples writes the files of the installed tolvan1a, and a template of
# `tolvan new` converts to an input data file that tolvan1a runs.
if [[ " ${programs[*]} " == *" tolvan "* ]]; then
  "$prefix/bin/tolvan" --version > /dev/null || fail "the installed tolvan does not start"
  "$prefix/bin/tolvan" run "$examples"/*/ -o "$scratch/companion" > /dev/null 2>&1 ||
    fail "the installed tolvan run failed on the installed examples"
  for dir in "$source"/examples/*/; do
    name=$(basename "$dir")
    input=$(head -n 1 "$dir/TOLVAN1N.DAT" | tr -d '\r' | awk '{ print $1 }')
    for base in "${outputs[@]}"; do
      cmp -s "$scratch/installed/$name/$base" "$scratch/companion/${input%.*}/$base" ||
        fail "examples/$name: $base of the installed tolvan run differs from the installed tolvan1a's"
    done
  done
  mkdir -p "$scratch/new"
  (cd "$scratch/new" && "$prefix/bin/tolvan" new flexible -o NEW.toml && "$prefix/bin/tolvan" convert NEW.toml &&
    printf 'NEW.DAT\r\n' > TOLVAN1N.DAT && "$prefix/bin/tolvan1a" > console.txt) ||
    fail "a template of the installed tolvan new does not convert and run"
fi

# Nothing else: the installed examples are the source's problem files, without
# output files and without the repository's dot files.
expected=$(cd "$source/examples" && find . -type f ! -name '.*' ! -name 'TOLVAN1[PSX].DAT' | sort)
actual=$(cd "$examples" && find . -type f | sort)
[[ $expected == "$actual" ]] ||
  fail "the installed examples differ from the source's problem files: $(diff <(echo "$expected") <(echo "$actual") | grep '^[<>]' | tr '\n' ' ')"

if ((failures > 0)); then
  echo "$failures failure(s) in the installed tree $prefix" >&2
  exit 1
fi
echo "installed tree checked: ${#programs[@]} program(s), $count examples, README"
