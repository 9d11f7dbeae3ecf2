#!/usr/bin/env bash
# Prints the install prefix of an SDL built for a target, building it first unless the cache holds
# it. The cross target `windows` (Debian's MinGW-w64, posix threads), from Debian's source of the
# version the installed libsdl2-dev was built from (tools/sdl_source.sh). Runtimes, the shared
# libraries a Linux player may run the game on, from the newest source packages that Debian 13
# (trixie) lists: `classic` (SDL 2, libsdl2) and `compat` (SDL3, libsdl3, with sdl2-compat, the
# SDL 2 interface over it, in one prefix).
#
# The cache, under ${XDG_CACHE_HOME:-~/.cache}/snake/, holds one folder per key,
# sdl-VERSION-TARGET-HASH, the hash taken over the whole key: the SDL source versions, the versions
# of the toolchain's packages, the toolchain file and the build options. Changing any of them
# builds anew beside the old folder. A build runs in a folder of its own beside the cache entry,
# writes the key into its prefix as a stamp last, and is moved into place with one rename, so a
# folder in place is always complete and an interrupted build leaves nothing that counts as done.
# One build per key runs at a time: the others wait on its lock, then find the folder built.
#
# Usage: tools/cross_sdl.sh windows|classic|compat
# shellcheck disable=SC2034  # the settings of a target are read by name: ${target}_options
set -euo pipefail

tools=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# Only what the game needs: video and events on the window's own surface, threads, timers, the
# executable's folder, and game controllers (XInput, DirectInput, raw input and HIDAPI, with the
# virtual joystick the tests plug in); no audio, haptics, renderers or GPU interfaces.
windows_options=(-DCMAKE_BUILD_TYPE=Release -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
  -DSDL2_DISABLE_SDL2MAIN=ON -DSDL2_DISABLE_UNINSTALL=ON -DSDL_AUDIO=OFF -DSDL_RENDER=OFF
  -DSDL_HAPTIC=OFF -DSDL_POWER=OFF -DSDL_SENSOR=OFF -DSDL_LOCALE=OFF -DSDL_MISC=OFF -DSDL_FILE=OFF
  -DSDL_OPENGL=OFF -DSDL_OPENGLES=OFF -DSDL_VULKAN=OFF -DSDL_RENDER_D3D=OFF -DSDL_WASAPI=OFF
  -DSDL_OFFSCREEN=OFF -DSDL_CCACHE=OFF
  -DSDL_JOYSTICK=ON -DSDL_HIDAPI=ON -DSDL_VIRTUAL_JOYSTICK=ON -DSDL_XINPUT=ON -DSDL_DIRECTX=ON)
windows_packages=(gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev
  binutils-mingw-w64-x86-64)
windows_toolchain_file=$tools/../cmake/mingw-w64-x86_64.cmake

# The runtimes are built as Debian builds them, with the window systems, input and desktop
# services linked rather than loaded: X11 (XInput2, XRandR, XFixes, the screen saver, XTest),
# Wayland with xkbcommon and libdecor, KMS/DRM, udev, D-Bus and IBus, OpenGL and GLES, HIDAPI
# and the virtual joystick the tests plug in. Only the shared library is built. The game opens no
# sound, so the audio drivers are left out.
runtime_packages=(gcc ninja-build pkg-config libx11-dev libxext-dev libxcursor-dev libxi-dev
  libxfixes-dev libxrandr-dev libxss-dev libxtst-dev libwayland-dev libxkbcommon-dev
  libdecor-0-dev libdrm-dev libgbm-dev libegl-dev libgles-dev libgl-dev libudev-dev libdbus-1-dev
  libibus-1.0-dev)
runtime_options=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DSDL_SHARED=ON -DSDL_STATIC=OFF
  -DSDL_RPATH=OFF -DSDL_CCACHE=OFF -DSDL_AUDIO=OFF -DSDL_X11=ON -DSDL_X11_SHARED=OFF
  -DSDL_WAYLAND=ON -DSDL_WAYLAND_SHARED=OFF -DSDL_WAYLAND_LIBDECOR=ON -DSDL_KMSDRM=ON
  -DSDL_KMSDRM_SHARED=OFF -DSDL_LIBUDEV=ON -DSDL_DBUS=ON -DSDL_IBUS=ON)
# What a build that found a backend's headers missing would lack, as its configuration header
# names it; the build fails without any of them.
runtime_features=(SDL_VIDEO_DRIVER_X11 SDL_VIDEO_DRIVER_X11_XINPUT2 SDL_VIDEO_DRIVER_WAYLAND
  HAVE_LIBDECOR_H SDL_VIDEO_DRIVER_KMSDRM HAVE_LIBUDEV_H HAVE_DBUS_DBUS_H SDL_JOYSTICK_VIRTUAL
  SDL_VIDEO_RENDER_OGL_ES2)

classic_sources=(libsdl2:trixie)
classic_packages=("${runtime_packages[@]}")
classic_options=("${runtime_options[@]}" -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON
  -DSDL2_DISABLE_UNINSTALL=ON)

# SDL3 first, then sdl2-compat on its headers; the prefix's lib/ then holds both libraries, as a
# system with sdl2-compat does.
compat_sources=(libsdl3:trixie sdl2-compat:trixie)
compat_packages=("${runtime_packages[@]}")
compat_options=("${runtime_options[@]}" -DSDL_TEST_LIBRARY=OFF -DSDL_TESTS=OFF
  -DSDL_EXAMPLES=OFF -DSDL_INSTALL_DOCS=OFF -DSDL_UNINSTALL=OFF -DSDL_DEPS_SHARED=OFF)
compat_layer_options=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DSDL2COMPAT_TESTS=OFF
  -DSDL2COMPAT_STATIC=OFF)

