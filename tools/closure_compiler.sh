#!/usr/bin/env bash
# Prints the command of the closure compiler that minifies the page's runtime script, installing it
# first with npm unless the cache holds it. Debian's emscripten (3.1.6) brings none; the version is
# the one that emscripten release was made with, and its own native build for Linux, so that no
# Java is needed.
#
# The cache, under ${XDG_CACHE_HOME:-~/.cache}/snake/, holds one folder per version. It is
# installed into a folder of its own beside it and moved into place with one rename, so a folder in
# place is always complete; one install at a time, the others wait on its lock.
#
# Usage: tools/closure_compiler.sh
set -euo pipefail

version=20220104.0.0
tools=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=tools/jobs.sh
source "$tools/jobs.sh"
cache="${XDG_CACHE_HOME:-$HOME/.cache}/snake"
prefix="$cache/closure-compiler-$version"
command="$prefix/node_modules/.bin/google-closure-compiler"

mkdir -p "$cache"
exec {lock}>"$prefix.lock"
flock "$lock"
if [[ ! -x $command ]]; then
  # A machine whose Node.js brings its own npm keeps it; Debian's would replace that Node.js.
  command -v npm >/dev/null || bash "$tools/install-deps.sh" npm >&2
  rm -rf "$prefix" "$prefix".partial.*
  work=$(mktemp -d "$prefix.partial.XXXXXX")
  # shellcheck disable=SC2064  # the folder is known now
  trap "rm -rf '$work'" EXIT
  echo "Installing the closure compiler $version into $prefix" >&2
  # npm builds nothing here (the native build comes ready); its downloads at once are the jobs.
  npm install --prefix "$work" --no-audit --no-fund --no-save --loglevel=error \
    --maxsockets "$snake_jobs" \
    "google-closure-compiler@$version" "google-closure-compiler-linux@$version" >&2
  mv "$work" "$prefix"
fi
"$command" --version >/dev/null
echo "$command"
