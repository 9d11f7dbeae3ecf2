#!/usr/bin/env bash
# Builds the game as a static web page into build-web/site/ (index.html and exactly the files it
# loads); with --serve, then serves that folder at http://127.0.0.1:8000/; with --tests, also builds
# the page that runs the platform contract into build-web/contract/. Installs with
# tools/install-deps.sh only what is missing.
#
# SDL is built from Debian's source package with Debian's emscripten, once per pair of versions,
# into the cache outside the checkout, where emscripten also keeps the system libraries it builds:
# a fresh clone then compiles only the game.
set -euo pipefail
cd "$(dirname "$0")/.."

serve=false
targets=(snake)
case "${1:-}" in
  "") ;;
  --serve) serve=true ;;
  --tests) targets+=(contract_page) ;;
  *)
    echo "usage: bash tools/web.sh [--serve | --tests]" >&2
    exit 2
    ;;
esac

bash tools/install-deps.sh emscripten binaryen cmake make python3
sdl_version=2.26.5
emscripten_version=$(dpkg-query -W -f='${Version}' emscripten)
emscripten_version=${emscripten_version%%~*}
cache="${XDG_CACHE_HOME:-$HOME/.cache}/snake/sdl-${sdl_version}-emscripten-${emscripten_version}"
# Debian's emcc reads its system libraries from a read-only cache; ours may be built into.
export EM_CACHE="$cache/emscripten-cache" EM_FROZEN_CACHE=
# Debian's JavaScript libraries, for node builds that do not look in /usr/share/nodejs themselves.
export NODE_PATH=/usr/share/nodejs
jobs=$(nproc)

sdl_prefix="$cache/sdl"
if [[ ! -f "$sdl_prefix/lib/libSDL2.a" ]]; then
  sdl_source=$(bash tools/sdl_source.sh)
  rm -rf "$cache/sdl-build" "$sdl_prefix"
  # Video and events only, no threads: the game draws on the window's surface and reads keys.
  emcmake cmake -S "$sdl_source" -B "$cache/sdl-build" -DCMAKE_BUILD_TYPE=MinSizeRel \
    -DCMAKE_INSTALL_PREFIX="$sdl_prefix" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
    -DSDL2_DISABLE_SDL2MAIN=ON -DSDL_CCACHE=OFF -DSDL_ASSERTIONS=disabled \
    -DSDL_THREADS=OFF -DSDL_AUDIO=OFF -DSDL_RENDER=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF \
    -DSDL_HIDAPI=OFF -DSDL_POWER=OFF -DSDL_SENSOR=OFF -DSDL_LOCALE=OFF -DSDL_MISC=OFF \
    -DSDL_FILESYSTEM=OFF -DSDL_LOADSO=OFF -DSDL_CPUINFO=OFF -DSDL_ATOMIC=OFF \
    -DSDL_OPENGL=OFF -DSDL_OPENGLES=OFF -DSDL_DUMMYVIDEO=OFF -DSDL_OFFSCREEN=OFF \
    -DSDL_DISKAUDIO=OFF -DSDL_DUMMYAUDIO=OFF -DSDL_VIRTUAL_JOYSTICK=OFF >/dev/null
  cmake --build "$cache/sdl-build" -j "$jobs"
  cmake --install "$cache/sdl-build" >/dev/null
fi

# The site holds only what the page loads: a stale file from an earlier build would be served too.
rm -rf build-web/site
emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=MinSizeRel -DSDL2_DIR="$sdl_prefix/lib/cmake/SDL2" \
  -DSNAKE_TESTS=OFF -DSNAKE_WERROR=ON -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
cmake --build build-web -j "$jobs" --target "${targets[@]}"
echo "The page is in build-web/site/."

if $serve; then
  echo "Serving it at http://127.0.0.1:8000/ (Ctrl+C ends)."
  exec python3 -m http.server 8000 --bind 127.0.0.1 --directory build-web/site
fi
