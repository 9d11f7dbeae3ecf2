#!/usr/bin/env bash
# The soaks: 10,000 headless games under the virtual clock with the game's state checked after
# every tick, then the real program played by a bot in an Xvfb of its own for the given minutes,
# its resident memory and thread count sampled every 10 s. Fails on a broken state, on an early
# end, or on memory or threads that grow.
#
# Usage: tools/soak.sh [minutes]    (default 10), in the release preset's tree build-release
# Environment: SNAKE_SOAK_GAMES (10000), the headless games to play.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=tools/jobs.sh
source tools/jobs.sh

minutes="${1:-10}"
build="build-release"
games="${SNAKE_SOAK_GAMES:-10000}"

cmake --preset release >/dev/null
cmake --build "$build" --target snake unit_tests >/dev/null

printf '\n==== %s headless games\n' "$games"
SNAKE_SOAK_GAMES="$games" "$build/tests/unit/unit_tests" --gtest_filter='SoakTest.*' --gtest_brief=1

printf '\n==== the real window for %s min\n' "$minutes"
tools/soak_window.py --exe "$build/snake" --minutes "$minutes"
