#!/usr/bin/env bash
# Start-up time: from exec of the program with a drawing to the end of the
# view's first paint that drew its objects, on a virtual X display.
#
#   bench/startup.sh [-n RUNS] [-d DRAWING] [BUILD_DIR...]
#
# BUILD_DIR defaults to build/default; each must hold a built quillmar.
# With several, they are started in turn in every round (so load changes
# hit them alike) and the median of each is printed with its ratio to the
# first. The program prints the time of that paint when
# QUILLMAR_TRACE_FIRST_PAINT is set; both sides use the wall clock, the only
# one bash has.
set -euo pipefail
export LC_ALL=C

root="$(cd "$(dirname "$0")/.." && pwd)"
runs=11
drawing="$root/tests/data/qmd/showcase.qmd"
while getopts "n:d:" opt; do
    case "$opt" in
        n) runs="$OPTARG" ;;
        d) drawing="$(realpath "$OPTARG")" ;;
        *)
            echo "usage: $0 [-n RUNS] [-d DRAWING] [BUILD_DIR...]" >&2
            exit 2
            ;;
    esac
done
shift $((OPTIND - 1))
builds=("$@")
[ ${#builds[@]} -eq 0 ] && builds=("$root/build/default")
for b in "${builds[@]}"; do
    if [ ! -x "$b/quillmar" ]; then
        echo "$0: no program at $b/quillmar" >&2
        exit 2
    fi
done

"$root/scripts/setup.sh" xvfb xdotool >/dev/null

work="$(mktemp -d)"
display=":$((200 + RANDOM % 100))"
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
program=""
cleanup() {
    [ -n "$program" ] && kill "$program" 2>/dev/null || true
    kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
export DISPLAY="$display"
for _ in $(seq 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.05; done

# The same printer every time: the PDF driver, whose fonts the menus list.
if [ -z "${QUILLMAR_WININI:-}" ]; then
    printf '[windows]\ndevice=PDF,pdf,FILE:\n' >"$work/win.ini"
    export QUILLMAR_WININI="$work/win.ini"
fi
export XDG_RUNTIME_DIR="$work"
export QT_QPA_PLATFORM=xcb
export QUILLMAR_TRACE_FIRST_PAINT=1

micros() { echo "${1/./}" | sed 's/^0*//'; }

# One start of $1; prints the milliseconds (with a fraction) to the paint.
measure() {
    local bin="$1" err="$work/stderr" start="$work/start"
    : >"$err"
    (
        printf '%s' "$EPOCHREALTIME" >"$start"
        exec "$bin" "$drawing" >/dev/null 2>"$err"
    ) &
    program=$!
    local line=""
    for _ in $(seq 1000); do
        line="$(grep -m1 '^quillmar: first paint ' "$err" || true)"
        [ -n "$line" ] && break
        sleep 0.01
    done
    kill "$program" 2>/dev/null || true
    wait "$program" 2>/dev/null || true
    program=""
    if [ -z "$line" ]; then
        echo "$0: $bin never painted the drawing" >&2
        exit 1
    fi
    local t0 t1
    t0="$(micros "$(cat "$start")")"
    t1="$(micros "${line##* }")"
    echo $(((t1 - t0) / 1000)).$(((t1 - t0) % 1000 / 100))
}

# One start each first, so that caches are warm for all of them.
for b in "${builds[@]}"; do measure "$b/quillmar" >/dev/null; done

declare -A times
for ((r = 0; r < runs; ++r)); do
    for i in "${!builds[@]}"; do
        times[$i]+="$(measure "${builds[$i]}/quillmar") "
    done
done

median() { tr ' ' '\n' | sed '/^$/d' | sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }

echo "start-up to the drawing shown, $(basename "$drawing"), median of $runs; $(uptime | sed 's/.*load/load/')"
first=""
for i in "${!builds[@]}"; do
    m="$(echo "${times[$i]}" | median)"
    [ -z "$first" ] && first="$m"
    ratio="$(awk -v a="$m" -v b="$first" 'BEGIN {printf "%.2f", a / b}')"
    echo "  ${builds[$i]}: ${m} ms (x${ratio} of the first)   runs: ${times[$i]}"
done
