#!/usr/bin/env bash
# Installs what the build needs, builds the game and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh g++ cmake make pkg-config libsdl2-dev
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DSNAKE_TESTS=OFF
cmake --build build -j "$(nproc)"
exec ./build/snake
