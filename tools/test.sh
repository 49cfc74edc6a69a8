#!/usr/bin/env bash
# Installs what is missing, builds the release build and runs every test (a virtual display
# is provided for the screenshot tests). With --sanitize: the address+UB sanitizer build too.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash tools/install-deps.sh
jobs=$(nproc)
presets=(release)
for a in "$@"; do
  case "$a" in
    --sanitize) presets+=(asan) ;;
    --tsan) presets+=(tsan) ;;
    *) echo "test.sh: unknown option $a" >&2; exit 2 ;;
  esac
done
for p in "${presets[@]}"; do
  echo "== $p: configure and build"
  cmake --preset "$p" >/dev/null
  cmake --build --preset "$p" -j "$jobs"
  echo "== $p: tests"
  filter=()
  # Thread-sanitizer runs cover the threaded layers only.
  [ "$p" = tsan ] && filter=(-L 'sdk|ads|services|platform|core')
  xvfb-run -a -s "-screen 0 1280x1400x24" \
    ctest --preset "$p" -j "$jobs" "${filter[@]}"
done
