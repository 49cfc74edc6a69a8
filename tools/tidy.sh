#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy's checks) over the tree's C++ files with the dev build's compile
# commands and prints the findings counted per check and per folder; the full output goes to
# build/dev/tidy.log. Folders or files as arguments narrow the run (default: everything).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
[ -f build/dev/compile_commands.json ] || cmake --preset dev >/dev/null
jobs=${TIDY_JOBS:-$(( $(nproc) < 6 ? $(nproc) : 6 ))}
paths=("$@")
[ ${#paths[@]} -gt 0 ] || paths=(engine game app tests tools bench)
# Only files the dev build compiles (the browser-only sources need emscripten's headers).
mapfile -t files < <(git ls-files -- "${paths[@]}" | grep -E '\.cpp$' |
  grep -Fxf <(grep -o '"file": "[^"]*"' build/dev/compile_commands.json |
    sed -E "s|^\"file\": \"$PWD/||; s|\"$||"))
log=build/dev/tidy.log
printf '%s\n' "${files[@]}" | xargs -P "$jobs" -n 4 clang-tidy -p build/dev --quiet 2>/dev/null \
  >"$log" || true
# One finding per "file:line:col: warning: ... [check]" line, counted once even when a header
# is reached from several files.
grep -E '^/.*: (warning|error): .*\[[a-z-]+(,[a-z.-]+)*\]$' "$log" | sort -u >"$log.findings" || true
echo "findings: $(wc -l <"$log.findings") (details: $log)"
# Counted per check and folder (two levels: engine/core, game/shop; app and bench as they are).
sed -E "s|^$PWD/||" "$log.findings" | awk '{
  path = $1; sub(/:.*/, "", path)
  n = split(path, part, "/"); folder = (n > 2) ? part[1] "/" part[2] : part[1]
  check = $NF; gsub(/[][]/, "", check)
  count[check " " folder]++
} END { for (k in count) print count[k], k }' | sort -k2,2 -k1,1nr
