#!/usr/bin/env bash
# Installs the Debian packages from cmake/packages-debian.txt that are not
# installed yet. Used by ./test and ./run; does nothing when all are there.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
list="$here/packages-debian.txt"

missing=()
while read -r package; do
  package=${package%%#*}
  package=${package//[[:space:]]/}
  [ -n "$package" ] || continue
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed"; then
    missing+=("$package")
  fi
done <"$list"

[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
