#!/usr/bin/env bash
# Prints the path of SDL's source tree, the same version the Linux build links (Debian's libsdl2
# source package), unpacked once into the cache outside the checkout. apt-get source checks the
# package against the archive's signed Release file with Debian's archive keyring; nothing of the
# system's apt configuration is touched: the source list and its index live in the cache too.
set -euo pipefail

version=2.26.5+dfsg-1
cache="${XDG_CACHE_HOME:-$HOME/.cache}/snake"
tree="$cache/src/libsdl2-${version%-*}"
if [[ -f "$tree/CMakeLists.txt" ]]; then
  echo "$tree"
  exit 0
fi

bash "$(dirname "$0")/install-deps.sh" dpkg-dev debian-archive-keyring >&2
apt_dir="$cache/apt"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/sources.list.d" "$cache/src"
cat >"$apt_dir/sources.list" <<LIST
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main
LIST
apt_options=(-o "Dir::Etc::SourceList=$apt_dir/sources.list"
  -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
  -o "Dir::State::Lists=$apt_dir/lists")
apt-get "${apt_options[@]}" update -qq >&2
work=$(mktemp -d "$cache/src/fetch.XXXXXX")
trap 'rm -rf "$work"' EXIT
(cd "$work" && apt-get "${apt_options[@]}" source -qq "libsdl2=$version" >&2)
rm -rf "$tree"
mv "$work/libsdl2-${version%-*}" "$tree"
echo "$tree"
