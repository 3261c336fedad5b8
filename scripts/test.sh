#!/usr/bin/env bash
# Installs what is needed, builds everything once and runs every test once. In this build
# the code that handles outside input, threads and memory (the runtime, the OS runtime,
# the port with its loaders and pak files, the platform layer and the audio microcode)
# runs under AddressSanitizer and UndefinedBehaviorSanitizer in every test; the
# translated game code, the UI and the test sources are built plainly.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
jobs=$(nproc)

# The game code's groups (TranslatedFuncs/batches.cmake) share a unit: a source edited since its
# group was made must still keep no name alike with its batch-mates. Read in seconds, before the
# build that such a clash could break or silently change.
python3 tools/game_batches/game_batches.py check

# Line tables are all the debug information a test failure's backtrace needs, and they cost a
# fraction of full debug information to compile and link.
# The benchmarks are built here too, so that this build compiles every unit that the program's
# build (scripts/run.sh) and the benchmarks' build compile; scripts/bench.sh runs them, in a plain
# optimised build of their own, whose batches of sources the check below keeps equal to these.
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXO_SANITIZE=ON -DVEXO_BUILD_BENCHMARKS=ON \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
bash scripts/check_batches.sh build-test
cmake --build build-test -j "$jobs"
# A suite on lavapipe that builds the ubershader set in each of its cases (the State rendering to
# RAM) takes over 300 s when every core runs another such suite beside it.
# The tests run with the sanitizer settings compiled into every program of the build
# (cmake/sanitizer_defaults.cpp), as they do when run by hand: nothing goes in the environment.
ctest --test-dir build-test --output-on-failure --timeout 600 -j "$jobs"
build-test/TranslatedFuncs/game_coverage
