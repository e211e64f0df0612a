#!/usr/bin/env bash
# Shows a drawing in the program on a virtual X display and writes a picture
# of its window: scripts/screenshot.sh [DRAWING [OUT.png]].
# Defaults to the showcase fixture and docs/showcase.png.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
drawing="${1:-tests/data/qmd/showcase.qmd}"
out="${2:-$root/docs/showcase.png}"

"$root/scripts/setup.sh" xvfb twm xdotool imagemagick
cmake --preset default -S "$root" >/dev/null
cmake --build "$root/build/default" --target quillmar

display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
pids=("$xvfb")
cleanup() { kill "${pids[@]}" 2>/dev/null || true; }
trap cleanup EXIT
export DISPLAY="$display"
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
twm >/dev/null 2>&1 &
pids+=($!)

cd "$root"
build/default/quillmar "$drawing" >/dev/null 2>&1 &
pids+=($!)

# The welcome window goes with any key; then the view has painted.
welcome=""
for _ in $(seq 100); do
    welcome="$(xdotool search --name "Welcome to Quillmar" 2>/dev/null | head -1 || true)"
    [ -n "$welcome" ] && break
    sleep 0.1
done
if [ -n "$welcome" ]; then
    xdotool windowactivate --sync "$welcome" >/dev/null 2>&1 || true
    xdotool key space
fi
sleep 1.5
frame="$(xdotool search --name "^Quillmar - " | head -1)"
import -window "$frame" -frame "$out"
echo "wrote $out"
