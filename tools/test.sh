#!/usr/bin/env bash
# Installs what is missing, checks the formatting of the tracked C++ files and runs clang-tidy
# over them (tools/tidy.sh: any finding fails), builds the release
# build with warnings as errors and runs every test (a virtual display is provided for the
# screenshot tests). --sanitize adds the address+undefined-behaviour
# sanitizer build; --tsan adds the thread-sanitizer build of the threaded layers' tests;
# --bench a short run of every benchmark; --clean removes each build once it has been run, so
# a run of all three builds needs the disk of one. --bot plays every level a few times with the
# player bot (tools/level_bot --quick) and fails when one was never won, or when the fairness
# check (tools/level_check --fair) refuses one. --harness adds short
# runs of the kill soak (tools/soak, on the release build) and of every fuzzer (on the sanitizer
# build when there is one).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash tools/install-deps.sh
jobs=$(nproc)
export LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
presets=(release)
bench=0
clean=0
bot=0
harness=0
for a in "$@"; do
  case "$a" in
    --sanitize) presets+=(asan) ;;
    --tsan) presets+=(tsan) ;;
    --bench) bench=1 ;;
    --clean) clean=1 ;;
    --bot) bot=1 ;;
    --harness) harness=1 ;;
    *) echo "test.sh: unknown option $a" >&2; exit 2 ;;
  esac
done
# The layers that call back from their own threads.
threaded=(core platform sdk_ads sdk_services ads services)
display=(xvfb-run -a -s "-screen 0 1280x1400x24")
echo "== clang-format"
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "not a git checkout: skipped"
elif ! git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror; then
  echo "test.sh: run clang-format -i on the files above" >&2
  exit 1
fi
echo "== clang-tidy (at ${SECONDS}s)"
bash tools/tidy.sh
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  # The gate must fail on a finding: a use after move planted in a temporary copy of the tree.
  echo "== clang-tidy on a planted finding (must fail)"
  planted=$(mktemp -d)
  git ls-files -z | xargs -0 cp --parents -t "$planted"
  cp tools/tidy.sh "$planted/tools/"
  cp .clang-tidy "$planted/"
  printf '%s\n' '#include <string>' '#include <utility>' \
    'std::string TidyPlanted(std::string s) {' '    std::string t = std::move(s);' \
    '    return t + s;' '}' >>"$planted/engine/core/Log.cpp"
  if (cd "$planted" && bash tools/tidy.sh engine/core/Log.cpp) >"$planted.out" 2>&1 ||
    ! grep -q 'bugprone-use-after-move' "$planted.out"; then
    cat "$planted.out" >&2
    echo "test.sh: tools/tidy.sh passed a file with a finding" >&2
    exit 1
  fi
  rm -rf "$planted" "$planted.out"
fi
[ "$clean" = 1 ] && rm -rf build/tidy build/tidy-files
for p in "${presets[@]}"; do
  echo "== $p: configure and build (at ${SECONDS}s)"
  cmake --preset "$p" -DWM_WERROR=ON >/dev/null
  ctest_args=(--preset "$p" -j "$jobs")
  case "$p" in
    release)
      cmake --build --preset "$p" -j "$jobs" ;;
    asan)
      # llvmpipe is not built for the sanitizers: the screenshot tests run in release only, so
      # neither they nor the renderer, the window and the program are built here.
      targets=()
      for d in tests/*/; do
        d=$(basename "$d")
        case "$d" in *_xvfb) continue ;; esac
        compgen -G "tests/$d/*.cpp" >/dev/null && targets+=("test_$d")
      done
      # The fuzzers' regression runs are tests too (label fuzz): built here, or they are "Not Run".
      [ -d fuzz ] && targets+=(fuzz_level fuzz_driver fuzz_ads fuzz_remote fuzz_store)
      cmake --build --preset "$p" -j "$jobs" --target "${targets[@]}"
      ctest_args+=(-LE 'xvfb') ;;
    tsan)
      targets=()
      for d in "${threaded[@]}"; do [ -d "tests/$d" ] && targets+=("test_$d"); done
      cmake --build --preset "$p" -j "$jobs" --target "${targets[@]}"
      ctest_args+=(-L "^($(IFS='|'; echo "${threaded[*]}"))\$") ;;
  esac
  echo "== $p: tests (at ${SECONDS}s)"
  "${display[@]}" ctest "${ctest_args[@]}"
  if [ "$p" = release ] && [ "$bench" = 1 ]; then
    # A short run of every benchmark, so their numbers show in the log and none rots.
    echo "== benchmarks (short runs)"
    for b in build/release/bench/bench_*; do
      echo "-- $(basename "$b")"
      timeout 300 "${display[@]}" "$b" --benchmark_min_time=0.05
    done
  fi
  if [ "$p" = release ] && [ "$bot" = 1 ]; then
    echo "== player bot (quick: a few tries per level)"
    timeout 600 build/release/tools/level_bot --quick -j "$jobs"
    # Every level passes it: a refusal is a level a finger's error can drown.
    echo "== fairness check (straight pulls of 0.8 to 1.0)"
    if ! timeout 600 build/release/tools/level_check --fair -j "$jobs"; then
      echo "test.sh: level_check --fair refused levels (above)" >&2
      exit 1
    fi
  fi
  if [ "$harness" = 1 ] && [ "$p" = release ]; then
    echo "== kill soak (short)"
    timeout 600 python3 tools/soak --kills 20 --game build/release/app/wobblemoor
  fi
  if [ "$harness" = 1 ] && { [ "$p" = asan ] || { [ "$p" = release ] && [[ " ${presets[*]} " != *" asan "* ]]; }; }; then
    echo "== fuzzers (short runs, $p)"
    for f in level driver ads remote store; do
      inputs=(fuzz/corpus/$f fuzz/regressions/$f)
      [ "$f" = level ] && inputs+=(assets/Levels)
      # abort_on_error: an undefined-behaviour report then leaves its input as crash-<hash>.
      UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}:abort_on_error=1" \
        timeout 300 "build/$p/fuzz/fuzz_$f" --seconds 15 --seed "$RANDOM" --max-len 65536 \
        --crashes "build/$p" "${inputs[@]}"
    done
  fi
  echo "== $p: done (at ${SECONDS}s)"
  if [ "$clean" = 1 ]; then
    du -sh "build/$p"
    rm -rf "build/$p"
  fi
done
