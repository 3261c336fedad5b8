#!/usr/bin/env bash
# Installs what is needed, builds the benchmarks in a plain optimised build of their own
# (build-bench: no sanitizers) and runs each one; every benchmark prints its figures beside
# the limit it is measured against. Arguments go to each benchmark (Google Benchmark's
# options, for example --benchmark_min_time=0.1). BENCH_JOBS sets the build's parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXO_SANITIZE=OFF -DVEXO_BUILD_BENCHMARKS=ON
cmake --build build-bench -j "${BENCH_JOBS:-$(nproc)}" --target bench/all

status=0
for benchmark in build-bench/bench/*_bench; do
  [ -x "$benchmark" ] || continue
  echo "== $(basename "$benchmark")"
  "$benchmark" "$@" || { echo "$(basename "$benchmark") failed" >&2; status=1; }
done
exit $status
