#!/usr/bin/env bash
# Tests the browser build (build/web/, from tools/web.sh) in headless Chromium as a phone
# (390 x 844 at DPR 3, touch, a phone's browser): level 1 played and won, START and the ring
# touched where the game put them, the progress kept across reloads and a killed browser,
# every start-up error's card, offline play and a plain static host through the service
# worker, the phone sizes and landscape. Prints the figures (bytes of the first and second
# visit, first frame, frames per second, memory) at the end; screenshots go to SHOTS_DIR.
#   tools/web-test.sh [SHOTS_DIR] [PART...]   (default build/web-test; parts: play durable
#                                              errors offline screens; ROUNDS=N for durable)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
web="$root/build/web"
shots="${1:-$root/build/web-test}"
shift || true
[[ -f "$web/index.html" && -f "$web/wobblemoor.wasm" ]] || { echo "web-test.sh: no build in $web (run tools/web.sh)" >&2; exit 1; }
command -v chromium >/dev/null || { echo "web-test.sh: chromium is missing (tools/web.sh installs it)" >&2; exit 1; }
mkdir -p "$shots"
exec node "$root/web/test/web-test.mjs" "$root" "$shots" "$@"
