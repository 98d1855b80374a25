#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks the installed tree:
# every program in bin/, the example problems in share/tolvan/examples (each
# file identical to its source, and no output file among them), the README in
# share/doc/tolvan, and the installed tolvan1a, run on every installed example,
# writing the same three files byte for byte as the tolvan1a of the build tree
# run on the source example; the installed tolvan, when built, running them
# too and making a template that converts and runs. Then the engine as a
# package: the example program examples/engine built as a project of its own
# with find_package(tolvan) against the scratch prefix, printing what the
# build tree's example program prints. And the Python module, when built.
#
# Usage: check_install.sh CMAKE BUILD_DIR SOURCE_DIR BUILD_TOLVAN1A PROGRAM...
# with, in the environment, TOLVAN_CXX (the compiler of the build),
# TOLVAN_FIRST_LAYER (the build tree's example program; the package check is
# skipped without it) and TOLVAN_SANITIZE (the build's sanitizers, if any).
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
for page in "$source"/docs/*.md; do
  cmp -s "$page" "$prefix/share/doc/tolvan/docs/$(basename "$page")" ||
    fail "share/doc/tolvan/docs/$(basename "$page") is missing or differs from the reference page the README links to"
done

examples=$prefix/share/tolvan/examples
outputs=(TOLVAN1P.DAT TOLVAN1S.DAT TOLVAN1X.DAT)
count=0
for dir in "$source"/examples/*/; do
  # A directory without a name file is not an example problem (examples/engine).
  [[ -f $dir/TOLVAN1N.DAT ]] || continue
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
    [[ -f $dir/TOLVAN1N.DAT ]] || continue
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
expected=$(cd "$source/examples" && find . -path ./engine -prune -o -type f ! -name '.*' ! -name 'TOLVAN1[PSX].DAT' -print | sort)
actual=$(cd "$examples" && find . -type f | sort)
[[ $expected == "$actual" ]] ||
  fail "the installed examples differ from the source's problem files: $(diff <(echo "$expected") <(echo "$actual") | grep '^[<>]' | tr '\n' ' ')"

# The engine as a package, used from a project outside this one.
package=skipped
if [[ -n ${TOLVAN_FIRST_LAYER:-} ]]; then
  flags=()
  if [[ -n ${TOLVAN_SANITIZE:-} ]]; then
    flags=(-DCMAKE_CXX_FLAGS="-fsanitize=$TOLVAN_SANITIZE" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=$TOLVAN_SANITIZE")
  fi
  outside=$scratch/outside
  cp -r "$source/examples/engine" "$outside"
  if "$cmake" -S "$outside" -B "$outside/build" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release \
      ${TOLVAN_CXX:+-DCMAKE_CXX_COMPILER="$TOLVAN_CXX"} "${flags[@]}" > "$scratch/outside.log" 2>&1 &&
     "$cmake" --build "$outside/build" >> "$scratch/outside.log" 2>&1; then
    flex=$examples/flexible/FLEX.DAT
    got=$("$outside/build/first_layer" "$flex" 2>&1) || fail "the example built on the installed engine failed: $got"
    want=$("$TOLVAN_FIRST_LAYER" "$source/examples/flexible/FLEX.DAT" 2>&1) || fail "the build tree's example failed: $want"
    [[ $got == "$want" && -n $got ]] ||
      fail "the example built on the installed engine prints \"$got\", the build tree's \"$want\""
    package="find_package(tolvan) from an outside project"
  else
    cat "$scratch/outside.log" >&2
    fail "the example program does not build against the installed engine (find_package(tolvan))"
  fi
fi

# The Python module, when it is built (TOLVAN_PYTHON names its Python and
# TOLVAN_PYTHON_DIR where it goes under a prefix): imported from the
# installed tree, and from a virtual environment installed into as the
# README says, each solving an installed example.
python=skipped
if [[ -n ${TOLVAN_PYTHON:-} ]]; then
  solve='import sys, tolvan
assert tolvan.__file__.startswith(sys.argv[1]), tolvan.__file__
r = tolvan.Problem.from_file(sys.argv[2]).solve()
assert r.status == "ok" and r.costs.total > 0, r'
  PYTHONPATH=$prefix/$TOLVAN_PYTHON_DIR "$TOLVAN_PYTHON" -c "$solve" "$prefix" "$examples/flexible/FLEX.DAT" ||
    fail "the installed Python module does not import from $TOLVAN_PYTHON_DIR or does not solve"
  venv=$scratch/venv
  if "$TOLVAN_PYTHON" -m venv --system-site-packages "$venv" > "$scratch/venv.log" 2>&1 &&
     "$cmake" --install "$build" --prefix "$venv" >> "$scratch/venv.log" 2>&1; then
    "$venv/bin/python3" -c "$solve" "$venv" "$examples/flexible/FLEX.DAT" ||
      fail "the Python module installed into a virtual environment does not import or solve"
    python="installed and in a virtual environment"
  else
    cat "$scratch/venv.log" >&2
    fail "the Python module does not install into a virtual environment"
  fi
fi

if ((failures > 0)); then
  echo "$failures failure(s) in the installed tree $prefix" >&2
  exit 1
fi
echo "installed tree checked: ${#programs[@]} program(s), $count examples, README, package: $package, Python: $python"
