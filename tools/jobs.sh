# shellcheck shell=bash
# Sourced by every script that builds or tests, so that one setting gives them all fewer cores:
# SNAKE_JOBS (default: every core) becomes the number of jobs of CMake's builds, of CTest's runs
# and of emscripten's builds of its system libraries. CMAKE_BUILD_PARALLEL_LEVEL,
# CTEST_PARALLEL_LEVEL and EMCC_CORES, when already set, keep their own value for their tool.
snake_jobs=${SNAKE_JOBS:-$(nproc)}
if [[ ! $snake_jobs =~ ^[1-9][0-9]*$ ]]; then
  echo "SNAKE_JOBS must be a whole number of jobs, 1 or more, not '$snake_jobs'" >&2
  exit 2
fi
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$snake_jobs}
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$snake_jobs}
export EMCC_CORES=${EMCC_CORES:-$snake_jobs}
