#!/usr/bin/env bash
# Installs what the build needs, builds the game and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=tools/jobs.sh
source tools/jobs.sh

bash tools/install-deps.sh g++ cmake make pkg-config libsdl2-dev
cmake --preset play >/dev/null
cmake --build build-play
exec ./build-play/snake
