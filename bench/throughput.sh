#!/usr/bin/env bash
# Measures, by hand (never run by CI), two throughputs against the plain tools doing the same work
# on the same files, in CPU time (user + system, every thread), so that a busy machine changes the
# figures less than it would change wall-clock times:
#   - reading the generated folder of 10,000 notes (BM_GeneratedFolderReadCPU: the listing, the
#     background reading and the main thread's taking of every text) against `grep -rc` over it;
#   - the autosave of a 32 MiB note (BM_Autosave32MiBCPU: from the pause in typing until the file
#     is written; BM_Autosave32MiBWideCPU: the same with an emoji in it; the Crlf variants: both
#     with CRLF line ends) against `cp` of that file.
# Each tool and each benchmark runs RUNS times (default 7); the median is printed, and the ratio
# of the medians (a benchmark's run is the mean over its own iterations).
# Usage: bench/throughput.sh BENCH_BUILD_DIR [folder|autosave]...
# The files stay in QUILLORY_BENCH_NOTES (default: <temp>/quillory-bench-notes).
set -u

build=${1:?usage: throughput.sh BENCH_BUILD_DIR [folder|autosave]...}
shift
what=("${@:-folder}")
[[ $# -eq 0 ]] && what=(folder autosave)
bench="$build/bench/quillory_bench"
[[ -x "$bench" ]] || { echo "needs $bench (configure with -DQUILLORY_BUILD_BENCH=ON)"; exit 1; }
runs=${RUNS:-7}
export QUILLORY_BENCH_NOTES=${QUILLORY_BENCH_NOTES:-${TMPDIR:-/tmp}/quillory-bench-notes}
export QT_QPA_PLATFORM=offscreen
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# CPU milliseconds (user + system) of one run of a command.
cpu_ms() {
    local TIMEFORMAT='%3U %3S' out
    out=$( { time "$@" >/dev/null 2>&1; } 2>&1 )
    awk '{ printf "%d\n", ($1 + $2) * 1000 + 0.5 }' <<<"$out"
}
# The median CPU milliseconds of $runs runs of a command.
median_cpu_ms() {
    local i
    for ((i = 0; i < runs; ++i)); do cpu_ms "$@"; done | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'
}
# The CPU milliseconds of one benchmark, by its full name: the median of $runs repetitions, each
# the mean of the benchmark's own iterations.
bench_cpu_ms() {
    "$bench" --benchmark_filter="^$1/" --benchmark_repetitions="$runs" --benchmark_report_aggregates_only=true \
        --benchmark_format=json 2>/dev/null |
        jq -r --arg name "$1/" '.benchmarks[] | select((.name | startswith($name)) and .aggregate_name == "median") |
            (.cpu_time * (if .time_unit == "ms" then 1 elif .time_unit == "us" then 0.001 else 1e-6 end)) | floor'
}
ratio() {
    awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.1f", a / b; else print "-" }'
}

for item in "${what[@]}"; do
    case "$item" in
    folder)
        folder="$QUILLORY_BENCH_NOTES/generated"
        # The benchmark writes the folder on its first run; this one also warms the page cache.
        [[ -e "$folder/.complete" ]] || "$bench" --benchmark_filter='^BM_GeneratedFolderListing/' >/dev/null 2>&1
        grep -rc riga "$folder" >/dev/null
        grep_ms=$(median_cpu_ms grep -rc riga "$folder")
        model_ms=$(bench_cpu_ms BM_GeneratedFolderReadCPU)
        printf 'folder of %s notes, %s bytes\n' "$(find "$folder" -type f -not -name '.*' | wc -l)" \
            "$(du -sb --apparent-size "$folder" | cut -f1)"
        printf '  grep -rc             %6d ms CPU\n' "$grep_ms"
        printf '  background read      %6d ms CPU  (%s x grep)\n' "$model_ms" "$(ratio "$model_ms" "$grep_ms")"
        ;;
    autosave)
        # A note of Latin-1 text, and one with an emoji in its first line (kept in UTF-16); the
        # same two with CRLF line ends.
        for kind in autosave:BM_Autosave32MiBCPU autosave-wide:BM_Autosave32MiBWideCPU \
            autosave-crlf:BM_Autosave32MiBCrlfCPU autosave-wide-crlf:BM_Autosave32MiBWideCrlfCPU; do
            note="$QUILLORY_BENCH_NOTES/${kind%%:*}/Grande.txt"
            [[ -e "$note" ]] || "$bench" --benchmark_filter="^${kind#*:}/" >/dev/null 2>&1
            cat "$note" >/dev/null
            cp_ms=$(median_cpu_ms cp "$note" "$scratch/copy.txt")
            save_ms=$(bench_cpu_ms "${kind#*:}")
            printf 'note of %s bytes (%s)\n' "$(stat -c %s "$note")" "${kind%%:*}"
            printf '  cp                   %6d ms CPU\n' "$cp_ms"
            printf '  autosave             %6d ms CPU  (%s x cp)\n' "$save_ms" "$(ratio "$save_ms" "$cp_ms")"
        done
        ;;
    *)
        echo "unknown measure: $item (folder or autosave)"
        exit 2
        ;;
    esac
done
printf 'load average: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
