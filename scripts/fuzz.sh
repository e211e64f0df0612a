#!/usr/bin/env bash
# Builds the drawing-file fuzz target (clang, libFuzzer, ASan and UBSan) and
# runs it for a bounded time on a copy of the fixtures, so the corpus in git
# is never written to. Fails on any crash, hang or sanitizer report; the
# input that caused it is kept under build/fuzz/artifacts/.
#
#   scripts/fuzz.sh [SECONDS] [libFuzzer options...]     (default 60 seconds)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target drawing_file_fuzz

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -R tests/data/qmd "$work/corpus"
mkdir -p build/fuzz/artifacts

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
log=build/fuzz/fuzz.log
# The fuzzer reports every new input; keep that in a log and show the end.
if ! build/fuzz/fuzz/drawing_file_fuzz \
    -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix=build/fuzz/artifacts/ "$@" "$work/corpus" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "fuzzing found a failure; the input is under build/fuzz/artifacts/" >&2
    exit 1
fi
grep -E '^(Done|stat::)' "$log" || true
