#!/usr/bin/env bash
# Installs, with apt-get, those of the named Debian packages that are not installed yet; as root
# directly, otherwise through sudo. Installs nothing when everything is there.
#
# While another program holds the package manager (an unattended upgrade, a second script), it
# waits, saying which lock it waits for and who holds it, for up to SNAKE_APT_WAIT seconds (600).
set -euo pipefail

missing=()
for package in "$@"; do
  status=$(dpkg-query -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null || true)
  [[ "$status" == ii* ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing missing packages: ${missing[*]}"
as_root=()
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null || { echo "Need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
deadline=$((SECONDS + ${SNAKE_APT_WAIT:-600}))

eval "$(apt-config shell lists Dir::State::Lists/d archives Dir::Cache::Archives/d \
  status Dir::State::status/f)"
# The locks apt and dpkg take, as apt-config names their folders.
locks=("${lists}lock" "${status%/*}/lock-frontend" "${status%/*}/lock" "${archives}lock")

# Prints "LOCK PID" for the first of the locks that a process holds, as the kernel lists the
# locks it grants (/proc/locks, readable without root: "N: POSIX ADVISORY WRITE PID MAJ:MIN:INODE
# ...").
held_lock() {
  local lock inode
  for lock in "${locks[@]}"; do
    inode=$(stat -c %i "$lock" 2>/dev/null) || continue
    awk -v inode="$inode" -v lock="$lock" \
      '{ split($6, id, ":"); if (id[3] == inode) { print lock, $5; found = 1; exit } }
       END { exit !found }' /proc/locks && return 0
  done
  return 1
}

# Returns once no lock is held; gives up at the deadline. Says what it waits for whenever that
# changes.
wait_for_package_manager() {
  local held said=
  while held=$(held_lock); do
    if [[ $held != "$said" ]]; then
      echo "Waiting for the package manager: ${held% *} is held by process ${held##* }" \
        "($(cat "/proc/${held##* }/comm" 2>/dev/null || echo gone)), at most" \
        "$((deadline - SECONDS)) s more"
      said=$held
    fi
    if ((SECONDS >= deadline)); then
      echo "Gave up waiting for ${held% *}; set SNAKE_APT_WAIT to wait longer" >&2
      exit 1
    fi
    sleep 2
  done
}

# apt-get with the arguments given, once the package manager is free. A lock taken by another
# program between the wait and apt-get's start fails apt-get at once: then it waits and tries
# again; any other failure is apt-get's own.
apt_get() {
  while true; do
    wait_for_package_manager
    if "${as_root[@]}" apt-get -o DPkg::Lock::Timeout=$((deadline > SECONDS ? deadline - SECONDS : 0)) \
      "$@"; then
      return 0
    fi
    held_lock >/dev/null || return 1
  done
}

apt_get update -qq
apt_get install -y -qq --no-install-recommends "${missing[@]}"
