#!/usr/bin/env bash
# Writes a private apt source list that fetches source packages from wherever this machine fetches
# its binary ones: every enabled `deb` entry of its apt sources becomes a `deb-src` entry with the
# same address, suites, components and options (signing keys included), in the format it had. A
# mirror or a proxy the machine is set up for is thus the one used.
#
# With --suite FROM:TO, the entries are for another release of the same archives: each suite named
# FROM, or FROM-something (FROM-updates, FROM-security), is named TO or TO-something instead, and
# the other suites are left as they are.
#
# Usage: tools/deb_src_list.sh [--suite FROM:TO] OUTDIR [SOURCELIST PARTSDIR]
# Writes OUTDIR/sources.list and OUTDIR/sources.list.d/, for apt's Dir::Etc::SourceList and
# Dir::Etc::SourceParts. SOURCELIST and PARTSDIR default to the machine's, as apt-config names them.
set -euo pipefail

usage="usage: $0 [--suite FROM:TO] OUTDIR [SOURCELIST PARTSDIR]"
from='' to=''
if [[ ${1:-} == --suite ]]; then
  [[ ${2:-} =~ ^([a-z0-9]+):([a-z0-9]+)$ ]] || { echo "$usage" >&2; exit 2; }
  from=${BASH_REMATCH[1]} to=${BASH_REMATCH[2]}
  shift 2
fi
[[ $# -eq 1 || $# -eq 3 ]] || { echo "$usage" >&2; exit 2; }
out=$1
if [[ $# -eq 3 ]]; then
  list=$2
  parts=$3
else
  eval "$(apt-config shell list Dir::Etc::SourceList/f parts Dir::Etc::SourceParts/d)"
fi

# One-line entries: "deb [options] URI suite [component...]".
one_line_to_src() {
  sed -nE 's/^[[:space:]]*deb[[:space:]]+/deb-src /p' "$1" | swap_one_line_suite
}

# The suite of a one-line deb-src entry, the field after the options and the address, swapped.
swap_one_line_suite() {
  if [[ -z $from ]]; then
    cat
    return
  fi
  sed -E "s/^(deb-src +(\[[^]]*\] +)?[^ ]+ +)$from(-[^ ]+)?( |\$)/\1$to\3\4/"
}

# deb822 stanzas, blank-line separated; field names and yes-or-no values are case-insensitive. A stanza whose Types
# name deb is kept whole with Types: deb-src; one marked Enabled: no, or without deb, is left out.
deb822_to_src() {
  awk -v from="$from" -v to="$to" 'BEGIN { RS = ""; FS = "\n" }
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
        } else if (field == "suites" && from != "") {
          line = kv[1] ":" swapped(value)
        } else if (field == "enabled" &&
                   tolower(value) ~ /^[[:space:]]*(no|false|off|without|disable)[[:space:]]*$/) {
          enabled = 0
        }
        stanza = stanza line "\n"
      }
      if (binary && enabled) printf "%s%s", (count++ ? "\n" : ""), stanza
    }
    function swapped(suites,    words, n, i, result) {
      n = split(suites, words, /[[:space:]]+/)
      for (i = 1; i <= n; i++) {
        if (words[i] == from || index(words[i], from "-") == 1)
          words[i] = to substr(words[i], length(from) + 1)
        if (words[i] != "") result = result " " words[i]
      }
      return result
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
