#!/usr/bin/env bash
# Prints every test that failed and then passed when ctest ran it again (--repeat until-pass),
# read from ctest's log of every attempt: such a test counts as passed in ctest's summary.
#
# usage: retried-tests.sh <build folder>/Testing/Temporary/LastTest.log
set -euo pipefail
log="$1"
[ -r "$log" ] || { echo "retried-tests: cannot read $log" >&2; exit 2; }

# Each attempt is one block: "<i>/<n> Testing: <name>", the test's output up to "<end of output>",
# then "Test Passed." or "Test Failed." (timeouts and crashes included).
awk '
    /^[0-9]+\/[0-9]+ Testing: / { name = $0; sub(/^[0-9]+\/[0-9]+ Testing: /, "", name); ended = 0; next }
    /^<end of output>$/         { ended = 1; next }
    ended && /^Test Failed\.$/  { if (!(name in failed)) order[++n] = name; failed[name] = 1; ended = 0; next }
    ended && /^Test Passed\.$/  { passed[name] = 1; ended = 0; next }
    END {
        count = 0
        for (i = 1; i <= n; ++i)
            if (order[i] in passed)
                retried[++count] = order[i]
        if (count == 0)
        {
            print "No test needed a second run."
            exit
        }
        print count " test(s) failed, then passed when run a second time (flaky):"
        for (i = 1; i <= count; ++i)
            print "    " retried[i]
    }
' "$log"
