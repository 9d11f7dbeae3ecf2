#!/usr/bin/env bash
# tools/deb_src_list.sh on a machine's apt sources in both formats: every enabled deb entry, and
# only those, comes out as a deb-src entry with its address, suites, components and options, in
# the file and format it came from; apt itself then reads the result and asks for exactly those
# sources' indexes. With --suite bookworm:trixie the same entries name the other release's suites,
# and only the suites that belong to the release change.
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/etc/sources.list.d"
# The archives below are made up (the reserved .example domain); the scheme is kept apart so that
# no line here reads as a real archive's entry.
scheme=http

cat >"$work/etc/sources.list" <<LIST
# the machine's main list
deb $scheme://mirror.example/debian bookworm main contrib
  deb [arch=amd64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $scheme://proxy.example:3142/debian bookworm-updates main
deb-src $scheme://mirror.example/debian bookworm main
#deb $scheme://old.example/debian bookworm main
LIST
cat >"$work/etc/sources.list.d/local.sources" <<'SOURCES'
# comments and a source entry that is already there
Types: deb deb-src
URIs: http://mirror.example/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: http://disabled.example/debian
Suites: bookworm
Components: main
enabled: No

Types: deb-src
URIs: http://sources-only.example/debian
Suites: bookworm
Components: main

types: deb
uris: http://inline-key.example/debian
suites: stable
components: main
signed-by:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mDMEZ0123456789
 -----END PGP PUBLIC KEY BLOCK-----
SOURCES
printf '%s\n' "deb $scheme://extra.example/debian bookworm main" \
  "deb $scheme://vendor.example/apt tool-bookworm bookworm" >"$work/etc/sources.list.d/extra.list"
echo "deb $scheme://unused.example/debian bookworm main" \
  >"$work/etc/sources.list.d/unused.list.disabled"

bash "$source_dir/tools/deb_src_list.sh" "$work/out" "$work/etc/sources.list" \
  "$work/etc/sources.list.d"

status=0
expect() {
  if ! diff -u - "$work/out/$1"; then
    echo "FAIL: $1 is not as expected" >&2
    status=1
  fi
}
expect sources.list <<LIST
deb-src $scheme://mirror.example/debian bookworm main contrib
deb-src [arch=amd64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $scheme://proxy.example:3142/debian bookworm-updates main
LIST
expect sources.list.d/extra.list <<LIST
deb-src $scheme://extra.example/debian bookworm main
deb-src $scheme://vendor.example/apt tool-bookworm bookworm
LIST
# What local.sources comes out as, for the release given.
local_sources() {
  cat <<SOURCES
Types: deb-src
URIs: http://mirror.example/debian-security
Suites: $1-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
uris: http://inline-key.example/debian
suites: stable
components: main
signed-by:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mDMEZ0123456789
 -----END PGP PUBLIC KEY BLOCK-----
SOURCES
}
expect sources.list.d/local.sources < <(local_sources bookworm)
if [[ -e "$work/out/sources.list.d/unused.list.disabled" ]]; then
  echo "FAIL: a file apt does not read was converted" >&2
  status=1
fi

# What apt makes of the list: the source indexes of those entries, and nothing else.
mkdir -p "$work/lists/partial"
apt-get -o Dir::Etc::SourceList="$work/out/sources.list" \
  -o Dir::Etc::SourceParts="$work/out/sources.list.d" -o Dir::State::Lists="$work/lists" \
  --print-uris update | grep -oE "^'[^']+/Sources[^']*'" | sort >"$work/uris"
expect_uris() { diff -u - "$work/uris" || { echo "FAIL: apt asks for other indexes" >&2; status=1; }; }
expect_uris <<'URIS'
'http://extra.example/debian/dists/bookworm/main/source/Sources.xz'
'http://inline-key.example/debian/dists/stable/main/source/Sources.xz'
'http://mirror.example/debian-security/dists/bookworm-security/main/source/Sources.xz'
'http://mirror.example/debian/dists/bookworm/contrib/source/Sources.xz'
'http://mirror.example/debian/dists/bookworm/main/source/Sources.xz'
'http://proxy.example:3142/debian/dists/bookworm-updates/main/source/Sources.xz'
'http://vendor.example/apt/dists/tool-bookworm/bookworm/source/Sources.xz'
URIS

# The next release's sources from the same entries.
bash "$source_dir/tools/deb_src_list.sh" --suite bookworm:trixie "$work/out" \
  "$work/etc/sources.list" "$work/etc/sources.list.d"
expect sources.list <<LIST
deb-src $scheme://mirror.example/debian trixie main contrib
deb-src [arch=amd64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $scheme://proxy.example:3142/debian trixie-updates main
LIST
expect sources.list.d/extra.list <<LIST
deb-src $scheme://extra.example/debian trixie main
deb-src $scheme://vendor.example/apt tool-bookworm bookworm
LIST
expect sources.list.d/local.sources < <(local_sources trixie)
exit $status
