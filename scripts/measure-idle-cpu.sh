#!/usr/bin/env bash
# What a host process spends, thread by thread, on one instance that plays nothing: VINDRA
# (program 0) against synthv1 (Debian's synthv1-lv2, default patch). For each thread of the
# host, the CPU time the scheduler charged it (/proc/PID/task/TID/schedstat) over SECONDS after
# SETTLE seconds of start-up, in % of one core, and its wake-ups per second (voluntary context
# switches). The cases:
#   jalv          jalv, the console host, on a JACK server with the dummy backend (jackd -d dummy)
#                 at 48 kHz in 256-sample periods: a session running, no note, no editor
#   jalv-generic  jalv.gtk3 -g on the same server: the host's own generic controls, no editor
#   jalv-editor   jalv.gtk3 on the same server, showing the plug-in's editor
#   held          build/bench/vindra_host_speed idle: a lilv host holding the activated instance
#                 and never running it (transport stopped, audio engine off), no editor
#   running       build/bench/vindra_host_speed running: the same host running it in 512-sample
#                 blocks paced in real time, no note
# The host and its JACK server are pinned to one core, on a private Xvfb display (as on a
# desktop; VINDRA opens none without its editor). Each round measures every case once for each
# plug-in, the plug-ins alternating, so that a change of load falls on all of them alike. Prints
# a table per case: each thread's role (see scripts/thread-cpu.sh), median [min - max] over the
# rounds, in % of one core, and the median wake-ups per second; the JACK server's process beside.
#
#   bash scripts/measure-idle-cpu.sh [--seconds S] [--settle S] [--rounds R] [--core N]
#                                    [--only CASE,...] [--bundle LABEL=DIR]...
#
#   --seconds S       the measured stretch of each run (default 30); --settle S: start-up left
#                     out before it (default 5)
#   --rounds R        rounds (default 3)
#   --core N          the core everything is pinned to (default: the last one)
#   --only LIST       these cases only (default jalv,jalv-generic,jalv-editor,held,running)
#   --bundle L=DIR    also another VINDRA bundle, labelled L (e.g. a build of an older commit);
#                     "now" names this build's (default build/Vindra_artefacts/Release/LV2/VINDRA.lv2)
#
# Needs a build with the benchmarks (bash scripts/test.sh, or cmake -DVINDRA_BUILD_BENCH=ON), and
# jalv, jackd2 and Xvfb (scripts/install-deps.sh); installs synthv1-lv2 when it is missing. Takes
# about (SECONDS + SETTLE + 3) s per case, plug-in and round: 20 minutes with the defaults.
set -euo pipefail
cd "$(dirname "$0")/.."

args=("$@")
seconds=30
settle=5
rounds=3
core=$(($(nproc) - 1))
cases=jalv,jalv-generic,jalv-editor,held,running
others=()
while [ $# -gt 0 ]; do
    case "$1" in
        --seconds) seconds="$2"; shift 2 ;;
        --settle) settle="$2"; shift 2 ;;
        --rounds) rounds="$2"; shift 2 ;;
        --core) core="$2"; shift 2 ;;
        --only) cases="$2"; shift 2 ;;
        --bundle) others+=("$2"); shift 2 ;;
        *) sed -n '2,/^set -euo/p' "$0" | sed '$d' >&2; exit 1 ;;
    esac
done

. scripts/speed-tool.sh measure-idle-cpu
. scripts/thread-cpu.sh

# Every run on one private display of this script's own.
if [ -z "${VINDRA_IDLE_OWN_DISPLAY:-}" ]; then
    VINDRA_IDLE_OWN_DISPLAY=1 exec bash scripts/own-display.sh bash "$0" "${args[@]+"${args[@]}"}"
fi
vindra=https://zelmora.audio/plugins/vindra
bundle=build/Vindra_artefacts/Release/LV2/VINDRA.lv2

work=$(mktemp -d)
running=()
# Ends what this script started, even when it is stopped half way.
finish() {
    for p in "${running[@]+"${running[@]}"}"; do kill "$p" 2> /dev/null || true; done
    rm -rf "$work"
}
trap finish EXIT
trap 'exit 1' INT TERM
results="$work/results"
: > "$results"

# The plug-ins: "label|uri|bundle dir" (empty for synthv1's, in the system folders). Each VINDRA
# bundle gets a folder of its own that holds only it, so that jalv finds exactly that one.
variants=()
bundleFolder() {
    mkdir -p "$work/lv2-$1"
    ln -s "$(cd "$2" && pwd)" "$work/lv2-$1/VINDRA.lv2"
    echo "$work/lv2-$1/VINDRA.lv2"
}
for o in "${others[@]+"${others[@]}"}"; do
    [ "${o%%=*}" = now ] && bundle="${o#*=}"
