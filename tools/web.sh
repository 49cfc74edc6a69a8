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
jobs="${WEB_JOBS:-6}"
export NODE_PATH=/usr/share/nodejs  # emscripten's JavaScript optimizer needs acorn from here

[[ "${1:-}" == "--clean" ]] && rm -rf "$work" "$out"

sudo_() { if [[ $(id -u) == 0 ]]; then "$@"; else sudo "$@"; fi; }
log() { echo "web.sh: $*"; }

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
  sudo_ apt-get update -q
  sudo_ env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${need[@]}"
fi

# ---- dependency sources: Debian's source packages (emscripten's ports would download)
src="$deps/src"
mkdir -p "$src"
if ! ls -d "$src"/libsdl2-2.* "$src"/libsdl2-mixer-* "$src"/bullet-* "$src"/sqlite3-* >/dev/null 2>&1; then
  if ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ &&
    ! grep -qs '^deb-src' /etc/apt/sources.list; then
    log "adding deb-src lines for the suites in use"
    # The same URIs and suites as the binary lines, with Types: deb-src.
    for f in /etc/apt/sources.list.d/*.sources; do
      [[ -f "$f" ]] || continue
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
    sudo_ apt-get update -q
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

if [[ ! -f "$prefix/lib/libSDL2.a" ]]; then
  log "building SDL2 (its configure step takes minutes under emcc)"
  emcmake cmake -S "$sdl_src" -B "$deps/sdl2" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=ON >"$deps/sdl2.log" 2>&1 ||
    { tail -30 "$deps/sdl2.log"; exit 1; }
  cmake --build "$deps/sdl2" -j "$jobs" >>"$deps/sdl2.log" 2>&1 && cmake --install "$deps/sdl2" >>"$deps/sdl2.log" 2>&1 ||
    { tail -30 "$deps/sdl2.log"; exit 1; }
fi

if [[ ! -f "$prefix/lib/libSDL2_mixer.a" ]]; then
  log "building SDL2_mixer (WAVE only: every sound is synthesized)"
  emcmake cmake -S "$mixer_src" -B "$deps/mixer" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_FIND_ROOT_PATH="$prefix" -DSDL2_DIR="$prefix/lib/cmake/SDL2" \
    -DBUILD_SHARED_LIBS=OFF -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF \
    -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF \
    -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_WAVE=ON -DSDL2MIXER_DEPS_SHARED=OFF \
    -DSDL2MIXER_VENDORED=OFF >"$deps/mixer.log" 2>&1 || { tail -30 "$deps/mixer.log"; exit 1; }
  cmake --build "$deps/mixer" -j "$jobs" >>"$deps/mixer.log" 2>&1 && cmake --install "$deps/mixer" >>"$deps/mixer.log" 2>&1 ||
    { tail -30 "$deps/mixer.log"; exit 1; }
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
mkdir -p "$out"
cp "$work"/app/wobblemoor.js "$work"/app/wobblemoor.wasm "$work"/app/wobblemoor.data \
  "$work"/app/wobblemoor.worker.js "$out"/ 2>/dev/null || true
cp "$root"/web/index.html "$root"/web/page.js "$out"/
log "done: $out ($(du -sh "$out" | cut -f1))"
