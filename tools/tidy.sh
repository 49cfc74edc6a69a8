#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy's checks) over the tree's C++ files, prints the findings counted
# per check and per folder and exits 1 on any finding (or when clang-tidy itself fails); the
# full output goes to build/tidy/tidy.log. Folders or files as arguments narrow the run (default:
# everything: engine, game, app, tests, tools, bench, fuzz).
#
# It needs compile commands only, not a build: two configure-only trees with the dev preset's
# settings (debug, no precompiled headers, which clang cannot read from gcc) plus the
# benchmarks. The whole tree is read as unity batches (build/tidy: each batch of files parses
# the headers they share once, about a third less work than file by file; the game's layers are
# not batched, see game/CMakeLists.txt); a narrowed run goes file by file (build/tidy-files).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
jobs=${TIDY_JOBS:-$(( $(nproc) < 6 ? $(nproc) : 6 ))}
paths=("$@")
configure() {  # configure DIR [cmake options...]: compile commands only (a second run takes a second)
    local dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON \
        -DWM_SHARED_LAYERS=ON -DWM_BUILD_BENCH=ON -DWM_BUILD_TOOLS=ON "$@" >"$dir.configure.log" 2>&1 ||
        { cat "$dir.configure.log" >&2; exit 2; }
}
files_of() {  # the compile database's files, as absolute paths
    grep -o '"file": "[^"]*"' "$1/compile_commands.json" | sed -E 's|^"file": "||; s|"$||' | sort -u
}
mkdir -p build
extra=()
if [ ${#paths[@]} -eq 0 ]; then
    db=build/tidy
    configure "$db" -DCMAKE_UNITY_BUILD=ON
    mapfile -t files < <(files_of "$db")
    # A batch is a generated file of #include "x.cpp" lines.
    extra=(--checks=-bugprone-suspicious-include)
else
    db=build/tidy-files
    configure "$db"
    # Only files the build compiles (the browser-only sources need emscripten's headers).
    mapfile -t files < <(files_of "$db" | while read -r f; do
        for p in "${paths[@]}"; do
            p=${p%/}
            case "${f#"$PWD"/}" in "$p" | "$p"/*) echo "$f"; break ;; esac
        done
    done)
fi
if [ ${#files[@]} -eq 0 ]; then
    echo "tidy.sh: no compiled C++ file under ${paths[*]}" >&2
    exit 2
fi
log=$db/tidy.log
status=0
printf '%s\n' "${files[@]}" | xargs -P "$jobs" -n 4 clang-tidy -p "$db" --quiet "${extra[@]}" \
    2>"$log.stderr" >"$log" || status=$?
# One finding per "file:line:col: warning: ... [check]" line (error: under WarningsAsErrors),
# counted once even when a header is reached from several files.
grep -E '^/.*: (warning|error): .*\[[a-z-]+(,[a-z.-]+)*\]$' "$log" | sort -u >"$log.findings" || true
n=$(wc -l <"$log.findings")
echo "findings: $n in ${#files[@]} files (details: $log)"
# Counted per check and folder (two levels: engine/core, game/shop; app and bench as they are).
sed -E "s|^$PWD/||" "$log.findings" | awk '{
  path = $1; sub(/:.*/, "", path)
  n = split(path, part, "/"); folder = (n > 2) ? part[1] "/" part[2] : part[1]
  check = $NF; gsub(/[][]/, "", check); sub(/,-warnings-as-errors$/, "", check)
  count[check " " folder]++
} END { for (k in count) print count[k], k }' | sort -k2,2 -k1,1nr
if [ "$n" -gt 0 ]; then
    grep -E ': (warning|error): ' "$log" | sort -u | head -50 >&2
    exit 1
fi
# Findings-free but failed: clang-tidy could not read a file (or crashed).
if [ "$status" -ne 0 ]; then
    grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$|^Suppressed [0-9]+ warnings|^Use -header-filter|^Use -system-headers' \
        "$log.stderr" | head -50 >&2 || true
    echo "tidy.sh: clang-tidy failed (exit $status)" >&2
    exit 1
fi
