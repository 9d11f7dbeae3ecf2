# shellcheck shell=bash
# Sourced by the scripts that run Debian's emscripten. Its emcc reads the system libraries (libc,
# libc++) from a read-only cache; ours lives outside the checkout, one per version of emscripten,
# and is built into as needed. emcc locks it itself, so builds at the same time may share it.
EM_CACHE="${XDG_CACHE_HOME:-$HOME/.cache}/snake/emscripten-$(dpkg-query -W -f='${Version}' emscripten)"
export EM_CACHE EM_FROZEN_CACHE=
# Debian's JavaScript libraries, for node builds that do not look in /usr/share/nodejs themselves.
export NODE_PATH=/usr/share/nodejs
