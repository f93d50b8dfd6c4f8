#!/usr/bin/env bash
# Wall time (median of RUNS) and peak memory of sarvik-cli on generated jobs, beside the plain Python
# script doing the same table. Usage: bench/cli_bench.sh BUILD_DIR [RUNS]
# BUILD_DIR is a release build with -DSARVIK_BUILD_BENCH=ON (it holds bin/sarvik-cli and bin/make_job);
# MAKE_JOB names another job writer, to time an older build on the same jobs.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$1
runs=${2:-11}
cli="$build/bin/sarvik-cli"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

# Prints "median_ms max_rss_kib" of a command run $runs times, output thrown away.
measure() {
    local times=() rss=0
    for ((i = 0; i < runs; i++)); do
        local t0=$EPOCHREALTIME
        /usr/bin/time -f '%M' -o "$work/time" "$@" >/dev/null
        local t1=$EPOCHREALTIME
        read -r kib <"$work/time"
        times+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%d", (b - a) * 1000 }')")
        ((kib > rss)) && rss=$kib
    done
    printf '%s %s\n' "$(printf '%s\n' "${times[@]}" | median)" "$rss"
}

for items in 1000 10000 100000; do
    job="$work/job-$items.sarvik"
    "${MAKE_JOB:-$build/bin/make_job}" "$items" "$job"
    bytes=$(stat -c %s "$job")
    for command in table check; do
        read -r ms kib < <(measure "$cli" "$command" "$job")
        printf '%-7s %7d items %9d bytes  %6d ms  %7.1f MiB peak  %10.0f items/s\n' \
            "$command" "$items" "$bytes" "$ms" "$(awk -v k="$kib" 'BEGIN { print k / 1024 }')" \
            "$(awk -v n="$items" -v m="$ms" 'BEGIN { print (m > 0 ? n * 1000 / m : 0) }')"
    done
    if [[ $items == 100000 ]]; then
        read -r ms kib < <(measure python3 "$here/table_baseline.py" "$job")
        printf '%-7s %7d items %9d bytes  %6d ms  %7.1f MiB peak  (plain Python script)\n' \
            python "$items" "$bytes" "$ms" "$(awk -v k="$kib" 'BEGIN { print k / 1024 }')"
    fi
done
