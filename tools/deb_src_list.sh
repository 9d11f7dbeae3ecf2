#!/usr/bin/env bash
# Writes a private apt source list that fetches source packages from wherever this machine fetches
# its binary ones: every enabled `deb` entry of its apt sources becomes a `deb-src` entry with the
# same address, suites, components and options (signing keys included), in the format it had. A
# mirror or a proxy the machine is set up for is thus the one used.
#
# Usage: tools/deb_src_list.sh OUTDIR [SOURCELIST PARTSDIR]
# Writes OUTDIR/sources.list and OUTDIR/sources.list.d/, for apt's Dir::Etc::SourceList and
# Dir::Etc::SourceParts. SOURCELIST and PARTSDIR default to the machine's, as apt-config names them.
set -euo pipefail

[[ $# -eq 1 || $# -eq 3 ]] || { echo "usage: $0 OUTDIR [SOURCELIST PARTSDIR]" >&2; exit 2; }
out=$1
if [[ $# -eq 3 ]]; then
  list=$2
  parts=$3
else
  eval "$(apt-config shell list Dir::Etc::SourceList/f parts Dir::Etc::SourceParts/d)"
fi

# One-line entries: "deb [options] URI suite [component...]".
one_line_to_src() {
  sed -nE 's/^[[:space:]]*deb[[:space:]]+/deb-src /p' "$1"
}

# deb822 stanzas, blank-line separated; field names and yes-or-no values are case-insensitive. A stanza whose Types
# name deb is kept whole with Types: deb-src; one marked Enabled: no, or without deb, is left out.
deb822_to_src() {
  awk 'BEGIN { RS = ""; FS = "\n" }
    {
      binary = 0; enabled = 1; stanza = ""
      for (i = 1; i <= NF; i++) {
        line = $i
        if (line ~ /^#/) continue
        split(line, kv, ":")
        field = tolower(kv[1])
        value = substr(line, length(kv[1]) + 2)
        if (field == "types") {
          if (value ~ /(^|[[:space:]])deb([[:space:]]|$)/) binary = 1
          line = "Types: deb-src"
        } else if (field == "enabled" &&
                   tolower(value) ~ /^[[:space:]]*(no|false|off|without|disable)[[:space:]]*$/) {
          enabled = 0
        }
        stanza = stanza line "\n"
      }
      if (binary && enabled) printf "%s%s", (count++ ? "\n" : ""), stanza
    }' "$1"
}

rm -rf "$out/sources.list.d"
mkdir -p "$out/sources.list.d"
if [[ -f "$list" ]]; then
  one_line_to_src "$list" >"$out/sources.list"
else
  : >"$out/sources.list"
fi
# apt reads only the parts named *.list and *.sources; others (*.disabled, *.save) are not in use.
shopt -s nullglob
for file in "$parts"/*.list; do
  one_line_to_src "$file" >"$out/sources.list.d/${file##*/}"
done
for file in "$parts"/*.sources; do
  deb822_to_src "$file" >"$out/sources.list.d/${file##*/}"
done
