#!/usr/bin/env bash
# Prints the path of SDL's source tree: Debian's libsdl2 source package of exactly the version
# the installed libsdl2-dev was built from, so that the cross builds use the SDL the Linux build
# links. It is unpacked once into the cache outside the checkout, beside and then moved into place,
# under a lock, so that runs at the same time neither fetch it twice nor see half a tree.
#
# The source comes from wherever this machine's apt takes its packages (tools/deb_src_list.sh
# turns its entries into source entries); apt-get source checks it against the archive's signed
# Release file. The machine's own apt state is not touched: the source list and its index live
# in the cache.
set -euo pipefail
tools=$(dirname "$0")

bash "$tools/install-deps.sh" dpkg-dev libsdl2-dev >&2
read -r package version < <(dpkg-query -W -f='${source:Package} ${source:Version}\n' libsdl2-dev)
cache="${XDG_CACHE_HOME:-$HOME/.cache}/snake"
tree="$cache/src/$package-$version"
mkdir -p "$cache/src"
exec {lock}>"$cache/src/.lock"
if ! flock -n "$lock"; then
  echo "Waiting for another run that is fetching SDL's source into $cache/src" >&2
  flock "$lock"
fi
if [[ -f "$tree/CMakeLists.txt" ]]; then
  echo "$tree"
  exit 0
fi

apt_dir="$cache/apt"
bash "$tools/deb_src_list.sh" "$apt_dir"
mkdir -p "$apt_dir/lists/partial"
apt_options=(-o "Dir::Etc::SourceList=$apt_dir/sources.list"
  -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
  -o "Dir::State::Lists=$apt_dir/lists")
# A source that cannot be reached is reported by apt and left out; whether what is needed is among
# the rest is asked next.
apt-get "${apt_options[@]}" update -qq >&2 || true
if ! apt-cache "${apt_options[@]}" showsrc --only-source "$package" 2>/dev/null |
  grep -qxF "Version: $version"; then
  echo "$0: this machine's apt sources no longer offer $package $version, the source of the" \
    "installed libsdl2-dev; upgrade libsdl2-dev (apt-get install libsdl2-dev) and run again" >&2
  exit 1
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
