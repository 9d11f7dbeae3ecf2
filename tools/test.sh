#!/usr/bin/env bash
# Builds and runs the tests in named stages, each in the build tree of its CMake preset, each
# installing only what it needs and printing how long it took. With no stage named, all of them in
# this order, the quickest and likeliest to fail first:
#
#   style     SDL and the operating system stay in the platforms, CMake and not #if chooses what
#             differs; .clang-format and .clang-tidy
#   release   the unit and headless game suite in the release build, warnings as errors
#   desktop   the release build's platform and real-window tests (Xvfb, sway, GNOME's and KDE's
#             compositors), the whole release made twice and compared (label release), the
#             benchmarks once and a short soak
#   runtimes  the same release build's real-window, contract and platform tests on each SDL a
#             Linux player may run it on: classic SDL 2 and sdl2-compat over SDL3, built from
#             Debian 13's sources into the SDL cache and swapped under it with LD_LIBRARY_PATH
#   asan      the whole suite under AddressSanitizer + UndefinedBehaviorSanitizer
#   tsan      the whole suite under ThreadSanitizer
#   fuzz      the BMP decoder under libFuzzer for 60 s
#   windows   the Windows build, its tests under Wine, its own code against .clang-tidy
#   web       the page, its code against .clang-tidy, its tests in headless Chromium, Firefox and
#             WebKitGTK
#
# Usage: bash tools/test.sh [stage...]      e.g. bash tools/test.sh release web
# Environment: SNAKE_JOBS (every core), the jobs of its builds and tests (tools/jobs.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

all_stages=(style release desktop runtimes asan tsan fuzz windows web)
# shellcheck source=tools/jobs.sh
source tools/jobs.sh
export CI="${CI:-1}"  # real-window tests fail instead of skipping when a tool is missing

build_deps=(g++ cmake make pkg-config libsdl2-dev)
test_deps=(googletest libgtest-dev xvfb openbox python3 python3-xlib sway grim)
# GNOME's and KDE's compositors with their Xwayland, their session bus, its Python binding for the
# harness, and libdecor's plugin, which draws the title bar where GNOME draws none.
desktop_home_deps=(mutter kwin-wayland xwayland dbus-daemon python3-dbus libdecor-0-plugin-1-cairo)

# ---- helpers ---------------------------------------------------------------------------------

# clang-tidy over the files named on standard input, with the extra arguments given, as many at
# once as a build runs jobs; a file's diagnostics are shown whole when it fails the check.
tidy() {
  # shellcheck disable=SC2016  # the inner shell expands it
  xargs -P "$CMAKE_BUILD_PARALLEL_LEVEL" -n 1 bash -c \
    'out=$(clang-tidy --quiet --warnings-as-errors="*" "$@" 2>&1) || { printf "%s\n" "$out"; exit 1; }' \
    clang-tidy "$@"
}

# Lines of src/ outside the folders given (an extended regular expression of paths) that match
# the pattern, as grep -n prints them.
outside() {
  local pattern=$1 folders=$2
  grep -rnE --include='*.cpp' --include='*.h' "$pattern" src | grep -vE "^($folders)" || true
}

# The standard headers that reach the operating system and yet are included outside
# src/platform/, as "file <header>", each for a reason that keeps the system out.
seam_exceptions=(
  'src/services/key_queue.cpp <chrono>'  # the duration a timed wait takes; no clock is read
  'src/services/screen_model.h <chrono>' # the idle bound, a duration; no clock is read
)

# The lines given (as grep -n prints them) whose file and included header are not among the
# exceptions above.
not_excepted() {
  local line pair exception
  while IFS= read -r line; do
    pair=$(sed -E 's/^([^:]+):[0-9]+: *# *include *(<[^>]+>).*/\1 \2/' <<<"$line")
    for exception in "${seam_exceptions[@]}"; do
      [[ $pair == "$exception" ]] && continue 2
    done
    printf '%s\n' "$line"
  done
}

# The game sees only services.h; SDL lives in the platforms that are built on it; the operating
# system is reached from src/platform/ alone. A header of the system (any <....h>) or a standard
# header that reaches it (threads, clocks, files, signals) is refused elsewhere unless the file
# and the header are among the exceptions named above. A system or window system is chosen by
# CMake, file by file, never by the preprocessor.
check_seams() {
  local found status=0 sdl_homes='src/platform/(sdl_common|desktop|x11|wayland|windows)/'
  found=$(outside '#include *[<"]SDL|\bSDL_' "$sdl_homes")
  if [[ -n $found ]]; then
    printf '%s\n' "$found" >&2
    echo "SDL is named outside $sdl_homes" >&2
    status=1
  fi
  found=$(grep -rnE --include='*.cpp' --include='*.h' '^ *# *if' src || true)
  if [[ -n $found ]]; then
    printf '%s\n' "$found" >&2
    echo "an #if block in src/: put what differs in a file of its own" >&2
    status=1
  fi
  found=$(outside '#include *<([^>]+\.h|thread|chrono|future|filesystem|fstream|csignal|ctime)>' \
    'src/platform/' | not_excepted)
  if [[ -n $found ]]; then
    printf '%s\n' "$found" >&2
    echo "the operating system is reached outside src/platform/, by no file and header that" \
      "tools/test.sh excepts" >&2
    status=1
  fi
  return $status
}

