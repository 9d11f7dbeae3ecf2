#!/usr/bin/env bash
# Builds the Debian package in a build tree of its own (default build-package), so that packaging
# never touches the install manifest of a build installed by hand. The game is compiled with
# Debian's usual flags and hardening, as dpkg-buildflags gives them; the package lands in that
# tree as snake-sdl_VERSION_ARCH.deb.
#
# Usage: tools/package.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-package}

bash tools/install-deps.sh g++ cmake make pkg-config libsdl2-dev dpkg-dev file
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
# CMake has no CPPFLAGS, so the preprocessor's flags (_FORTIFY_SOURCE) join the compiler's.
cmake --preset package -B "$build" \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)"
cmake --build "$build" -j "$(nproc)"
(cd "$build" && cpack -G DEB)
