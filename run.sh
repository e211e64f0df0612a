#!/usr/bin/env bash
# Installs what is missing, builds and starts Quillmar. Arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default
exec build/default/quillmar "$@"
