#!/usr/bin/env bash
# Fails when the batches of a build (the units that compile eight sources together) differ
# from those of the plain optimised build that scripts/run.sh and scripts/bench.sh make. Two
# sources that clash only when they share a unit then clash in every build alike, so the
# test build meets any clash that would stop the program's or the benchmarks' build.
# Usage: scripts/check_batches.sh [configured build folder, default build-test]. It only
# configures the plain build (in build-batches), which takes seconds; nothing is compiled.
set -euo pipefail
cd "$(dirname "$0")/.."

build="${1:-build-test}"
plain=build-batches
mkdir -p "$plain"
setting() { sed -n "s/^$1:BOOL=//p" "$build/CMakeCache.txt"; }
cmake -S . -B "$plain" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXO_SANITIZE=OFF -DVEXO_BUILD_BENCHMARKS=ON \
  -DVEXO_GAME_DIGEST=0123456789abcdef -DVEXO_LIBRARY_BATCHES="$(setting VEXO_LIBRARY_BATCHES)" \
  -DVEXO_TEST_BATCHES="$(setting VEXO_TEST_BATCHES)" > "$plain/configure.log" 2>&1 || {
  cat "$plain/configure.log" >&2
  exit 1
}

# Every batch that a build compiles (the ones its build file names: a folder may keep older
# ones), by its file, with the build folder's own path taken out of the generated sources' paths.
batches() {
  local root
  root="$(cd "$1" && pwd)"
  (cd "$1" && grep -oE '[^ $]*/Unity/unity_[0-9]+_cxx\.cxx' build.ninja | sed "s|^$root/||" | LC_ALL=C sort -u |
    while read -r unit; do
      echo "== $unit"
      sed "s|$root/|<build>/|g" "$unit"
    done)
}
if ! diff -u <(batches "$plain") <(batches "$build") > "$plain/batches.diff"; then
  echo "The batches of $build differ from those of the plain build ($plain):" >&2
  cat "$plain/batches.diff" >&2
  echo "A source with options of its own must stay out of batches in every build (vexo_sanitized_sources)," >&2
  echo "and a target's sources must not depend on the build's settings." >&2
  exit 1
fi
echo "$build compiles the same $(batches "$build" | grep -c '^== ') batches as the plain build."
