#!/usr/bin/env bash
# Measures what a host holding one VINDRA instance, with no editor open and no audio running,
# spends on it: the CPU time of a lilv host process (build-tests/tests/vindra_hold_host) over a
# hold of 20 s (or the seconds given), in percent of one core. Twice: with an X display (a
# private Xvfb, as on a desktop) and headless (DISPLAY naming no server).
# Needs a build of the tests (bash scripts/test.sh, or cmake with -DVINDRA_BUILD_TESTS=ON).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-20}"
tool="${VINDRA_HOLD_HOST:-build-tests/tests/vindra_hold_host}"
if [ ! -x "$tool" ]; then
    echo "measure-idle-cpu: $tool is not built (cmake --build build-tests --target vindra_hold_host)" >&2
    exit 1
fi

echo "with an X display: $(bash scripts/own-display.sh "$tool" idle "$seconds")"
echo "headless:          $(DISPLAY=:9999 "$tool" idle "$seconds")"
