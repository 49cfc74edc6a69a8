#!/usr/bin/env bash
# Installs what is missing, builds the release build and starts the game in a window.
# Extra arguments go to the game (e.g. --headless --script -).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash tools/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target wobblemoor
exec ./build/release/app/wobblemoor "$@"
