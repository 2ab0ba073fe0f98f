#!/usr/bin/env bash
# Builds the benchmarks (optimised, no tests) into build-bench/ and runs them; arguments go
# to Google Benchmark, e.g. --benchmark_filter=Json
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-bench"
bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLORY_BUILD_BENCH=ON \
    -DQUILLORY_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target quillory_bench --parallel "$(nproc)"
exec "$build/bench/quillory_bench" "$@"
