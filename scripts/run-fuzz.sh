#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, ASan and UBSan into build-fuzz/ and runs one of them.
#   bash scripts/run-fuzz.sh fuzz_json 60     # target name, seconds
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-fuzz"
target="${1:?name of a fuzz target, e.g. fuzz_decoding}"
seconds="${2:-60}"
bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DQUILLORY_BUILD_FUZZ=ON \
    -DQUILLORY_BUILD_TESTS=OFF -DQUILLORY_BUILD_APP=OFF >/dev/null
cmake --build "$build" --target "$target" --parallel "$(nproc)"
mkdir -p "$build/corpus/$target"
seeds=()
[ -d "$root/fuzz/corpus/$target" ] && seeds=("$root/fuzz/corpus/$target")
"$build/fuzz/$target" -max_total_time="$seconds" -max_len=65536 "$build/corpus/$target" "${seeds[@]}"