# Configures and builds the preset's tree, then runs its tests, those the ctest arguments given
# choose (-L label, -LE label).
preset_tests() {
  local preset=$1
  shift
  cmake --preset "$preset" >/dev/null
  cmake --build "build-$preset"
  ctest --test-dir "build-$preset" --output-on-failure --no-tests=error "$@"
}

# ---- the stages ------------------------------------------------------------------------------

stage_style() {
  bash tools/install-deps.sh "${build_deps[@]}" clang clang-format clang-tidy
  check_seams
  # The source folders by name, so that a source tarball without git's records checks the same.
  find src tests bench fuzz -name '*.cpp' -o -name '*.h' | xargs clang-format --dry-run --Werror
  cmake --preset tidy >/dev/null
  # Files for Windows alone (its folder, and the do-nothing counterparts of what it lacks) need its
  # headers; the windows stage checks them. Files for the browser need emcc's headers; the web
  # stage checks them.
  find src -name '*.cpp' ! -path 'src/platform/windows/*' ! -name '*_null.cpp' \
    ! -path 'src/platform/web/*' | tidy -p build-tidy
}

stage_release() {
  bash tools/install-deps.sh "${build_deps[@]}" "${test_deps[@]}" libbenchmark-dev
  preset_tests release -L unit
}

stage_desktop() {
  bash tools/install-deps.sh "${build_deps[@]}" "${test_deps[@]}" "${desktop_home_deps[@]}" \
    libbenchmark-dev dpkg-dev file debhelper fakeroot git util-linux lintian devscripts appstream \
    desktop-file-utils
  preset_tests release -LE unit
  build-release/bench/micro_bench --benchmark_min_time=0.01 >/dev/null
  # 10,000 headless games, then a minute of the real window played game after game with its memory
  # and threads watched; the long soak and the long fuzz run are tools/soak.sh and tools/fuzz.sh.
  bash tools/soak.sh 1
}

# The runtimes' libraries go into the build tree, where the Wayland tests' unprivileged user can
# read them too. Each runtime's runs name the SDL they mapped in a report, printed as a tally; a
# run whose SDL came from elsewhere, or whose window showed on another driver than the one asked
# for, fails its test.
stage_runtimes() {
  bash tools/install-deps.sh "${build_deps[@]}" "${test_deps[@]}" libbenchmark-dev
  cmake --preset release >/dev/null
  cmake --build build-release
  local runtime prefix folder report left_out skipped status=0
  for runtime in classic compat; do
    prefix=$(bash tools/cross_sdl.sh "$runtime")
    folder=$PWD/build-release/runtimes/$runtime
    report=$folder.loaded
    rm -rf "$folder"
    mkdir -p "$folder"
    cp -a "$prefix"/lib/lib*.so* "$folder/"
    : >"$report"
    printf '\n---- on %s\n' "$runtime"
    left_out=
    skipped='^$'
    if [[ $runtime == classic ]]; then
      # SDL 2.32 at times takes the X server's handing the window back to the root, when the
      # manager is killed, for a minimise, and leaves and enters full screen again on its own;
      # the window loses the keyboard then, and the Alt+Enter typed next reaches nobody.
      left_out=FactorTwoTest.test_with_the_manager_gone_alt_enter_returns_to_the_window
      echo "Left out on classic SDL 2.32: window_fullscreen's $left_out (SDL 2.32 may take the" \
        "killed manager's handing back of the window for a minimise and lose the keyboard)"
    else
      # On a scaled Wayland output, sdl2-compat gives the window's renderer the output's units
      # rather than its device pixels: the picture is stretched by the compositor, not sharp.
      left_out="DoubleScaleTest.test_the_window_is_sharp_and_full_screen_counts_device_pixels
        LargeDoubleScaleTest.test_the_window_is_sharp_and_full_screen_counts_device_pixels
        ScaleAndAHalfTest.test_the_window_is_sharp_and_full_screen_counts_device_pixels"
      echo "Left out on sdl2-compat: wayland_wayland's three scaled-output cases" \
        "(DoubleScaleTest, LargeDoubleScaleTest, ScaleAndAHalfTest): sdl2-compat draws the" \
        "window at the output's units, not its device pixels, so the picture is not sharp"
      # Back from full screen under a window manager, SDL 3 puts the window's inside where its
      # frame's corner was (one pixel left, the title bar's height up).
      skipped='^window_fullscreen$'
      echo "Left out on sdl2-compat: window_fullscreen (SDL 3 puts the window back from full" \
        "screen off its place by the window manager's frame)"
    fi
    LD_LIBRARY_PATH=$folder SNAKE_SDL_REPORT=$report SNAKE_LEAVE_OUT=$left_out \
      ctest --test-dir build-release --output-on-failure --no-tests=error \
      -L 'window|wayland|contract|platform' -E "$skipped" || status=1
    printf 'The SDL the runs on %s loaded, by the driver whose window showed:\n' "$runtime"
    sort "$report" | uniq -c
    if [[ ! -s $report ]]; then
      echo "no run on $runtime said which SDL it loaded" >&2
      status=1
    fi
  done
  return $status
}

