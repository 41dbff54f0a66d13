#!/usr/bin/env bash
# Builds the bundle and the tests with AddressSanitizer + UndefinedBehaviorSanitizer in a build
# directory of their own (build-asan) and runs the unit and host tests there. Not part of the CI
# run: the instrumented suite is several times slower. Every sanitizer report goes to
# build-asan/sanitizer-logs/; the run fails when a test fails or any report was written, and the
# summary at the end says which, after the tests skipped in this build and why (the tests that
# start jalv or Ardour: those hosts cannot load the instrumented plug-in).
#   scripts/sanitize.sh [ctest arguments, e.g. -R SavedState]
# VINDRA_JOBS sets the build's and the tests' parallelism (default: all processors).
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build="$root/build-asan"
logs="$build/sanitizer-logs"

rm -rf "$logs"
mkdir -p "$logs"
# One report file per process (log_path appends the pid). The plug-in keeps framework singletons
# until the process ends, so leak checking would only list those: it stays off. Set before the
# build too: the build lists the tests by running the instrumented executables.
export ASAN_OPTIONS="log_path=$logs/asan:detect_leaks=0:abort_on_error=0:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="log_path=$logs/ubsan:print_stacktrace=1:report_error_type=1"

jobs="${VINDRA_JOBS:-$(nproc)}"
launcher=()
command -v ccache > /dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVINDRA_ASAN=ON \
      -DVINDRA_BUILD_TESTS=ON -DVINDRA_BUILD_BENCH=OFF "${launcher[@]}" || exit 1
# The bundle's description is written at build time by loading the plug-in; without DISPLAY the
# framework would connect to ":0", which may be some other program's short-lived server.
DISPLAY=:65000 cmake --build "$build" -j "$jobs" || exit 1

cd "$build"
ctest --output-on-failure -j "$jobs" --timeout 1800 "$@"
status=$?

echo
echo "== skipped tests"
awk '/: Skipped$/ { getline reason; skipped = 1; next }
     skipped && /\[  SKIPPED \]/ { sub (/.*\[  SKIPPED \] /, ""); sub (/ \([0-9]+ ms\)$/, ""); print $0 ": " reason; skipped = 0 }' \
    Testing/Temporary/LastTest.log 2>/dev/null

echo
echo "== sanitizer reports"
reports=0
for f in "$logs"/*; do
    [ -e "$f" ] || continue
    reports=$((reports + 1))
    echo "-- $f"
    grep -E "ERROR: AddressSanitizer|ERROR: LeakSanitizer|runtime error:|SUMMARY:" "$f" | sort | uniq -c | head -20
done
[ "$reports" = 0 ] && echo "none"

echo
if [ "$status" = 0 ] && [ "$reports" = 0 ]; then
    echo "sanitize: PASSED (every test passed, no sanitizer report)"
    exit 0
fi
echo "sanitize: FAILED ($([ "$status" = 0 ] && echo "every test passed" || echo "failing tests above"), $reports process(es) with a sanitizer report)"
exit 1
