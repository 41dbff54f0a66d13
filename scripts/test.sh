#!/usr/bin/env bash
# Installs the dependencies, builds the bundle, the tests and the benchmarks, and runs every test.
# It uses the build tree of scripts/build.sh with the same options plus the tests and the
# benchmarks, so a bundle built there is not compiled again.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVINDRA_BUILD_TESTS=ON -DVINDRA_BUILD_BENCH=ON
# Writing the bundle's description builds the editor, which needs no display. Give it one that
# does not exist: with DISPLAY unset the framework would try ":0", which may be any X server that
# happens to be there (and vanish mid-build).
DISPLAY=:9999 cmake --build build -j "$(nproc)"

# Each test process gets its own virtual X display (scripts/own-display.sh, set in tests/).
cd build
ctest --output-on-failure -j "$(nproc)" --repeat until-pass:2
