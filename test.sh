#!/usr/bin/env bash
# Installs what is missing, builds and runs every test on Qt's offscreen platform.
# With "asan" as the first argument the suite is built and run under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
preset="${1:-default}"
scripts/setup.sh
export QT_QPA_PLATFORM=offscreen
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
ctest --preset "$preset"
