#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, ASan and UBSan) and runs each
# for a bounded time on a copy of the fixtures, so the corpus in git is
# never written to: the drawing-file reader, then the renderer, which draws
# every drawing the reader accepts as qmdtool render and the view do. Fails
# on any crash, hang or sanitizer report; the input that caused it is kept
# under build/fuzz/artifacts/, named after its target.
#
#   scripts/fuzz.sh [SECONDS] [libFuzzer options...]   (default 60 seconds each)
#
# QUILLMAR_FUZZ_BUILD names another build directory than build/fuzz.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true
build="${QUILLMAR_FUZZ_BUILD:-build/fuzz}"

cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" --target drawing_file_fuzz render_fuzz

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$build/artifacts"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# Font configuration keeps its caches until the process ends.
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp}"

# One target on its own copy of the corpus. The per-input time limit is far
# above what a sound input takes, so only a real hang trips it.
failed=0
run() {
    local target="$1"
    shift
    local log="$build/$target.log"
    cp -R tests/data/qmd "$work/$target"
    # The fuzzer reports every new input; keep that in a log and show the end.
    if ! "$build/fuzz/$target" \
        -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$build/artifacts/$target-" "$@" "$work/$target" >"$log" 2>&1; then
        tail -n 60 "$log"
        echo "fuzzing $target found a failure; the input is under $build/artifacts/" >&2
        failed=1
        return
    fi
    echo "$target:"
    grep -E '^(Done|stat::)' "$log" || true
}

run drawing_file_fuzz "$@"
run render_fuzz "$@"
exit "$failed"
