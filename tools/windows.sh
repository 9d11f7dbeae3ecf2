#!/usr/bin/env bash
# Builds the game for 64-bit Windows with Debian's MinGW-w64 cross compiler: build-windows/snake.exe
# with its sprites beside it, and build-windows/snake-sdl-<version>-win64.zip. SDL is built from
# Debian's source once per SDL version and toolchain, into a cache outside the checkout.
# With --test, also builds the tests and runs them under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

run_tests=OFF
case "${1:-}" in
  "") ;;
  --test) run_tests=ON ;;
  *) echo "usage: bash tools/windows.sh [--test]" >&2; exit 2 ;;
esac

packages=(cmake make g++-mingw-w64-x86-64-posix python3)
[[ $run_tests == ON ]] && packages+=(googletest wine wine64 xvfb openbox python3-xlib python3-pefile)
bash tools/install-deps.sh "${packages[@]}"

toolchain=$PWD/cmake/mingw-w64-x86_64.cmake
jobs=$(nproc)
cache="${XDG_CACHE_HOME:-$HOME/.cache}/snake"

# Only what the game's window needs: video and events on the window's own surface, threads, timers
# and the executable's folder; no audio, input devices, renderers or GPU interfaces.
sdl_options=(-DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON
  -DSDL2_DISABLE_UNINSTALL=ON -DSDL_AUDIO=OFF -DSDL_RENDER=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF
  -DSDL_HIDAPI=OFF -DSDL_POWER=OFF -DSDL_SENSOR=OFF -DSDL_LOCALE=OFF -DSDL_MISC=OFF -DSDL_FILE=OFF
  -DSDL_OPENGL=OFF -DSDL_OPENGLES=OFF -DSDL_VULKAN=OFF -DSDL_DIRECTX=OFF -DSDL_RENDER_D3D=OFF
  -DSDL_WASAPI=OFF -DSDL_XINPUT=OFF -DSDL_OFFSCREEN=OFF -DSDL_CCACHE=OFF)

# Prints the prefix of SDL built for Windows, building it first unless the cache holds it built
# with these options and this toolchain. Runs in a subshell of its own: $(windows_sdl).
windows_sdl() {
  local tree version compiler prefix stamp work
  tree=$(bash tools/sdl_source.sh)
  version=${tree##*/libsdl2-}
  version=${version%%+*}
  compiler=$(x86_64-w64-mingw32-g++-posix -dumpversion)
  prefix="$cache/sdl-$version-mingw-w64-x86_64-gcc${compiler%%[.-]*}-posix"
  stamp="$(x86_64-w64-mingw32-g++-posix --version | head -n 1) ${sdl_options[*]}"
  # One build at a time into the cache; a second one waits and then finds it there.
  mkdir -p "$cache"
  exec {lock}>"$cache/sdl-mingw.lock"
  flock "$lock"
  if [[ -f "$prefix/lib/libSDL2.a" && "$(cat "$prefix/stamp" 2>/dev/null)" == "$stamp" ]]; then
    echo "$prefix"
    return
  fi
  echo "Building SDL $version for Windows into $prefix" >&2
  work=$(mktemp -d "$cache/sdl-build.XXXXXX")
  # shellcheck disable=SC2064  # the folder is known now
  trap "rm -rf '$work'" EXIT
  cmake -S "$tree" -B "$work/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$work/prefix" "${sdl_options[@]}" >/dev/null
  cmake --build "$work/build" -j "$jobs" >/dev/null
  cmake --install "$work/build" >/dev/null
  echo "$stamp" >"$work/prefix/stamp"
  rm -rf "$prefix"
  mv "$work/prefix" "$prefix"
  echo "$prefix"
}

sdl_prefix=$(windows_sdl)
cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DSDL2_DIR="$sdl_prefix/lib/cmake/SDL2" \
  -DSNAKE_TESTS=$run_tests -DSNAKE_WERROR=ON >/dev/null
cmake --build build-windows -j "$jobs"
# The ZIP holds what the install rules put in its folder, packed the same way every time.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-windows/CMakeCache.txt)
rm -rf build-windows/zip
cmake --install build-windows --prefix build-windows/zip >/dev/null
python3 tools/zip_tree.py build-windows/zip "build-windows/snake-sdl-$version-win64.zip"
echo "Built build-windows/snake.exe and build-windows/snake-sdl-$version-win64.zip"

if [[ $run_tests == ON ]]; then
  ctest --test-dir build-windows -j "$jobs" --output-on-failure
fi
