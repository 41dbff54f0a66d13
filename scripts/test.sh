#!/usr/bin/env bash
# Installs the dependencies, builds the bundle, the tests and the benchmarks, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build-tests -DCMAKE_BUILD_TYPE=Release -DVINDRA_BUILD_TESTS=ON -DVINDRA_BUILD_BENCH=ON
cmake --build build-tests -j "$(nproc)"

# The editor tests need a display: run everything under a virtual X server.
cd build-tests
xvfb-run -a -s "-screen 0 1920x1200x24" ctest --output-on-failure -j "$(nproc)" --repeat until-pass:2