# The sanitizers watch the game's own memory and threads, which the X and sway tests exercise; the
# desktop homes (labels gnome and kde) are for what their compositors do differently, and run in
# the desktop stage.
stage_asan() {
  bash tools/install-deps.sh "${build_deps[@]}" "${test_deps[@]}"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 preset_tests asan -LE 'gnome|kde'
}

stage_tsan() {
  bash tools/install-deps.sh "${build_deps[@]}" "${test_deps[@]}"
  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/window/tsan.supp \
    preset_tests tsan -LE 'gnome|kde'
}

stage_fuzz() {
  bash tools/install-deps.sh "${build_deps[@]}" clang libclang-rt-14-dev
  cmake --preset fuzz >/dev/null
  cmake --build build-fuzz --target fuzz_bmp
  mkdir -p build-fuzz/corpus
  build-fuzz/fuzz/fuzz_bmp -max_total_time=60 -print_final_stats=1 -dict=fuzz/bmp.dict \
    build-fuzz/corpus fuzz/corpus 2>&1 | tail -n 12
}

stage_windows() {
  bash tools/install-deps.sh clang clang-tidy
  bash tools/windows.sh --test
  # clang-tidy reads the Windows build's compile commands for the code only Windows compiles;
  # clang is told the target and takes MinGW's C++ headers, with its own in place of GCC's builtin
  # ones.
  local mingw_headers=() dir
  while read -r dir; do
    mingw_headers+=(--extra-arg=-isystem"$dir")
  done < <(x86_64-w64-mingw32-g++-posix -E -x c++ -v - </dev/null 2>&1 |
    sed -n '/^#include <...>/,/^End of search/s/^ //p' |
    grep -vE '/gcc/[^/]+/[^/]+/include(-fixed)?$')
  { find src/platform/windows -name '*.cpp'; find src -name '*_null.cpp'; } |
    tidy -p build-windows --extra-arg=--target=x86_64-w64-mingw32 "${mingw_headers[@]}"
}

stage_web() {
  bash tools/install-deps.sh clang clang-tidy chromium chromium-driver python3-selenium \
    firefox-esr webkit2gtk-driver xvfb python3-xlib nodejs
  # npm comes with some builds of nodejs, which then refuse Debian's package of it.
  command -v npm >/dev/null || bash tools/install-deps.sh npm
  bash tools/web.sh --tests
  # puppeteer-core, the page tests' way to Firefox, as the lockfile pins it; never a browser of its
  # own.
  mkdir -p build-web/page-driver
  cp tests/web/package.json tests/web/package-lock.json build-web/page-driver/
  PUPPETEER_SKIP_DOWNLOAD=1 npm ci --prefix build-web/page-driver --no-audit --no-fund
  # clang-tidy reads the browser build's compile commands; emcc's target and Debian's copy of its
  # system headers are named for it, as it does not know emcc.
  local sysroot=/usr/share/emscripten/cache/sysroot
  find src/platform/web -name '*.cpp' | tidy -p build-web \
    --extra-arg=--target=wasm32-unknown-emscripten --extra-arg=-D__EMSCRIPTEN__ \
    --extra-arg=--sysroot="$sysroot" --extra-arg=-isystem"$sysroot/include/c++/v1" \
    --extra-arg=-isystem"$sysroot/include"
  ctest --test-dir build-web --output-on-failure --no-tests=error
  # What an engine cannot do, its tests skip, saying why; ctest shows no passing test's output.
  echo "Skipped in the page's tests:"
  { grep -h '\.\.\. skipped ' build-web/Testing/Temporary/LastTest.log || true; } |
    sed -E 's/^ *([A-Za-z_]+) \(__main__\.([A-Za-z]+)[^)]*\)(.*) \.\.\. skipped (.*)$/  \2.\1\3: \4/' |
    sort -u
}

# ---- the run ---------------------------------------------------------------------------------

stages=("$@")
[[ ${#stages[@]} -gt 0 ]] || stages=("${all_stages[@]}")
for stage in "${stages[@]}"; do
  if ! declare -F "stage_$stage" >/dev/null; then
    echo "unknown stage '$stage'; the stages: ${all_stages[*]}" >&2
    exit 2
  fi
done

times=()
current=
started=$SECONDS
# The times of the stages run, and the one that failed, however the run ends.
summary() {
  local status=$?
  [[ -n $current ]] && times+=("$current: FAILED after $((SECONDS - stage_start)) s")
  printf '\n==== times\n'
  printf '  %s\n' "${times[@]}"
  printf '  all: %d s\n' $((SECONDS - started))
  return $status
}
trap summary EXIT

for stage in "${stages[@]}"; do
  printf '\n==== %s\n' "$stage"
  current=$stage
  stage_start=$SECONDS
  "stage_$stage"
  times+=("$stage: $((SECONDS - stage_start)) s")
  printf '==== %s: %d s\n' "$stage" $((SECONDS - stage_start))
  current=
done
