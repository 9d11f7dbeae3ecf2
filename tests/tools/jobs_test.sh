#!/usr/bin/env bash
# tools/jobs.sh: SNAKE_JOBS, or every core, becomes the jobs of CMake's builds, CTest's runs and
# emscripten's library builds; a tool's own variable, set before, keeps its value; a setting that
# is no number of jobs stops the script that sourced it, before anything else, with one line and
# status 2; and no script in tools/ picks a number of jobs of its own.
set -euo pipefail

jobs_sh=$(cd "$(dirname "$0")/../.." && pwd)/tools/jobs.sh
cores=$(nproc)
failures=0

# Prints "build ctest emcc" as a script that sources the helper sees them, under the environment
# given (VARIABLE=value words; the three tools' variables start unset).
levels() {
  # shellcheck disable=SC2016  # the inner shell expands them
  env -u SNAKE_JOBS -u CMAKE_BUILD_PARALLEL_LEVEL -u CTEST_PARALLEL_LEVEL -u EMCC_CORES "$@" \
    bash -c 'source "$1"; echo "$CMAKE_BUILD_PARALLEL_LEVEL $CTEST_PARALLEL_LEVEL $EMCC_CORES"' \
    jobs "$jobs_sh"
}

expect() {
  local wanted=$1 got
  shift
  got=$(levels "$@" 2>&1) || got="status $? $got"
  if [[ $got != "$wanted" ]]; then
    echo "FAIL with ${*:-no setting}: wanted '$wanted', got '$got'" >&2
    failures=$((failures + 1))
  fi
}

expect "$cores $cores $cores"
expect "2 2 2" SNAKE_JOBS=2
expect "3 2 2" SNAKE_JOBS=2 CMAKE_BUILD_PARALLEL_LEVEL=3
expect "2 5 2" SNAKE_JOBS=2 CTEST_PARALLEL_LEVEL=5
expect "2 2 7" SNAKE_JOBS=2 EMCC_CORES=7
expect "4 $cores $cores" CMAKE_BUILD_PARALLEL_LEVEL=4
for bad in 0 -1 two 2x 1.5 ' '; do
  expect "status 2 SNAKE_JOBS must be a whole number of jobs, 1 or more, not '$bad'" \
    SNAKE_JOBS="$bad"
done

# Every script takes its jobs from the helper: none counts the cores or fixes a number itself.
tools_dir=$(dirname "$jobs_sh")
if own=$(grep -nE '\bnproc\b|cpu_count|(-j|--jobs|-P) *[0-9]' "$tools_dir"/*.sh "$tools_dir"/*.py |
  grep -v "^$jobs_sh:"); then
  printf '%s\n' "$own" >&2
  echo "FAIL: a script in tools/ chooses its own number of jobs; source tools/jobs.sh" >&2
  failures=$((failures + 1))
fi
[[ $failures -eq 0 ]]
