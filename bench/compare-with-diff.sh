#!/usr/bin/env bash
# Runs the comparison benchmarks and, in the same run, `diff --minimal` and plain `diff` on the
# very files they compared: wall time (best of 5) and the number of changed lines each script
# has (lines removed + lines added), beside our own counts.
# Usage: bash bench/compare-with-diff.sh [extra Google Benchmark arguments]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dump="$(mktemp -d)"
trap 'rm -rf "$dump"' EXIT
export QUILLORY_BENCH_DUMP_DIR="$dump"
bash "$root/scripts/run-bench.sh" --benchmark_filter='BM_Diff' "$@"

best_ms() {
    local best=
    for _ in 1 2 3 4 5; do
        local start end
        start=$(date +%s%N)
        "$@" >/dev/null || true
        end=$(date +%s%N)
        local ms=$(((end - start) / 1000000))
        [[ -z "$best" || "$ms" -lt "$best" ]] && best=$ms
    done
    echo "$best"
}

printf '\n%-22s %14s %10s %14s %10s\n' "input" "diff --minimal" "lines" "diff" "lines"
for old in "$dump"/*.old.txt; do
    name=$(basename "$old" .old.txt)
    new="$dump/$name.new.txt"
    minimal_ms=$(best_ms diff --minimal "$old" "$new")
    plain_ms=$(best_ms diff "$old" "$new")
    minimal_lines=$(diff --minimal "$old" "$new" | grep -c '^[<>]' || true)
    plain_lines=$(diff "$old" "$new" | grep -c '^[<>]' || true)
    printf '%-22s %11s ms %10s %11s ms %10s\n' "$name" "$minimal_ms" "$minimal_lines" "$plain_ms" "$plain_lines"
done
