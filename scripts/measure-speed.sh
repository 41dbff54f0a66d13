#!/usr/bin/env bash
# Speed as a user meets it: VINDRA and synthv1 (Debian's synthv1-lv2, its default patch) through
# the same lilv host (build/bench/vindra_host_speed), 48 kHz, 512-sample blocks, the same 16-note
# chord, pinned to one core, every case once per round and the rounds interleaved, so that all
# figures come from one sitting. Prints Markdown tables: median [min - max] over the rounds.
#
#   bash scripts/measure-speed.sh [--core N] [--rounds R] [--seconds S] [--isa auto,avx2,...]
#                                 [--bundle LABEL=DIR[@ISA]]... [--sweep-seconds S | --no-sweep]
#                                 [--only speed,silent,spikes,startup] [--quick]
#
#   --core N          the core every measurement is pinned to (default: the last one; pick one
#                     that top shows idle)
#   --rounds R        rounds (default 5); --seconds S: CPU seconds per speed measurement (default 2)
#   --isa LIST        VINDRA's vector builds to measure side by side, each run with VINDRA_ISA set
#                     to it (portable, avx2, avx512; auto leaves it unset: the widest the
#                     processor runs); default auto. A table names the build each variant ran
#                     (a build the processor does not run is not taken). An engine that does not
#                     read the variable runs its widest build whatever is asked.
#   --bundle L=DIR    also another VINDRA bundle, labelled L, in its automatic build or in ISA,
#                     e.g. 412fee6=/work/wt/old412/build/Vindra_artefacts/Release/LV2/VINDRA.lv2
#   --sweep-seconds S every factory program's chord, S CPU seconds each (default 0.25), against
#                     synthv1 measured the same way just before and after; --no-sweep skips it
#   --only LIST       only these measures (and no sweep unless --sweep-seconds comes after)
#   --quick           a smoke run: one round of 0.3 s, the sweep over programs 0-7 only
#
# Needs a build with the benchmarks (bash scripts/test.sh, or cmake -DVINDRA_BUILD_BENCH=ON) and
# installs synthv1-lv2 when it is missing. Takes about 5 minutes for one build and 1 to 2 more for
# each further one (a loaded machine takes longer).
set -euo pipefail
cd "$(dirname "$0")/.."

core=$(($(nproc) - 1))
rounds=5
seconds=2
isas=auto
others=()
sweepSeconds=0.25
sweepPrograms=0-296
only=speed,silent,spikes,startup
while [ $# -gt 0 ]; do
    case "$1" in
        --core) core="$2"; shift 2 ;;
        --rounds) rounds="$2"; shift 2 ;;
        --seconds) seconds="$2"; shift 2 ;;
        --isa) isas="$2"; shift 2 ;;
        --bundle) others+=("$2"); shift 2 ;;
        --sweep-seconds) sweepSeconds="$2"; shift 2 ;;
        --no-sweep) sweepSeconds=0; shift ;;
        --only) only="$2"; sweepSeconds=0; shift 2 ;;
        --quick) rounds=1; seconds=0.3; sweepSeconds=0.1; sweepPrograms=0-7; shift ;;
        *) sed -n '2,/^set -euo/p' "$0" | sed '$d' >&2; exit 1 ;;
    esac
done

. scripts/speed-tool.sh measure-speed

# Headless, as a host with no editor open: VINDRA opens no display then, and synthv1's Qt runs
# without one.
export DISPLAY=:9999 QT_QPA_PLATFORM=offscreen

# Variants of VINDRA: "label|bundle|isa", this build's bundle first.
variants=()
IFS=, read -r -a isaList <<< "$isas"
for i in "${isaList[@]}"; do
    label="now"
    [ "${#isaList[@]}" -gt 1 ] && label="now $i"
    variants+=("$label||$i")
done
for o in "${others[@]}"; do
    dir="${o#*=}"
    isa=auto
    [[ "$dir" == *@* ]] && isa="${dir##*@}" && dir="${dir%@*}"
    variants+=("${o%%=*}|$dir|$isa")
done

# pinned ISA [arguments...]: the tool pinned, with VINDRA_ISA set to ISA (unset for auto).
pinned() {
    local isa="$1"
    shift
    if [ "$isa" = auto ]; then
        env -u VINDRA_ISA taskset -c "$core" "$tool" "$@"
    else
        VINDRA_ISA="$isa" taskset -c "$core" "$tool" "$@"
    fi
}

results=$(mktemp)
builds=$(mktemp)
trap 'rm -f "$results" "$builds"' EXIT

# run KEYS CASE-NAME VARIANT-LABEL ISA [tool arguments...]: one measurement; the values named by
# KEYS (comma-separated) in its "KEY VALUE KEY VALUE ..." lines kept, and the vector build the
# tool's first line names for VINDRA.
run() {
    local key="$1" name="$2" label="$3" isa="$4"
    shift 4
    pinned "$isa" "$@" 2>/dev/null | awk -v k="$key" -v n="$name" -v l="$label" -v builds="$builds" '
        $1 == "#" && index($0, ", vector build ") { sub(/.*, vector build /, ""); print l "\t" $0 >> builds; next }
        $1 != "#" { for (i = 1; i < NF; i += 2) if (index("," k ",", "," $i ",")) printf "%s\t%s\t%s\t%s\n", $i, n, l, $(i + 1) }' >> "$results"
}

