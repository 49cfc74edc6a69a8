#!/usr/bin/env bash
# Builds the game for the browser into build/web/ (index.html, wobblemoor.js, .wasm, .data).
# Installs what is missing (Debian's emscripten, chromium for the tests), builds the libraries
# from Debian's source packages once (cached in build/web-deps/), then the game from the same
# sources as the desktop build.
#   tools/web.sh            build (deps only the first time)
#   tools/web.sh --clean    forget the game's build (the dependencies stay)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
deps="$root/build/web-deps"
prefix="$deps/prefix"
out="$root/build/web"
work="$root/build/web-build"
jobs="${WEB_JOBS:-$(($(nproc) < 8 ? $(nproc) : 8))}"
export NODE_PATH=/usr/share/nodejs  # emscripten's JavaScript optimizer needs acorn from here

[[ "${1:-}" == "--clean" ]] && rm -rf "$work" "$out"

sudo_() { if [[ $(id -u) == 0 ]]; then "$@"; else sudo "$@"; fi; }
log() { echo "web.sh: $*"; }
# apt-get that waits for another apt or dpkg (an unattended upgrade, a second build) to let go
# of its lock instead of failing at once: dpkg's lock through apt's own timeout, the lists'
# lock (apt-get update) by trying again, for up to ten minutes in all.
apt_() {
  local until=$((SECONDS + 600)) out rc
  while :; do
    rc=0
    out=$(sudo_ env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 "$@" 2>&1) || rc=$?
    ((rc == 0)) && { printf '%s\n' "$out" | tail -3; return 0; }
    if grep -q 'Could not get lock\|Unable to lock' <<<"$out" && ((SECONDS < until)); then
      log "apt is busy elsewhere; waiting for its lock"
      sleep 5
      continue
    fi
    printf '%s\n' "$out" | tail -20 >&2
    return "$rc"
  done
}

# ---- tools
# tools/web-packages.txt, plus the header-only libraries, fonts and build tools of
# tools/packages.txt that the browser build uses too.
need=()
for p in $(grep -v '^#' "$root/tools/web-packages.txt") cmake ninja-build python3 nlohmann-json3-dev \
  libfmt-dev libspdlog-dev libstb-dev fonts-dejavu-core imagemagick; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || need+=("$p")
