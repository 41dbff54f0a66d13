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
# A test that fails is run once more, and a pass on that second run counts as a pass; every such
# test is named at the end, so that none passes silently.
cd build
status=0
ctest --output-on-failure -j "$(nproc)" --repeat until-pass:2 --output-log Testing/Temporary/LastRun.log || status=$?
echo
bash ../scripts/retried-tests.sh Testing/Temporary/LastTest.log || true
# The run still ends on ctest's count.
grep -E '^[0-9]+% tests passed' Testing/Temporary/LastRun.log | tail -n 1 || true
exit "$status"