# vindra CASE-NAME MEASURE-KEY [tool arguments...]: the measurement in every VINDRA variant.
vindra() {
    local name="$1" key="$2"
    shift 2
    for v in "${variants[@]}"; do
        IFS='|' read -r label bundle isa <<< "$v"
        local args=()
        [ -n "$bundle" ] && args+=(--bundle "$bundle")
        run "$key" "$name" "$label" "$isa" "${args[@]}" "$@"
    done
}

# wants MEASURE: whether --only lets it run.
wants() { [[ ",$only," == *",$1,"* ]]; }

# spikes CASE-NAME [tool arguments...]: the spikes measure of a VINDRA case in every variant, or
# of synthv1 when the arguments name it; keeps each round's max / median and absolute figures.
spikeKeys=spike,median_us,max_us,p999_ratio,place_ratio
spikes() {
    local name="$1"
    shift
    if [ "${1:-}" = --plugin ]; then
        run "$spikeKeys" "$name" synthv1 auto "$@" --rounds 3 spikes
    else
        vindra "$name" "$spikeKeys" "$@" --rounds 3 spikes
    fi
}

echo "# $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'), $(nproc) cores, pinned to core $core"
echo "# load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for ((r = 1; r <= rounds; ++r)); do
    echo "# round $r of $rounds" >&2
    if wants speed; then
        vindra "Worst case" rtf --patch worst-case --rounds 1 --seconds "$seconds"
        vindra "Heaviest setting" rtf --patch heaviest --rounds 1 --seconds "$seconds"
        for p in 0 13 218; do
            vindra "Program $p" rtf --program "$p" --rounds 1 --seconds "$seconds"
        done
        run rtf "synthv1" synthv1 auto --plugin "$synthv1" --rounds 1 --seconds "$seconds"
    fi

    if wants silent; then
        vindra "Silent block, program 0" silent_us --program 0 --rounds 1 silent
        vindra "Silent block, worst case" silent_us --patch worst-case --rounds 1 silent
        run silent_us "Silent block" synthv1 auto --plugin "$synthv1" --rounds 1 silent
    fi

    # Three rounds of 10 s each time: one interrupt can make a round's max, and the median over
    # all rounds of the sitting outweighs it.
    if wants spikes; then
        spikes "Spikes, program 0" --program 0
        spikes "Spikes, worst case" --patch worst-case
        spikes "Spikes" --plugin "$synthv1"
    fi

    wants startup || continue
    vindra "Start-up, one core" startup_ms startup
    run startup_ms "Start-up, one core" synthv1 auto --plugin "$synthv1" startup
    # As a host starts an instance: on every core (the wavetable bank is built on several threads).
    saved=$core
    core="0-$(($(nproc) - 1))"
    vindra "Start-up, all cores" startup_ms startup
    run startup_ms "Start-up, all cores" synthv1 auto --plugin "$synthv1" startup
    core=$saved
done
echo "# load average after the rounds: $(cut -d' ' -f1-3 /proc/loadavg)"

# The build each variant ran, as the tool chose it from VINDRA_ISA (a variant that ran in more than
# one build shows each).
printf '\nVINDRA'"'"'s vector build in each variant\n\n| Variant | Vector build run |\n|---|---|\n'
awk -F'\t' '!seen[$0]++ { printf "| %s | %s |\n", $1, $2 }' "$builds"

