#!/usr/bin/env bash
# Installs the Debian packages of the given lists that are not installed
# yet; with none given, those of every list ./test reads. Used by ./test,
# ./run and the bench; does nothing when all are there.
#   packages-build.txt            building and running the Linux ruler
#   packages-virtual-display.txt  ./run's virtual display and screenshot
#   packages-test.txt             the tests, the Windows build, the
#                                 sanitizers, the fuzzers, the static checks
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[ $# -gt 0 ] ||
  set -- "$here/packages-build.txt" "$here/packages-virtual-display.txt" "$here/packages-test.txt"

missing=()
for list in "$@"; do
  while read -r package; do
    package=${package%%#*}
    package=${package//[[:space:]]/}
    [ -n "$package" ] || continue
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed"; then
      missing+=("$package")
    fi
  done <"$list"
done

[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
