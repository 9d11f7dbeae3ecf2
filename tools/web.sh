#!/usr/bin/env bash
# Builds the game as a static web page into build-web/site/ (index.html and exactly the files it
# loads, with the service worker that keeps them for playing offline); with --serve, then serves
# that folder at http://127.0.0.1:8000/; with --tests, also builds the page that runs the platform
# contract into build-web/contract/. Installs with tools/install-deps.sh only what is missing.
#
# The page needs no SDL: emscripten's own interface gives it the keys. Emscripten keeps the system
# libraries it builds, and tools/closure_compiler.sh the closure compiler that minifies the
# runtime's script, in the cache outside the checkout: a fresh clone then compiles only the game.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=tools/jobs.sh
source tools/jobs.sh

serve=false
targets=(site)
tests=()
case "${1:-}" in
  "") ;;
  --serve) serve=true ;;
  --tests)
    targets+=(contract_page)
    tests=(-DSNAKE_TESTS=ON)  # also in a tree configured without them before
    ;;
  *)
    echo "usage: bash tools/web.sh [--serve | --tests]" >&2
    exit 2
    ;;
esac

bash tools/install-deps.sh emscripten binaryen cmake make python3
# shellcheck source=tools/emscripten_env.sh
source tools/emscripten_env.sh
EM_CLOSURE_COMPILER=$(bash tools/closure_compiler.sh)
export EM_CLOSURE_COMPILER

# The site holds only what the page loads: a stale file from an earlier build would be served too.
rm -rf build-web/site
emcmake cmake --preset web "${tests[@]}" >/dev/null
cmake --build build-web --target "${targets[@]}"
echo "The page is in build-web/site/."

if $serve; then
  echo "Serving it at http://127.0.0.1:8000/ (Ctrl+C ends)."
  exec python3 -m http.server 8000 --bind 127.0.0.1 --directory build-web/site
fi
