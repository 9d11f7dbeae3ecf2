#!/usr/bin/env bash
# Builds a release of the commit checked out (HEAD; changes not committed stay out) into dist/:
#
#   snake-sdl-VERSION.tar.gz           the source, without the Debian packaging
#   snake-sdl_VERSION.orig.tar.gz      the same file under the name Debian gives it
#   snake-sdl_VERSION-1.dsc, snake-sdl_VERSION-1.debian.tar.xz
#                                      the Debian source package: that tarball and debian/
#   snake-sdl_VERSION-1_ARCH.deb       built from the source package by dpkg-buildpackage,
#                                      with no network, and passed by lintian --pedantic
#   snake-sdl-VERSION-win64.zip        the Windows game (tools/windows.sh)
#   snake-sdl-VERSION-web.zip          the page, index.html at its root (tools/web.sh)
#   SHA256SUMS                         the sums of all of these
#
# The game, the package and both ZIPs are built from the source tarball, as anyone else would
# build them, in a scratch folder. Every file is the same, byte for byte, from any clone at any
# time: all dates are SOURCE_DATE_EPOCH, the date of the release's entry in debian/changelog,
# archive members are sorted, owned by root and of plain modes, and no build path is kept.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=tools/jobs.sh
source tools/jobs.sh
# Whoever runs it: file modes, the order of names and the tools' words do not depend on them.
umask 022
export LC_ALL=C.UTF-8

bash tools/install-deps.sh git cmake make g++ pkgconf libsdl2-dev libx11-dev dpkg-dev \
  debhelper fakeroot lintian python3 xz-utils util-linux

version=$(sed -n 's/^project(snake VERSION \([^ ]*\) .*/\1/p' CMakeLists.txt)
name=snake-sdl-$version
cmake -DPROJECT_VERSION="$version" -DCHECK=ON -P packaging/debian_changelog.cmake
SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l debian/changelog -STimestamp)
export SOURCE_DATE_EPOCH
if [[ -n $(git status --porcelain --untracked-files=no) ]]; then
  echo "release.sh: releasing HEAD; the changes not committed are left out" >&2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/snake-release.XXXXXX")
trap 'rm -rf "$work"' EXIT
rm -rf dist
mkdir dist

# ---- the source tarball ----------------------------------------------------------------------
# git archive leaves debian/ out (.gitattributes); tar then packs the tree the same way each time.
mkdir "$work/upstream"
git archive --format=tar --prefix="$name/" HEAD | tar -x -C "$work/upstream"
tar --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=root:0 --group=root:0 \
  --mode=u+rw,go=rX,go-w --format=gnu -C "$work/upstream" -cf - "$name" |
  gzip -9n >"dist/$name.tar.gz"

# ---- the Debian source package and the package built from it -------------------------------
mkdir "$work/debian"
cp "dist/$name.tar.gz" "$work/debian/snake-sdl_$version.orig.tar.gz"
tar -xzf "dist/$name.tar.gz" -C "$work/debian"
git archive --format=tar --prefix=debian/ HEAD:debian | tar -x -C "$work/debian/$name"
# A namespace without a network: the build must need nothing from outside the machine.
no_network=(unshare --net)
[[ $(id -u) -eq 0 ]] || no_network=(unshare --map-root-user --net)
(cd "$work/debian/$name" && "${no_network[@]}" dpkg-buildpackage -us -uc -J"$CMAKE_BUILD_PARALLEL_LEVEL" >"$work/build.log" 2>&1) ||
  { tail -n 40 "$work/build.log" >&2; echo "release.sh: dpkg-buildpackage failed" >&2; exit 1; }
changes=$(echo "$work"/debian/snake-sdl_*.changes)
# Its standard error holds words about lintian itself (it warns when run as root).
if ! remarks=$(lintian --pedantic --display-info --fail-on error,warning,info,pedantic "$changes" \
  2>"$work/lintian.err") || [[ -n $remarks ]]; then
  printf '%s\n' "$remarks" >&2
  cat "$work/lintian.err" >&2
  echo "release.sh: lintian has remarks on the package" >&2
  exit 1
fi
deb_version=$(dpkg-parsechangelog -l debian/changelog -SVersion)
arch=$(dpkg --print-architecture)
cp "$work/debian/snake-sdl_$version.orig.tar.gz" "$work/debian/snake-sdl_$deb_version.dsc" \
  "$work/debian/snake-sdl_$deb_version.debian.tar.xz" \
  "$work/debian/snake-sdl_${deb_version}_$arch.deb" dist/

# ---- the Windows game and the page, each from the source tarball ---------------------------
tar -xzf "dist/$name.tar.gz" -C "$work"
(cd "$work/$name" && bash tools/windows.sh >"$work/windows.log" 2>&1) ||
  { tail -n 40 "$work/windows.log" >&2; echo "release.sh: tools/windows.sh failed" >&2; exit 1; }
cp "$work/$name/build-windows/$name-win64.zip" dist/
(cd "$work/$name" && bash tools/web.sh >"$work/web.log" 2>&1) ||
  { tail -n 40 "$work/web.log" >&2; echo "release.sh: tools/web.sh failed" >&2; exit 1; }
# The page's files are all data for the browser, whatever mode the linker gave snake.wasm.
mkdir "$work/page"
install -m 644 "$work/$name/build-web/site/"* "$work/page/"
python3 tools/zip_tree.py "$work/page" "dist/$name-web.zip"

(cd dist && sha256sum -- * >SHA256SUMS)
echo "The release is in dist/:"
(cd dist && ls -l --time-style=+ -- *)
