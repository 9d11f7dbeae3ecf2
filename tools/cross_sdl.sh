#!/usr/bin/env bash
# Prints the install prefix of SDL built for a cross target, building it first unless the cache
# holds it: `windows` (Debian's MinGW-w64, posix threads). The SDL is Debian's source of the version the installed libsdl2-dev was built from (tools/sdl_source.sh).
#
# The cache, under ${XDG_CACHE_HOME:-~/.cache}/snake/, holds one folder per key,
# sdl-VERSION-TARGET-HASH, the hash taken over the whole key: the SDL source version, the versions
# of the toolchain's packages, the toolchain file and the build options. Changing any of them
# builds anew beside the old folder. A build runs in a folder of its own beside the cache entry,
# writes the key into its prefix as a stamp last, and is moved into place with one rename, so a
# folder in place is always complete and an interrupted build leaves nothing that counts as done.
# One build per key runs at a time: the others wait on its lock, then find the folder built.
#
# Usage: tools/cross_sdl.sh windows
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

# "libsdl2 2.26.5+dfsg-1": the source package and version of the installed libsdl2-dev.
sdl_version() {
  dpkg-query -W -f='${source:Package} ${source:Version}' libsdl2-dev
}

# The versions of the packages that make up the target's toolchain, one "package version" a line.
toolchain_version() {
  local packages="${1}_packages[@]"
  dpkg-query -W -f='${Package} ${Version}\n' "${!packages}"
}

sdl_tree() {
  bash "$tools/sdl_source.sh"
}

# Configures, builds and installs SDL from tree for the target into prefix, building in build.
build_sdl() {
  local target=$1 tree=$2 build=$3 prefix=$4
  local options="${target}_options[@]" toolchain_file="${target}_toolchain_file"
  cmake -S "$tree" -B "$build" -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_TOOLCHAIN_FILE="${!toolchain_file}" "${!options}" >/dev/null
  cmake --build "$build" >/dev/null
  cmake --install "$build" >/dev/null
}

# Everything the built SDL depends on, as text: equal keys, equal builds.
sdl_key() {
  local target=$1 options="${1}_options[@]" toolchain_file="${1}_toolchain_file"
  printf 'target %s\n' "$target"
  printf 'source %s\n' "$(sdl_version)"
  toolchain_version "$target"
  printf 'toolchain file %s\n' "$(sha256sum <"${!toolchain_file}" | cut -d ' ' -f 1)"
  printf 'option %s\n' "${!options}"
}

# Prints the prefix of SDL for the target, building it first unless the cache holds it.
cached_sdl() {
  local target=$1 key version cache prefix lock work tree
  key=$(sdl_key "$target")
  version=$(sdl_version)
  version=${version#* }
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
  tree=$(sdl_tree)
  echo "Building SDL $version for $target into $prefix" >&2
  work=$(mktemp -d "$prefix.partial.XXXXXX")
  # shellcheck disable=SC2064  # the folder is known now
  trap "rm -rf '$work'" EXIT
  # A signal ends the build through exit, so that its folder is removed on the way out.
  trap 'exit 130' INT
  trap 'exit 143' TERM
  build_sdl "$target" "$tree" "$work/build" "$work/prefix"
  printf '%s\n' "$key" >"$work/prefix/sdl-build.stamp"
  mv "$work/prefix" "$prefix"
  echo "$prefix"
}

main() {
  local target=${1:-}
  case $target in
    windows) ;;
    *) echo "usage: $0 windows" >&2; exit 2 ;;
  esac
  local packages="${target}_packages[@]"
  # shellcheck source=tools/jobs.sh
  source "$tools/jobs.sh"
  bash "$tools/install-deps.sh" cmake make libsdl2-dev "${!packages}" >&2
  cached_sdl "$target"
}

# Sourced, this file only defines the functions.
if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then
  main "$@"
fi
