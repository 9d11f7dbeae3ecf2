#!/usr/bin/env bash
# Installs what the tests need, then builds and runs everything: the suite in a release build with
# warnings as errors, again under AddressSanitizer + UndefinedBehaviorSanitizer and under
# ThreadSanitizer, a short fuzz run of the BMP decoder, the Windows build with its tests under
# Wine, one brief pass of every benchmark, a short soak, the style checks, and a whole release made
# twice and compared (the ctest label release). Ends with the release suite's own summary.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh g++ cmake make pkg-config libsdl2-dev googletest libgtest-dev \
  libbenchmark-dev clang libclang-rt-14-dev clang-format clang-tidy xvfb openbox python3 \
  python3-xlib dpkg-dev debhelper fakeroot git util-linux lintian devscripts appstream \
  desktop-file-utils
jobs=$(nproc)
export CI="${CI:-1}"  # real-window tests fail instead of skipping when a tool is missing

stage() { printf '\n==== %s\n' "$*"; }

stage "style: SDL and #if stay out of shared code; sources follow .clang-format and .clang-tidy"
sdl_homes='src/platform/(sdl_common|desktop|x11|wayland|windows|web)/'
if grep -rlE '#include *[<"]SDL|\bSDL_' src --include='*.cpp' --include='*.h' |
  grep -vE "^$sdl_homes"; then
  echo "SDL is named outside $sdl_homes" >&2
  exit 1
fi
# A system or window system is chosen by CMake, file by file, never by the preprocessor.
if grep -rnE '^ *# *if' src --include='*.cpp' --include='*.h'; then
  echo "an #if block in src/: put what differs in a file of its own" >&2
  exit 1
fi
# The source folders by name, so that a source tarball without git's records checks the same.
find src tests bench fuzz -name '*.cpp' -o -name '*.h' | xargs clang-format --dry-run --Werror
cmake -S . -B build-tidy -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DSNAKE_TESTS=OFF >/dev/null
# Files for Windows alone (its folder, and the do-nothing counterparts of what it lacks) need its
# headers; the Windows build checks them. Files for the browser need emcc's headers; the page's
# stage checks them.
find src -name '*.cpp' ! -path 'src/platform/windows/*' ! -name '*_null.cpp' \
  ! -path 'src/platform/web/*' |
  xargs -P "$jobs" -n 1 clang-tidy -p build-tidy --quiet --warnings-as-errors='*' 2>/dev/null

stage "AddressSanitizer + UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DSNAKE_SANITIZE=ON -DSNAKE_WERROR=ON >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 ctest --test-dir build-asan -j "$jobs" \
  --output-on-failure

stage "ThreadSanitizer"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSNAKE_TSAN=ON -DSNAKE_WERROR=ON >/dev/null
cmake --build build-tsan -j "$jobs"
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 ctest --test-dir build-tsan -j "$jobs" \
  --output-on-failure

stage "fuzzing the BMP decoder for 60 s"
CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSNAKE_FUZZ=ON \
  -DSNAKE_TESTS=OFF >/dev/null
cmake --build build-fuzz -j "$jobs" --target fuzz_bmp
mkdir -p build-fuzz/corpus
build-fuzz/fuzz/fuzz_bmp -max_total_time=60 -print_final_stats=1 -dict=fuzz/bmp.dict \
  build-fuzz/corpus fuzz/corpus 2>&1 | tail -n 12

stage "Windows: cross-built with MinGW-w64, the tests under Wine, its own code against .clang-tidy"
bash tools/windows.sh --test
# clang-tidy reads the Windows build's compile commands for the code only Windows compiles; clang
# is told the target and takes MinGW's C++ headers, with its own in place of GCC's builtin ones.
mingw_headers=()
while read -r dir; do
  mingw_headers+=(--extra-arg=-isystem"$dir")
done < <(x86_64-w64-mingw32-g++-posix -E -x c++ -v - </dev/null 2>&1 |
  sed -n '/^#include <...>/,/^End of search/s/^ //p' | grep -vE '/gcc/[^/]+/[^/]+/include(-fixed)?$')
{ find src/platform/windows -name '*.cpp'; find src -name '*_null.cpp'; } |
  xargs -P "$jobs" -n 1 clang-tidy -p build-windows --quiet --warnings-as-errors='*' \
    --extra-arg=--target=x86_64-w64-mingw32 "${mingw_headers[@]}" 2>/dev/null

stage "the page: tools/web.sh, its sources against .clang-tidy, and the page in headless Chromium"
bash tools/install-deps.sh chromium chromium-driver python3-selenium
bash tools/web.sh
# clang-tidy reads the browser build's compile commands; emcc's target and Debian's copy of its
# system headers are named for it, as it does not know emcc.
em_sysroot=/usr/share/emscripten/cache/sysroot
find src/platform/web -name '*.cpp' | xargs -P "$jobs" -n 1 clang-tidy -p build-web --quiet \
  --warnings-as-errors='*' --extra-arg=--target=wasm32-unknown-emscripten \
  --extra-arg=-D__EMSCRIPTEN__ --extra-arg=--sysroot="$em_sysroot" \
  --extra-arg=-isystem"$em_sysroot/include/c++/v1" --extra-arg=-isystem"$em_sysroot/include" \
  2>/dev/null
PYTHONPATH=tools /usr/bin/python3 tests/web/web_test.py --site build-web/site

stage "release build, benchmarks once, and the whole suite"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DSNAKE_TESTS=ON -DSNAKE_BENCH=ON \
  -DSNAKE_WERROR=ON >/dev/null
cmake --build build -j "$jobs"
if [[ -x build/bench/micro_bench ]]; then
  build/bench/micro_bench --benchmark_min_time=0.01 >/dev/null
fi
# 10,000 headless games, then a minute of the real window played game after game with its memory
# and threads watched; the long soak and the long fuzz run are tools/soak.sh and tools/fuzz.sh.
bash tools/soak.sh 1 build
ctest --test-dir build -j "$jobs" --output-on-failure
