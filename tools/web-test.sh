#!/usr/bin/env bash
# Tests the browser build (build/web/, from tools/web.sh) in headless Chromium: serves it on
# 127.0.0.1, plays level 1 to a win with its recorded script through the page's driver call,
# takes phone-size screenshots, reloads and checks that the progress was kept and that fetch
# keeps the size cap on answers. Prints the figures (first frame, CPU per frame, frame rate,
# download size) at the end.
#   tools/web-test.sh [SHOTS_DIR]     (default build/web-test)
#   WEB_TEST_QUERY=seed=1&msaa=0 tools/web-test.sh     (the page address's query)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
web="$root/build/web"
shots="${1:-$root/build/web-test}"
[[ -f "$web/index.html" && -f "$web/wobblemoor.wasm" ]] || { echo "web-test.sh: no build in $web (run tools/web.sh)" >&2; exit 1; }
command -v chromium >/dev/null || { echo "web-test.sh: chromium is missing (tools/web.sh installs it)" >&2; exit 1; }
mkdir -p "$shots"

# Level 1's recorded script, from the level scripts test (the one place it is kept), after the
# same start: wait on the home screen, tap start.
script="$shots/level1.script"
python3 - "$root/tests/levels/LevelScriptsTest.cpp" >"$script" <<'PY'
import re, sys
src = open(sys.argv[1]).read()
m = re.search(r'\{\s*1\s*,\s*\{((?:\s*"[^"]*"\s*,?)*)\s*\}\s*\}', src)
if not m:
    sys.exit("web-test.sh: level 1's script not found in " + sys.argv[1])
print("wait 1\ntap StartButton\nwait 0.5")
for line in re.findall(r'"([^"]*)"', m.group(1)):
    print(line)
PY

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
# The outside services point at the test server: remote values from it, analytics to it.
echo '{"Show_Intertisil_Ads": "3"}' >"$shots/remote_config.json"
WEB_SERVE_REMOTE_CONFIG="$shots/remote_config.json" \
  "$root/tools/web-serve.sh" "$port" "$web" >"$shots/serve.log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  python3 -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:$port/index.html')" 2>/dev/null && break
  sleep 0.1
done

rc=0
node "$root/web/test/web-test.mjs" "http://127.0.0.1:$port/index.html?${WEB_TEST_QUERY:-seed=1}&set=remote_config.address=http://127.0.0.1:$port/remote_config.json&set=analytics.endpoint=http://127.0.0.1:$port/analytics" "$shots" \
  --script "$script" || rc=$?

# Download size: everything the page fetches, gzip-compressed as a server would send it.
total=0
for f in "$web"/*; do
  n=$(gzip -9 -c "$f" | wc -c)
  printf '     %-18s %9d bytes, %8d gzip\n' "$(basename "$f")" "$(stat -c %s "$f")" "$n"
  total=$((total + n))
done
echo "     download: $total bytes gzip ($(python3 -c "print(round($total/1048576, 2))") MB)"
if ((total > 6 * 1048576)); then echo "FAIL download over 6 MB gzip"; rc=1; fi
exit $rc