# Median [min - max] per measure, case and variant, in the order measured.
summary=$(awk -F'\t' '
    { key = $1 "\t" $2 "\t" $3; if (!(key in n)) order[++keys] = key; v[key, ++n[key]] = $4 }
    END {
        for (k = 1; k <= keys; ++k) {
            key = order[k]; m = n[key]
            for (i = 1; i <= m; ++i) s[i] = v[key, i] + 0
            for (i = 2; i <= m; ++i) { x = s[i]; for (j = i - 1; j >= 1 && s[j] > x; --j) s[j + 1] = s[j]; s[j + 1] = x }
            med = m % 2 ? s[(m + 1) / 2] : (s[m / 2] + s[m / 2 + 1]) / 2
            printf "%s\t%s\t%s\t%s\n", key, med, s[1], s[m]
        }
    }' "$results")

labels=()
for v in "${variants[@]}"; do labels+=("${v%%|*}"); done

# table KEY RATIOS TITLE: one row per case, a column per VINDRA variant and synthv1, then (RATIOS
# 1) the first variant against each other one and against synthv1: for real-time factors the
# speed ratio (above 1 is faster), for costs the cost ratio (above 1 costs more).
table() {
    local key="$1" ratios="$2" title="$3"
    printf '%s\n' "$summary" | cut -f1 | grep -qx "$key" || return 0
    printf '\n%s\n\n| Case |' "$title"
    for l in "${labels[@]}"; do printf ' VINDRA %s |' "$l"; done
    printf ' synthv1 default |'
    if [ "$ratios" = 1 ]; then
        local what="speed"
        [ "$key" = rtf ] || what="cost"
        for l in "${labels[@]:1}"; do printf ' %s %s / %s |' "$what" "${labels[0]}" "$l"; done
        printf ' %s %s / synthv1 |' "$what" "${labels[0]}"
    fi
    printf '\n|---|'
    for _ in "${labels[@]}"; do printf -- '---|'; done
    printf -- '---|'
    if [ "$ratios" = 1 ]; then
        for _ in "${labels[@]}"; do printf -- '---|'; done
    fi
    printf '\n'
    printf '%s\n' "$summary" | awk -F'\t' -v key="$key" -v ratios="$ratios" -v labels="$(IFS='|'; echo "${labels[*]}")" '
        BEGIN { nl = split(labels, L, "|") }
        function fmt(x) { return x >= 100 ? sprintf("%.0f", x) : x >= 10 ? sprintf("%.1f", x) : sprintf("%.2f", x) }
        function cell(m, lo, hi) { return sprintf("%s [%s–%s]", fmt(m), fmt(lo), fmt(hi)) }
        function ratio(a, b) { return b > 0 ? sprintf("%.2f×", a / b) : "" }
        $1 != key { next }
        # synthv1 figures are named by the measure alone ("Silent block"), or "synthv1" for speed.
        $3 == "synthv1" { synMed[$2] = $4; synCell[$2] = cell($4, $5, $6); synOrder[++ns] = $2; next }
        { if (!($2 in seen)) { seen[$2] = 1; rows[++nr] = $2 } med[$2, $3] = $4; cells[$2, $3] = cell($4, $5, $6) }
        function row(name, s,   line, i) {
            line = "| " name " |"
            for (i = 1; i <= nl; ++i) line = line " " cells[name, L[i]] " |"
            line = line " " (s != "" ? synCell[s] : "") " |"
            if (ratios) {
                for (i = 2; i <= nl; ++i) line = line " " ratio(med[name, L[1]], med[name, L[i]]) " |"
                line = line " " (s != "" ? ratio(med[name, L[1]], synMed[s]) : "") " |"
            }
            print line
        }
        END {
            for (r = 1; r <= nr; ++r) {
                s = ""
                for (i = 1; i <= ns; ++i) if (synOrder[i] == "synthv1" || index(rows[r], synOrder[i]) == 1) s = synOrder[i]
                row(rows[r], s)
            }
        }'
}

table rtf 1 "Real-time factor (seconds of audio per CPU second of run(); higher is faster), 16-note chord held, $rounds rounds of ${seconds} s CPU"
table silent_us 1 "CPU per silent 512-sample block, µs (no voice sounding, the output below -120 dBFS for 2 s and then at exact zero for 2 s)"
table spike 0 "Per-block spikes: max / median CPU per block, a 16-note chord every 0.5 s, $((3 * rounds)) rounds of 10 s of audio"
table p999_ratio 0 "Per-block spikes without the rarest: p99.9 / median CPU per block over the 3 rounds of each run (about 2800 blocks), the same chords"
table place_ratio 0 "The dearest place in the chord's 0.5 s cycle (the strike for VINDRA): its median CPU / the median block, the same chords"
table max_us 0 "Dearest block per round, µs of CPU, the same chords"
table median_us 0 "Median block, µs of CPU, the same chords"
table startup_ms 1 "First-instance start-up, wall ms: instantiate + activate + first run, a fresh process each"

if [ "$sweepSeconds" != 0 ]; then
    echo "# sweep: every factory program, ${sweepSeconds} s CPU each" >&2
    synthv1Sweep() {
        pinned auto --plugin "$synthv1" --rounds 3 --seconds "$sweepSeconds" 2>/dev/null | awk '$1 == "rtf" { print $2 }'
    }
    before=$(synthv1Sweep)
    sweep=$(pinned "${isaList[0]}" --seconds "$sweepSeconds" sweep "$sweepPrograms" 2>/dev/null | awk '$1 == "program" { print $2, $4 }')
    after=$(synthv1Sweep)
    reference=$(printf '%s\n%s\n' "$before" "$after" | sort -g | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }')
    printf '%s\n' "$sweep" | sort -k2 -g | awk -v ref="$reference" -v s="$sweepSeconds" '
        { p[NR] = $1; r[NR] = $2; if ($2 < ref) ++below }
        END {
            printf "\nFactory programs, 16-note chord held, %s s CPU each, against synthv1 measured the same way before and after (%.1f): %d of %d below synthv1; the slowest:\n\n", s, ref, below, NR
            printf "| Program | Real-time factor | / synthv1 |\n|---|---|---|\n"
            for (i = 1; i <= 8 && i <= NR; ++i) printf "| %d | %.1f | %.2f× |\n", p[i], r[i], r[i] / ref
        }'
    echo "# load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
fi
