#!/usr/bin/env bash
# The memory a host process holds for one instance: VINDRA (program 0) against synthv1 (Debian's
# synthv1-lv2, default patch), each in the same lilv host (build/bench/vindra_host_speed) running
# silent blocks at 48 kHz for SECONDS (default 6), headless. Prints the process's resident set
# (VmRSS: its own heap and the pages of its libraries it has touched) and peak (VmHWM), read from
# /proc at the end of the run, and what of the resident set is the process's own (RssAnon).
#
#   bash scripts/measure-memory.sh [SECONDS] [--bundle LABEL=DIR]...
#
# Needs a build with the benchmarks (bash scripts/test.sh, or cmake -DVINDRA_BUILD_BENCH=ON);
# installs synthv1-lv2 when it is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=6
others=()
while [ $# -gt 0 ]; do
    case "$1" in
        --bundle) others+=("$2"); shift 2 ;;
        [0-9]*) seconds="$1"; shift ;;
        *) sed -n '2,/^set -euo/p' "$0" | sed '$d' >&2; exit 1 ;;
    esac
done
. scripts/speed-tool.sh measure-memory
export DISPLAY=:9999 QT_QPA_PLATFORM=offscreen

# memory LABEL ARGS...: runs the tool and reads its memory a second before it ends.
memory() {
    local label="$1"
    shift
    "$tool" "$@" running "$seconds" > /dev/null 2>&1 &
    local pid=$!
    sleep "$((seconds > 1 ? seconds - 1 : 1))"
    awk -v label="$label" '
        /^VmRSS/ { rss = $2 } /^VmHWM/ { hwm = $2 } /^RssAnon/ { anon = $2 }
        END { printf "| %s | %.1f | %.1f | %.1f |\n", label, rss / 1024, hwm / 1024, anon / 1024 }' "/proc/$pid/status"
    wait "$pid" || true
}

echo "| Plug-in | Resident MiB | Peak MiB | Own (anonymous) MiB |"
echo "|---|---|---|---|"
memory "VINDRA"
for other in ${others[@]+"${others[@]}"}; do
    memory "VINDRA ${other%%=*}" --bundle "${other#*=}"
done
memory "synthv1" --plugin "$synthv1"
