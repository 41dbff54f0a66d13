#!/usr/bin/env bash
# Builds the bundle and the tests with AddressSanitizer + UndefinedBehaviorSanitizer in a build
# directory of their own (build-asan) and runs the unit and host tests there. Not part of the CI
# run: the instrumented suite is several times slower. Every sanitizer report goes to
# build-asan/sanitizer-logs/; the summary at the end lists the files that hold one.
#   scripts/sanitize.sh [ctest arguments, e.g. -R SavedState]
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

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVINDRA_ASAN=ON \
      -DVINDRA_BUILD_TESTS=ON -DVINDRA_BUILD_BENCH=OFF || exit 1
# The bundle's description is written at build time by loading the plug-in; without DISPLAY the
# framework would connect to ":0", which may be some other program's short-lived server.
DISPLAY=:65000 cmake --build "$build" -j "$(nproc)" || exit 1

cd "$build"
ctest --output-on-failure -j "$(nproc)" --timeout 1800 "$@"
status=$?

echo
echo "== sanitizer reports"
found=0
for f in "$logs"/*; do
    [ -e "$f" ] || continue
    found=1
    echo "-- $f"
    grep -E "ERROR: AddressSanitizer|runtime error:|SUMMARY:" "$f" | sort | uniq -c | head -20
done
[ "$found" = 0 ] && echo "none"
exit $(( status != 0 || found != 0 ))
