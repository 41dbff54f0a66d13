# Sourced by the idle measures: what each thread of a process spends, from /proc.
#
# thread_snapshot PID: one line per thread, "tid comm cpu_ns wakeups": the CPU time the scheduler
# has charged the thread (schedstat: nanoseconds, where utime and stime count 10 ms ticks) and
# its voluntary context switches (each one a sleep, and so a wake-up after it). comm has its
# spaces made underscores.
thread_snapshot() {
    local task comm cpu wakeups
    for task in /proc/"$1"/task/*; do
        # A thread may end at any moment: then it is left out.
        { comm=$(tr ' ' _ < "$task/comm") && read -r cpu _ < "$task/schedstat" &&
            wakeups=$(awk '/^voluntary_ctxt_switches/ { print $2 }' "$task/status"); } 2> /dev/null || continue
        echo "${task##*/} $comm $cpu ${wakeups:-0}"
    done
}

# thread_roles PID SECONDS BEFORE AFTER: "role percent wakeups_per_second" for each role of the
# process's threads between two snapshots, then "total" for the whole process. A thread is named
# by its role: "main" (the process's first thread), its own name when it has one, "audio" for an
# unnamed thread that woke at least 50 times a second (a host's process thread wakes once a
# period), else "unnamed"; threads with one role are added up. A thread that began or ended
# between the snapshots counts what it spent inside them.
thread_roles() {
    awk -v pid="$1" -v secs="$2" '
        FNR == NR { cpu0[$1] = $3; wake0[$1] = $4; next }
        {
            if ($1 == pid) main = $2
            tid[++n] = $1; comm[n] = $2
            cpu[n] = $3 - (($1 in cpu0) ? cpu0[$1] : 0)
            wake[n] = $4 - (($1 in wake0) ? wake0[$1] : 0)
        }
        END {
            for (i = 1; i <= n; ++i) {
                role = comm[i]
                if (tid[i] == pid) role = "main"
                else if (comm[i] == main) role = wake[i] / secs >= 50 ? "audio" : "unnamed"
                if (!(role in pct)) order[++roles] = role
                pct[role] += cpu[i] / 1e7 / secs
                rate[role] += wake[i] / secs
                total += cpu[i] / 1e7 / secs
                totalRate += wake[i] / secs
            }
            for (r = 1; r <= roles; ++r) printf "%s %.4f %.1f\n", order[r], pct[order[r]], rate[order[r]]
            printf "total %.4f %.1f\n", total, totalRate
        }' "$3" "$4"
}