# The target's sources, one "package version" a line: "libsdl2 2.26.5+dfsg-1", the source of the
# installed libsdl2-dev, for a cross target; the newest in the suite's index for a runtime.
sdl_version() {
  local sources="${1}_sources[@]" source
  if [[ ! -v "${1}_sources" ]]; then
    dpkg-query -W -f='${source:Package} ${source:Version}\n' libsdl2-dev
    return
  fi
  for source in "${!sources}"; do
    bash "$tools/sdl_source.sh" --version "${source%:*}" "${source#*:}"
  done
}

# The versions of the packages that make up the target's toolchain, one "package version" a line.
toolchain_version() {
  local packages="${1}_packages[@]"
  dpkg-query -W -f='${Package} ${Version}\n' "${!packages}"
}

# The source tree of the package from the suite; with neither, of the installed libsdl2-dev.
sdl_tree() {
  bash "$tools/sdl_source.sh" "$@"
}

# Configures, builds and installs SDL for the target into prefix, building in build.
build_sdl() {
  local target=$1 build=$2 prefix=$3
  case $target in
    windows) build_cross "$target" "$(sdl_tree)" "$build" "$prefix" ;;
    classic) build_runtime "$(sdl_tree libsdl2 trixie)" "$build/sdl2" "$prefix" \
      "${classic_options[@]}" ;;
    compat)
      build_runtime "$(sdl_tree libsdl3 trixie)" "$build/sdl3" "$prefix" "${compat_options[@]}"
      cmake_build "$(sdl_tree sdl2-compat trixie)" "$build/sdl2-compat" "$prefix" \
        -DCMAKE_PREFIX_PATH="$prefix" "${compat_layer_options[@]}"
      ;;
  esac
}

build_cross() {
  local target=$1 tree=$2 build=$3 prefix=$4
  local options="${target}_options[@]" toolchain_file="${target}_toolchain_file"
  cmake -S "$tree" -B "$build" -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_TOOLCHAIN_FILE="${!toolchain_file}" "${!options}" >/dev/null
  cmake --build "$build" >/dev/null
  cmake --install "$build" >/dev/null
}

# Configures, builds and installs the tree into prefix with the options given.
cmake_build() {
  local tree=$1 build=$2 prefix=$3
  shift 3
  cmake -S "$tree" -B "$build" -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib \
    "$@" >/dev/null
  cmake --build "$build" >/dev/null
  cmake --install "$build" >/dev/null
}

# An SDL runtime built with cmake_build, refused when a backend did not make it in.
build_runtime() {
  local build=$2 feature header
  cmake_build "$@"
  header=$(find "$build" -name SDL_build_config.h -o -name SDL_config.h | head -n 1)
  for feature in "${runtime_features[@]}"; do
    if ! grep -qE "^#define $feature( |\$)" "$header"; then
      echo "$0: SDL was configured without $feature: a -dev package is missing" >&2
      return 1
    fi
  done
}

# Everything the built SDL depends on, as text: equal keys, equal builds.
sdl_key() {
  local target=$1 options="${1}_options[@]" toolchain_file="${1}_toolchain_file"
  printf 'target %s\n' "$target"
  sdl_version "$target" | sed 's/^/source /'
  toolchain_version "$target"
  if [[ -v $toolchain_file ]]; then
    printf 'toolchain file %s\n' "$(sha256sum <"${!toolchain_file}" | cut -d ' ' -f 1)"
  fi
  printf 'option %s\n' "${!options}"
  if [[ $target == compat ]]; then
    printf 'option %s\n' "${compat_layer_options[@]}"
  fi
}

# Prints the prefix of SDL for the target, building it first unless the cache holds it.
cached_sdl() {
  local target=$1 key version cache prefix lock work
  key=$(sdl_key "$target")
  # The folder is named after the version of the last source, the library the game loads.
  version=$(sed -n 's/^source [^ ]* //p' <<<"$key" | tail -n 1)
  cache="${XDG_CACHE_HOME:-$HOME/.cache}/snake"
  prefix="$cache/sdl-$version-$target-$(sha256sum <<<"$key" | cut -c 1-12)"
  mkdir -p "$cache"
  exec {lock}>"$prefix.lock"
  if ! flock -n "$lock"; then
    echo "Waiting for another run that is building SDL into $prefix" >&2
    flock "$lock"
  fi
  if [[ "$(cat "$prefix/sdl-build.stamp" 2>/dev/null)" == "$key" ]]; then
    echo "$prefix"
    return
  fi

  # Under the lock, any folder of this key is the remains of a run that did not finish.
  rm -rf "$prefix" "$prefix".partial.*
  echo "Building SDL $version for $target into $prefix" >&2
  work=$(mktemp -d "$prefix.partial.XXXXXX")
  # shellcheck disable=SC2064  # the folder is known now
  trap "rm -rf '$work'" EXIT
  # A signal ends the build through exit, so that its folder is removed on the way out.
  trap 'exit 130' INT
  trap 'exit 143' TERM
  build_sdl "$target" "$work/build" "$work/prefix"
  printf '%s\n' "$key" >"$work/prefix/sdl-build.stamp"
  mv "$work/prefix" "$prefix"
  echo "$prefix"
}

main() {
  local target=${1:-}
  case $target in
    windows | classic | compat) ;;
    *) echo "usage: $0 windows|classic|compat" >&2; exit 2 ;;
  esac
  local packages="${target}_packages[@]"
  # shellcheck source=tools/jobs.sh
  source "$tools/jobs.sh"
  bash "$tools/install-deps.sh" cmake make libsdl2-dev dpkg-dev "${!packages}" >&2
  cached_sdl "$target"
}

# Sourced, this file only defines the functions.
if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then
  main "$@"
fi
