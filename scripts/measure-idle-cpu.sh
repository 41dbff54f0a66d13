#!/usr/bin/env bash
# Measures what a host process spends on one instance that plays nothing, for VINDRA (program 0)
# and for synthv1 (Debian's synthv1-lv2, default patch) through the same lilv host
# (build/bench/vindra_host_speed): the process's CPU time over a hold of 20 s (or the seconds
# given), after a second of start-up, in percent of one core. Both plug-ins back to back in each
# setting:
#   held      the instance is activated and never run (a host with its transport stopped and
#             its audio engine off), no editor;
#   running   the host's audio thread runs it in 512-sample blocks at 48 kHz in real time, with no
#             note playing (a session open in a running host);
# each with an X display (a private Xvfb, as on a desktop) and headless (DISPLAY naming no server).
#
#   bash scripts/measure-idle-cpu.sh [SECONDS] [CORE]   (the tool pinned to CORE, default the last)
#
# Needs a build with the benchmarks (bash scripts/test.sh, or cmake -DVINDRA_BUILD_BENCH=ON);
# installs synthv1-lv2 when it is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-20}"
core="${2:-$(($(nproc) - 1))}"
. scripts/speed-tool.sh measure-idle-cpu

# figure COMMAND...: the percentage the command's tool prints; "${pin[@]}" before the tool pins it.
pin=(taskset -c "$core")
figure() {
    "$@" 2>/dev/null | awk '$1 ~ /_pct$/ { printf "%.2f %% of a core", $2 }'
}

echo "# pinned to core $core, $seconds s a figure; load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "| Setting | VINDRA | synthv1 |"
echo "|---|---|---|"
for mode in idle running; do
    setting="held, never run"
    [ "$mode" = running ] && setting="running, no note"
    echo "| $setting, with an X display | $(figure bash scripts/own-display.sh "${pin[@]}" "$tool" "$mode" "$seconds") | $(figure bash scripts/own-display.sh "${pin[@]}" "$tool" --plugin "$synthv1" "$mode" "$seconds") |"
    # synthv1's Qt needs a display or its offscreen platform.
    echo "| $setting, headless | $(figure env DISPLAY=:9999 "${pin[@]}" "$tool" "$mode" "$seconds") | $(figure env DISPLAY=:9999 QT_QPA_PLATFORM=offscreen "${pin[@]}" "$tool" --plugin "$synthv1" "$mode" "$seconds") |"
done
echo "# load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
