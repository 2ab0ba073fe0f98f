#!/usr/bin/env bash
# Builds the model and widget tests with AddressSanitizer and UBSan into build-asan/ (or
# $QUILLORY_ASAN_BUILD_DIR) and runs them; a fault found stops its test with a report in its log.
# Kept out of CI: building and running under the sanitizers takes far longer than a 2-core
# runner allows. Leak checking is off: Qt, fontconfig and the ICU data keep allocations for the
# whole process on purpose, and those reports would bury the faults this run is for.
#   bash scripts/run-asan.sh                  # every model and widget test
#   bash scripts/run-asan.sh 'NotesStore*'    # a gtest filter
#   SUITES=quillory_model_tests bash scripts/run-asan.sh   # one suite only
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QUILLORY_ASAN_BUILD_DIR:-$root/build-asan}"
filter="${1:-*}"
jobs="${JOBS:-$(nproc)}"
read -r -a suites <<< "${SUITES:-quillory_model_tests quillory_view_tests}"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLORY_SANITIZE=ON \
    -DQUILLORY_BUILD_TESTS=ON -DQUILLORY_BUILD_APP=ON "${launcher[@]}" >/dev/null
cmake --build "$build" --target "${suites[@]}" fake_tarq --parallel "$jobs"

export TZ=Europe/Rome LANG=C.UTF-8 LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES='qt.qpa.*=false'
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# One process per test, as ctest runs them: some state is set once per process (the home
# folder GIO's Trash resolves, for one), so a suite run whole in one process fails where each
# test alone passes.
failures="$build/asan-failures.txt"
: > "$failures"
for suite in "${suites[@]}"; do
    "$build/tests/$suite" --gtest_list_tests --gtest_filter="$filter" \
        | awk '/^[^ ]/ { suite = $1 } /^  / { print suite $1 }' \
        | xargs -P "$jobs" -I{} sh -c '"$1" --gtest_filter="$2" >"$3/asan-$(printf %s "$2" | tr / _).log" 2>&1 || echo "$2" >>"$4"' \
            sh "$build/tests/$suite" {} "$build" "$failures"
done
if [[ -s "$failures" ]]; then
    echo "Failed under ASan/UBSan (logs in $build/asan-<test>.log):"
    sort "$failures"
    exit 1
fi
echo "No fault found."