done
variants+=("now|$vindra|$(bundleFolder now "$bundle")")
for o in "${others[@]+"${others[@]}"}"; do
    [ "${o%%=*}" = now ] || variants+=("${o%%=*}|$vindra|$(bundleFolder "${o%%=*}" "${o#*=}")")
done
variants+=("synthv1|$synthv1|")
pin=(taskset -c "$core")

# measure CASE LABEL ROUND PID [SERVER_PID]: the threads of PID (and the server's total) over
# the measured stretch, appended to the results.
measure() {
    local name="$1" label="$2" round="$3" pid="$4" server="${5:-}"
    sleep "$settle"
    thread_snapshot "$pid" > "$work/a"
    thread_snapshot "${server:-$pid}" > "$work/sa"
    sleep "$seconds"
    thread_snapshot "$pid" > "$work/b"
    thread_snapshot "${server:-$pid}" > "$work/sb"
    thread_roles "$pid" "$seconds" "$work/a" "$work/b" | sed "s/^/$name $label $round /" >> "$results"
    if [ -n "$server" ]; then
        thread_roles "$server" "$seconds" "$work/sa" "$work/sb" | awk -v p="$name $label $round" \
            '$1 == "total" { print p, "jackd(server)", $2, $3 }' >> "$results"
    fi
}

# run_jalv CASE LABEL ROUND URI BUNDLE HOST [ARGS...]: a JACK dummy server and the host on it.
run_jalv() {
    local name="$1" label="$2" round="$3" uri="$4" bundleDir="$5"
    shift 5
    local home="$work/home" server="vindra-idle-$$-$RANDOM" path="/usr/lib/lv2:/usr/lib/x86_64-linux-gnu/lv2"
    [ -n "$bundleDir" ] && path="$(dirname "$bundleDir"):$path"
    rm -rf "$home" && mkdir -p "$home"
    HOME="$home" JACK_DEFAULT_SERVER="$server" "${pin[@]}" jackd --no-realtime -d dummy -r 48000 -p 256 \
        > "$work/jackd.log" 2>&1 &
    local jack=$!
    running=("$jack")
    for _ in $(seq 100); do
        HOME="$home" JACK_DEFAULT_SERVER="$server" jack_lsp > /dev/null 2>&1 && break
        sleep 0.1
    done
    # The console host reads commands from its input: one held open and silent.
    rm -f "$work/input" && mkfifo "$work/input"
    exec {input}<> "$work/input"
    HOME="$home" JACK_DEFAULT_SERVER="$server" LV2_PATH="$path" "${pin[@]}" "$@" "$uri" \
        < "$work/input" > "$work/host.log" 2>&1 &
    local host=$!
    running=("$jack" "$host")
    measure "$name" "$label" "$round" "$host" "$jack"
    kill "$host" 2> /dev/null || true
    wait "$host" 2> /dev/null || true
    kill "$jack" 2> /dev/null || true
    wait "$jack" 2> /dev/null || true
    exec {input}>&-
}

# run_tool CASE LABEL ROUND URI BUNDLE MODE: the lilv host tool, held or running.
run_tool() {
    local name="$1" label="$2" round="$3" uri="$4" bundleDir="$5" mode="$6" which=()
    if [ -n "$bundleDir" ]; then which=(--bundle "$bundleDir"); else which=(--plugin "$uri"); fi
    "${pin[@]}" "$tool" "${which[@]}" "$mode" $((settle + seconds + 2)) > "$work/tool.log" 2>&1 &
    local host=$!
    running=("$host")
    measure "$name" "$label" "$round" "$host"
    wait "$host" 2> /dev/null || true
}

echo "# pinned to core $core; $seconds s a figure after $settle s, $rounds rounds; load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
IFS=, read -r -a caseList <<< "$cases"
for round in $(seq "$rounds"); do
    for name in "${caseList[@]}"; do
        for v in "${variants[@]}"; do
            IFS='|' read -r label uri bundleDir <<< "$v"
            case "$name" in
                jalv) run_jalv "$name" "$label" "$round" "$uri" "$bundleDir" jalv ;;
                jalv-generic) run_jalv "$name" "$label" "$round" "$uri" "$bundleDir" jalv.gtk3 -g ;;
                jalv-editor) run_jalv "$name" "$label" "$round" "$uri" "$bundleDir" jalv.gtk3 ;;
                held) run_tool "$name" "$label" "$round" "$uri" "$bundleDir" idle ;;
                running) run_tool "$name" "$label" "$round" "$uri" "$bundleDir" running ;;
                *) echo "unknown case $name" >&2; exit 1 ;;
            esac
        done
    done
    echo "# round $round done, load average $(cut -d' ' -f1-3 /proc/loadavg)" >&2
done
echo "# load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

# The tables: per case, a row per thread role (in the order first met), a column per plug-in.
labels=$(for v in "${variants[@]}"; do printf '%s ' "${v%%|*}"; done)
awk -v labels="$labels" -v cases="$cases" '
    function median(list,   n, v, i, j, t) {
        n = split(list, v, " ")
        for (i = 2; i <= n; ++i) for (j = i; j > 1 && v[j - 1] + 0 > v[j] + 0; --j) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
        lo = v[1]; hi = v[n]
        return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
    }
    {
        key = $1 SUBSEP $2 SUBSEP $4
        pct[key] = pct[key] " " $5; rate[key] = rate[key] " " $6
        if (!(($1 SUBSEP $4) in seen)) { seen[$1 SUBSEP $4] = 1; roles[$1] = roles[$1] " " $4 }
    }
    END {
        nl = split(labels, L, " ")
        nc = split(cases, C, ",")
        for (c = 1; c <= nc; ++c) {
            if (!(C[c] in roles)) continue
            printf "\n%s\n\n| Thread |", C[c]
            for (l = 1; l <= nl; ++l) printf " %s |", L[l]
            printf "\n|---|"
            for (l = 1; l <= nl; ++l) printf "---|"
            printf "\n"
            nr = split(roles[C[c]], R, " ")
            # "total" and the server last
            for (pass = 1; pass <= 3; ++pass)
                for (r = 1; r <= nr; ++r) {
                    kind = R[r] == "total" ? 2 : R[r] == "jackd(server)" ? 3 : 1
                    if (kind != pass) continue
                    printf "| %s |", R[r]
                    for (l = 1; l <= nl; ++l) {
                        key = C[c] SUBSEP L[l] SUBSEP R[r]
                        if (!(key in pct)) { printf " - |"; continue }
                        m = median(pct[key]); printf " %.3f [%.3f - %.3f] %%", m, lo, hi
                        printf ", %.0f/s |", median(rate[key])
                    }
                    printf "\n"
                }
        }
    }' "$results"