done
if ((${#need[@]})); then
  log "installing ${need[*]}"
  apt_ update -q
  apt_ install -y -q "${need[@]}"
fi

# ---- dependency sources: Debian's source packages (emscripten's ports would download)
src="$deps/src"
mkdir -p "$src"
if ! ls -d "$src"/libsdl2-2.* "$src"/libsdl2-mixer-* "$src"/bullet-* "$src"/sqlite3-* >/dev/null 2>&1; then
  if ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ &&
    ! grep -qs '^deb-src' /etc/apt/sources.list; then
    log "adding deb-src lines for the suites in use"
    # The same URIs and suites as Debian's own binary lines, with Types: deb-src (other
    # repositories may have no sources to offer, and their failure would stop the update).
    for f in /etc/apt/sources.list.d/*.sources; do
      [[ -f "$f" ]] && grep -q debian-archive-keyring "$f" || continue
      sed -e 's/^Types: *deb$/Types: deb-src/' "$f" |
        sudo_ tee "${f%.sources}-src.sources.tmp" >/dev/null
    done
    for f in /etc/apt/sources.list.d/*-src.sources.tmp; do
      [[ -f "$f" ]] && sudo_ mv "$f" "${f%.tmp}"
    done
    if [[ -f /etc/apt/sources.list ]]; then
      grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' |
        sudo_ tee /etc/apt/sources.list.d/wm-deb-src.list >/dev/null || true
    fi
    apt_ update -q
  fi
  (cd "$src" && apt-get source -q libsdl2 libsdl2-mixer bullet sqlite3)
fi
sdl_src=$(ls -d "$src"/libsdl2-2.*/ | head -1)
mixer_src=$(ls -d "$src"/libsdl2-mixer-*/ | head -1)
bullet_src=$(ls -d "$src"/bullet-*/ | head -1)
sqlite_src=$(ls -d "$src"/sqlite3-*/ | head -1)

# Every library is built with -pthread: the stand-in services run on their own threads.
flags="-O2 -pthread"
mkdir -p "$prefix/include" "$prefix/lib"

# SDL2 and SDL_mixer are compiled file by file against the configuration header SDL ships for
# emscripten: their own configure steps test the compiler hundreds of times, one emcc run
# after another (half an hour on a loaded machine), for answers that header already holds.
# Only what the game uses: video, events, audio, threads and timers (plus what those call).
compile_all() {  # OUT_LIB FLAGS... -- SOURCES...: every source at once, then one archive
  local lib=$1
  shift
  local cflags=()
  while [[ $1 != -- ]]; do cflags+=("$1"); shift; done
  shift
  export OBJS="$lib.obj"
  rm -rf "$OBJS" && mkdir -p "$OBJS"
  printf '%s\n' "$@" | xargs -P "$jobs" -I{} sh -c \
    'emcc "$@" -c "$0" -o "$OBJS/$(echo "$0" | tr / _).o" || exit 255' {} "${cflags[@]}"
  rm -f "$lib" && emar rcs "$lib" "$OBJS"/*.o
}

if [[ ! -f "$prefix/lib/libSDL2.a" ]]; then
  log "building SDL2"
  (
    cd "$sdl_src/src"
    compile_all "$deps/sdl2" $flags -DNDEBUG -I"$sdl_src/include" -I. -- \
      *.c atomic/*.c audio/*.c audio/{dummy,disk,emscripten}/*.c core/unix/*.c cpuinfo/*.c \
      dynapi/*.c events/*.c file/*.c filesystem/emscripten/*.c haptic/*.c haptic/dummy/*.c \
      joystick/*.c joystick/emscripten/*.c libm/*.c loadso/dlopen/*.c locale/*.c \
      locale/emscripten/*.c misc/*.c misc/emscripten/*.c power/*.c power/emscripten/*.c \
      render/*.c render/{software,opengles2}/*.c sensor/*.c sensor/dummy/*.c stdlib/*.c \
      thread/*.c thread/pthread/*.c timer/*.c timer/unix/*.c video/*.c \
      video/{emscripten,yuv2rgb}/*.c
  ) >"$deps/sdl2.log" 2>&1 || { tail -30 "$deps/sdl2.log"; exit 1; }
  mkdir -p "$prefix/include/SDL2"
  cp "$sdl_src"/include/*.h "$prefix/include/SDL2/"
  mv "$deps/sdl2" "$prefix/lib/libSDL2.a"
fi

if [[ ! -f "$prefix/lib/libSDL2_mixer.a" ]]; then
  log "building SDL2_mixer (WAVE only: every sound is synthesized)"
  (
    cd "$mixer_src/src"
    compile_all "$deps/mixer" $flags -DNDEBUG -DMUSIC_WAV -I"$prefix/include/SDL2" \
      -I"$mixer_src/include" -I. -Icodecs -- \
      mixer.c music.c effect_position.c effect_stereoreverse.c effects_internal.c utils.c \
      codecs/load_aiff.c codecs/load_voc.c codecs/music_wav.c codecs/mp3utils.c
  ) >"$deps/mixer.log" 2>&1 || { tail -30 "$deps/mixer.log"; exit 1; }
  cp "$mixer_src"/include/SDL_mixer.h "$prefix/include/SDL2/"
  mv "$deps/mixer" "$prefix/lib/libSDL2_mixer.a"
fi

if [[ ! -f "$prefix/lib/libBulletDynamics.a" ]]; then
  log "building Bullet"
  emcmake cmake -S "$bullet_src" -B "$deps/bullet" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_BULLET2_DEMOS=OFF -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF \
    -DBUILD_PYBULLET=OFF -DBUILD_BULLET3=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF \
    -DINSTALL_LIBS=ON -DUSE_DOUBLE_PRECISION=OFF >"$deps/bullet.log" 2>&1 ||
    { tail -30 "$deps/bullet.log"; exit 1; }
  cmake --build "$deps/bullet" -j "$jobs" --target BulletDynamics BulletCollision LinearMath \
    >>"$deps/bullet.log" 2>&1 || { tail -30 "$deps/bullet.log"; exit 1; }
  mkdir -p "$prefix/include/bullet"
  (cd "$bullet_src/src" && find . -name '*.h' -exec cp --parents {} "$prefix/include/bullet/" \;)
  find "$deps/bullet" -name 'libBullet*.a' -o -name 'libLinearMath.a' | xargs -I{} cp {} "$prefix/lib/"
fi

if [[ ! -f "$prefix/lib/libsqlite3.a" ]]; then
  log "building SQLite (the amalgamation needs tclsh)"
  mkdir -p "$deps/sqlite"
  if [[ ! -f "$deps/sqlite/sqlite3.c" ]]; then
    (cd "$deps/sqlite" && "$sqlite_src/configure" >"$deps/sqlite.log" 2>&1 &&
      make sqlite3.c >>"$deps/sqlite.log" 2>&1) || { tail -30 "$deps/sqlite.log"; exit 1; }
  fi
  (cd "$deps/sqlite" && emcc $flags -DSQLITE_THREADSAFE=1 -DSQLITE_OMIT_LOAD_EXTENSION \
    -DSQLITE_DQS=0 -c sqlite3.c -o sqlite3.o && emar rcs "$prefix/lib/libsqlite3.a" sqlite3.o)
  cp "$deps/sqlite/sqlite3.h" "$prefix/include/"
fi

# Header-only libraries come from the Debian packages the desktop build uses.
for h in nlohmann fmt spdlog stb; do
  [[ -e "$prefix/include/$h" ]] || ln -s "/usr/include/$h" "$prefix/include/$h"
done

[[ "${1:-}" == "--deps-only" ]] && exit 0

# ---- the game
log "building the game"
emcmake cmake -S "$root" -B "$work" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DWM_WEB_DEPS="$prefix" -DWM_BUILD_TESTS=OFF -DWM_BUILD_BENCH=OFF >/dev/null
cmake --build "$work" -j "$jobs" --target wobblemoor
rm -rf "$out" && mkdir -p "$out"
cp "$work"/app/wobblemoor.js "$work"/app/wobblemoor.wasm "$work"/app/wobblemoor.data \
  "$work"/app/wobblemoor.worker.js "$out"/
cp "$root"/web/{index.html,page.js,sw.js,manifest.webmanifest,icon.svg,icon-192.png,icon-512.png} "$out"/
python3 "$root/tools/web-stage.py" "$out"
# Precompressed copies for tools/web-serve.sh (and any host that serves them): gzip for every
# browser, brotli where the browser takes it (over https).
for f in "$out"/*.{js,wasm,data,html,svg,webmanifest}; do
  gzip -9 -k -n -f "$f"
  brotli -q 11 -k -f "$f"
done
log "done: $out ($(cat "$out"/*.gz | wc -c) bytes gzip)"
