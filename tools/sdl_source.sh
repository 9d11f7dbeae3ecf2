#!/usr/bin/env bash
# Prints the path of an SDL source tree, a Debian source package unpacked once into the cache
# outside the checkout, beside and then moved into place, under a lock, so that runs at the same
# time neither fetch it twice nor see half a tree.
#
# Usage: tools/sdl_source.sh                          libsdl2 of exactly the version the installed
#                                                     libsdl2-dev was built from, so that the cross
#                                                     builds use the SDL the Linux build links
#        tools/sdl_source.sh PACKAGE SUITE            the newest PACKAGE that SUITE's index lists
#        tools/sdl_source.sh --version PACKAGE SUITE  only "PACKAGE VERSION", nothing fetched
#
# The source comes from wherever this machine's apt takes its packages (tools/deb_src_list.sh
# turns its entries into source entries; another suite is this machine's release swapped for it);
# apt-get source checks it against the archive's signed Release file. The machine's own apt state
# is not touched: the source list and its index live in the cache, one per suite.
set -euo pipefail
tools=$(dirname "$0")
cache="${XDG_CACHE_HOME:-$HOME/.cache}/snake"

# Sets apt_options to read the source index of the suite (empty: this machine's own suites) from
# the cache, brought up to date first. A source that cannot be reached is reported by apt and left
# out, and the index fetched last time is kept; whether what is needed is there is asked next.
source_index() {
  local suite=$1 apt_dir="$cache/apt" swap=() release
  if [[ -n $suite ]]; then
    release=$(sed -n 's/^VERSION_CODENAME=//p' /etc/os-release)
    apt_dir="$cache/apt-$suite"
    swap=(--suite "$release:$suite")
  fi
  mkdir -p "$apt_dir"
  exec {index_lock}>"$apt_dir.lock"
  flock "$index_lock"
  bash "$tools/deb_src_list.sh" "${swap[@]}" "$apt_dir"
  mkdir -p "$apt_dir/lists/partial"
  apt_options=(-o "Dir::Etc::SourceList=$apt_dir/sources.list"
    -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
    -o "Dir::State::Lists=$apt_dir/lists")
  apt-get "${apt_options[@]}" update -qq >&2 || true
  flock -u "$index_lock"
}

# The versions of the source package that the index lists, one a line.
listed_versions() {
  apt-cache "${apt_options[@]}" showsrc --only-source "$1" 2>/dev/null | sed -n 's/^Version: //p'
}

# The newest of the versions on standard input, in Debian's order.
newest() {
  local newest='' version
  while read -r version; do
    if [[ -z $newest ]] || dpkg --compare-versions "$version" gt "$newest"; then
      newest=$version
    fi
  done
  echo "$newest"
}

# Prints the tree of the package's version from the suite, fetching it first unless the cache
# holds it.
source_tree() {
  local package=$1 version=$2 suite=$3 tree="$cache/src/$1-$2" work unpacked
  mkdir -p "$cache/src"
  exec {lock}>"$cache/src/.lock"
  if ! flock -n "$lock"; then
    echo "Waiting for another run that is fetching SDL's source into $cache/src" >&2
    flock "$lock"
  fi
  if [[ -f "$tree/CMakeLists.txt" ]]; then
    echo "$tree"
    return
  fi
  [[ -v apt_options ]] || source_index "$suite"
  if ! listed_versions "$package" | grep -qxF "$version"; then
    echo "$0: this machine's apt sources no longer offer $package $version" >&2
    return 1
  fi
  # What a run that was killed left half-fetched is no one's now.
  rm -rf "$cache/src"/fetch.*
  work=$(mktemp -d "$cache/src/fetch.XXXXXX")
  # shellcheck disable=SC2064  # the folder is known now
  trap "rm -rf '$work'" EXIT
  (cd "$work" && apt-get "${apt_options[@]}" source -qq "$package=$version" >&2)
  unpacked=("$work"/"$package"-*/)
  mv "${unpacked[0]%/}" "$tree"
  echo "$tree"
}

main() {
  local only_version='' package version
  if [[ ${1:-} == --version && $# -eq 3 ]]; then
    only_version=1
    shift
  fi
  case $# in
    0)
      bash "$tools/install-deps.sh" dpkg-dev libsdl2-dev >&2
      read -r package version < <(dpkg-query -W -f='${source:Package} ${source:Version}\n' \
        libsdl2-dev)
      if ! source_tree "$package" "$version" ''; then
        echo "$0: $package $version is the source of the installed libsdl2-dev; upgrade" \
          "libsdl2-dev (apt-get install libsdl2-dev) and run again" >&2
        return 1
      fi
      ;;
    2)
      bash "$tools/install-deps.sh" dpkg-dev >&2
      package=$1
      source_index "$2"
      version=$(listed_versions "$package" | newest)
      if [[ -z $version ]]; then
        echo "$0: the index of $2 lists no source package $package" >&2
        return 1
      fi
      if [[ -n $only_version ]]; then
        echo "$package $version"
        return
      fi
      source_tree "$package" "$version" "$2"
      ;;
    *)
      echo "usage: $0 [[--version] PACKAGE SUITE]" >&2
      return 2
      ;;
  esac
}

main "$@"
