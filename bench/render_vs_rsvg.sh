#!/usr/bin/env bash
# qmdtool render of the full drawing (about 900 mixed objects, a third of
# them turned, some text) to PNG at 150 dots per inch, against rsvg-convert
# rendering our SVG of the same sheet: both processes timed alternately,
# several times, and the median of each and their ratio printed.
#
#   bench/render_vs_rsvg.sh [BUILD_DIR] [RUNS]     (default build/default, 9)
#
# QMDTOOL names another qmdtool to time (an older build, say).
set -euo pipefail

build=${1:-build/default}
runs=${2:-9}
tool=${QMDTOOL:-$build/tools/qmdtool}
writer=$build/bench/write_full_drawing
for f in "$tool" "$writer"; do
    if [ ! -x "$f" ]; then
        echo "render_vs_rsvg: $f is not built" >&2
        exit 1
    fi
done
if ! command -v rsvg-convert >/dev/null; then
    echo "render_vs_rsvg: rsvg-convert is missing (scripts/setup.sh installs it)" >&2
    exit 1
fi

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$writer" "$dir/full.qmd" >/dev/null
"$tool" --dpi 150 render "$dir/full.qmd" "$dir/full.svg"
# The raster operations and the opaque gaps of styled pens become blend
# modes and masks, which cost rsvg-convert most of its time; the same SVG
# without them is an easier (and different) picture, timed as a fairer floor.
sed -e 's/ style="mix-blend-mode:[a-z-]*"//g' -e 's/ mask="url(#mask[0-9]*)"//g' \
    "$dir/full.svg" >"$dir/plain.svg"

# Microseconds one command takes as a whole process.
elapsed() {
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    echo $(((end - start) / 1000))
}

median() {
    printf '%s\n' "$@" | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'
}

ours=()
theirs=()
plain=()
# One round of each first, unmeasured, so that both start from a warm cache.
"$tool" --dpi 150 render "$dir/full.qmd" "$dir/out.png"
rsvg-convert "$dir/full.svg" -o "$dir/rsvg.png"
for ((i = 0; i < runs; ++i)); do
    ours+=("$(elapsed "$tool" --dpi 150 render "$dir/full.qmd" "$dir/out.png")")
    theirs+=("$(elapsed rsvg-convert "$dir/full.svg" -o "$dir/rsvg.png")")
    plain+=("$(elapsed rsvg-convert "$dir/plain.svg" -o "$dir/plain.png")")
done

q=$(median "${ours[@]}")
r=$(median "${theirs[@]}")
p=$(median "${plain[@]}")
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "qmdtool render to PNG: median $((q / 1000)).$(((q % 1000) / 100)) ms over $runs runs"
echo "rsvg-convert of the SVG: median $((r / 1000)).$(((r % 1000) / 100)) ms over $runs runs"
echo "rsvg-convert of the SVG without blend modes and masks: median $((p / 1000)).$(((p % 1000) / 100)) ms"
awk -v q="$q" -v r="$r" 'BEGIN {printf "rsvg-convert / qmdtool: %.2f\n", r / q}'
awk -v q="$q" -v p="$p" 'BEGIN {printf "rsvg-convert without blend modes and masks / qmdtool: %.2f\n", p / q}'
