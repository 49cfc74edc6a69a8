#!/usr/bin/env bash
# Coverage-guided fuzzing with clang's libFuzzer (Debian's clang), address and undefined-behaviour
# sanitizers on:  tools/fuzz.sh NAME SECONDS [JOBS]   (NAME: level, driver, ads, remote, store)
# The build lives in build/fuzz; new inputs that reach new code go to build/fuzz/corpus-NAME,
# inputs that fail to build/fuzz/crash-*: keep those in fuzz/regressions/NAME/.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
name=${1:?usage: tools/fuzz.sh NAME SECONDS [JOBS]}
seconds=${2:?usage: tools/fuzz.sh NAME SECONDS [JOBS]}
jobs=${3:-1}
if [ ! -f build/fuzz/build.ninja ]; then
  CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DWM_FUZZ_ENGINE=libfuzzer -DWM_SANITIZE=ON -DWM_BUILD_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" >/dev/null
fi
cmake --build build/fuzz --target "fuzz_$name" -j "${BUILD_JOBS:-4}"
mkdir -p "build/fuzz/corpus-$name"
inputs=(fuzz/corpus/$name fuzz/regressions/$name)
[ "$name" = level ] && inputs+=(assets/Levels)
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd build/fuzz
exec "./fuzz/fuzz_$name" -max_total_time="$seconds" -jobs="$jobs" -workers="$jobs" \
  -max_len=65536 -timeout=20 -rss_limit_mb=3072 "corpus-$name" "${inputs[@]/#/../../}"
