#!/usr/bin/env bash
# Builds the game for 64-bit Windows with Debian's MinGW-w64 cross compiler: build-windows/snake.exe
# with its sprites beside it, and build-windows/snake-sdl-<version>-win64.zip. SDL is built from
# Debian's source by tools/cross_sdl.sh, once per key, into a cache outside the checkout.
# With --test, also builds the tests and runs them under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=tools/jobs.sh
source tools/jobs.sh

run_tests=false
case "${1:-}" in
  "") ;;
  --test) run_tests=true ;;
  *) echo "usage: bash tools/windows.sh [--test]" >&2; exit 2 ;;
esac

packages=(cmake make g++-mingw-w64-x86-64-posix python3)
$run_tests && packages+=(googletest wine wine64 xvfb openbox python3-xlib python3-pefile)
bash tools/install-deps.sh "${packages[@]}"

sdl_prefix=$(bash tools/cross_sdl.sh windows)
cmake --preset windows -DSDL2_DIR="$sdl_prefix/lib/cmake/SDL2" >/dev/null
if $run_tests; then
  cmake --build build-windows
else
  cmake --build build-windows --target snake
fi
# The ZIP holds what the install rules put in its folder, packed the same way every time.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-windows/CMakeCache.txt)
rm -rf build-windows/zip
cmake --install build-windows --prefix build-windows/zip >/dev/null
python3 tools/zip_tree.py build-windows/zip "build-windows/snake-sdl-$version-win64.zip"
echo "Built build-windows/snake.exe and build-windows/snake-sdl-$version-win64.zip"

if $run_tests; then
  ctest --test-dir build-windows --output-on-failure --no-tests=error
fi
