#!/usr/bin/env bash
# The SDL cache of tools/cross_sdl.sh, its own code for lock, key, stamp and the move into place,
# with a stand-in for SDL's build that takes a second, and stand-ins for the source, its version
# and the toolchain's version. Each run is a clone's own copy of the tools, against one cache:
# - four runs started at once from four clones all get the same SDL, built once;
# - a run that finds it built builds nothing;
# - another toolchain version, and another option, each build anew beside it;
# - a build stopped midway, by SIGTERM or by SIGKILL, leaves nothing that counts as built, and the
#   next run builds it whole.
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CACHE_HOME=$work/cache RUNS=$work/runs
cache=$XDG_CACHE_HOME/snake
: >"$RUNS"

for clone in 1 2 3 4; do
  mkdir -p "$work/clone$clone"
  cp -r "$source_dir/tools" "$source_dir/cmake" "$work/clone$clone/"
done

# One run of the builder from the clone given. TOOLCHAIN is the toolchain's version, OPTION an
# option added to the target's; STAND_IN=hang makes the build stop halfway and wait there.
cat >"$work/builder" <<'BUILDER'
set -euo pipefail
source "$1/tools/cross_sdl.sh"
sdl_version() { echo "libsdl2 2.0.0+test-1"; }
toolchain_version() { echo "compiler $TOOLCHAIN"; }
sdl_tree() { echo /nowhere; }
build_sdl() {
  echo "$BASHPID" >>"$RUNS"
  mkdir -p "$3/lib/cmake/SDL2"
  : >"$3/lib/libSDL2.a"
  if [[ ${STAND_IN:-} == hang ]]; then
    touch "$RUNS.halfway"
    sleep 600
  fi
  sleep 1
  : >"$3/lib/cmake/SDL2/SDL2Config.cmake"
}
[[ -z ${OPTION:-} ]] || windows_options+=("$OPTION")
cached_sdl windows
BUILDER

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
builds() { wc -l <"$RUNS"; }
# The complete entries in the cache, one a line.
entries() { find "$cache" -mindepth 1 -maxdepth 1 -type d ! -name '*.partial.*' | sort; }
complete() { [[ -f "$1/lib/cmake/SDL2/SDL2Config.cmake" && -f "$1/sdl-build.stamp" ]]; }

# ---- four clones at once, on an empty cache
export TOOLCHAIN=1
pids=()
for clone in 1 2 3 4; do
  bash "$work/builder" "$work/clone$clone" >"$work/out$clone" 2>"$work/err$clone" &
  pids+=($!)
done
for clone in 1 2 3 4; do
  wait "${pids[clone - 1]}" || fail "the run from clone $clone failed: $(cat "$work/err$clone")"
done
prefix=$(cat "$work/out1")
for clone in 2 3 4; do
  [[ $(cat "$work/out$clone") == "$prefix" ]] || fail "clone $clone got $(cat "$work/out$clone")"
done
[[ $(builds) -eq 1 ]] || fail "four runs at once built $(builds) times"
complete "$prefix" || fail "$prefix is not complete"
[[ $(entries) == "$prefix" ]] || fail "the cache holds $(entries)"
echo "ok: four runs at once, one build: $prefix"

# ---- built already, and built anew for another toolchain or option
[[ $(bash "$work/builder" "$work/clone1") == "$prefix" && $(builds) -eq 1 ]] ||
  fail "a run with the cache filled built again"
other_toolchain=$(TOOLCHAIN=2 bash "$work/builder" "$work/clone2")
other_option=$(OPTION=-DSDL_VIDEO=ON bash "$work/builder" "$work/clone3")
[[ $(builds) -eq 3 ]] || fail "another toolchain and another option made $(($(builds) - 1)) builds"
for built in "$other_toolchain" "$other_option"; do
  [[ $built != "$prefix" ]] || fail "another key got the first entry"
  complete "$built" || fail "$built is not complete"
done
complete "$prefix" || fail "a build for another key harmed the first"
echo "ok: a filled cache builds nothing; another toolchain and another option build anew"

# ---- stopped midway
before=$(entries)
for signal in TERM KILL; do
  rm -f "$RUNS.halfway"
  TOOLCHAIN=3 STAND_IN=hang setsid bash "$work/builder" "$work/clone4" >/dev/null 2>&1 &
  stopped=$!
  for _ in $(seq 300); do
    [[ -e "$RUNS.halfway" ]] && break
    sleep 0.1
  done
  [[ -e "$RUNS.halfway" ]] || fail "the hanging build did not start"
  kill -"$signal" -- -"$stopped"
  wait "$stopped" && fail "a build stopped by SIG$signal ended with status 0"
  [[ $(entries) == "$before" ]] || fail "a build stopped by SIG$signal left $(entries)"
done
runs_before=$(builds)
resumed=$(TOOLCHAIN=3 bash "$work/builder" "$work/clone4")
[[ $(builds) -eq $((runs_before + 1)) ]] || fail "the run after the stopped ones did not build"
complete "$resumed" || fail "$resumed is not complete"
leftovers=$(find "$cache" -maxdepth 1 -name '*.partial.*')
[[ -z $leftovers ]] || fail "half-built folders are left: $leftovers"
echo "ok: builds stopped by SIGTERM and SIGKILL leave nothing taken for done; the next run builds"
