#!/bin/sh
# Checks of what ships, as a distribution and a user's desktop read it. Each
# mode prints what its tool says and fails on anything it reports.
#
#   check-package.sh deb <cpack> <CPackConfig.cmake> <dir>
#       makes the .deb in <dir> and unpacks it to <dir>/root
#   check-package.sh lintian <package.deb or its dir>
#       no error or warning from lintian (overrides only with a reason)
#   check-package.sh changelog <package.deb or its dir>
#       the newest entry of the package's changelog is the package's version
#   check-package.sh desktop <file.desktop>
#       desktop-file-validate: no error, warning or hint
#   check-package.sh appstream <root>
#       appstreamcli validate-tree --pedantic on an installed tree: not even
#       an informational note, and its desktop entry found
#   check-package.sh man <page>
#       the manual page renders, without a warning from man or groff
#   check-package.sh zip <cpack> <CPackConfig.cmake> <dir> <LICENSE>
#       the Windows zip holds the licence beside UlmekRuler.exe
set -u

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The one .deb in a directory (as the deb mode leaves it), or the file given.
one_deb() {
  if [ -d "$1" ]; then
    set -- "$1"/*.deb
    [ $# -eq 1 ] && [ -f "$1" ] || fail "not one .deb: $*"
  fi
  [ -f "$1" ] || fail "no package: $1"
  echo "$1"
}

need() {
  command -v "$1" >/dev/null 2>&1 || fail "$1 is not installed (./test installs it: cmake/packages-test.txt)"
}

mode=${1:-}
[ $# -gt 0 ] && shift
case "$mode" in
deb)
  [ $# -eq 3 ] || fail "usage: deb <cpack> <config> <dir>"
  need dpkg-deb
  rm -rf "$3"
  mkdir -p "$3"
  "$1" -G DEB --config "$2" -B "$3" || fail "cpack -G DEB"
  set -- "$3"/*.deb
  [ $# -eq 1 ] && [ -f "$1" ] || fail "cpack made no single .deb: $*"
  dpkg-deb -c "$1"
  dpkg-deb -x "$1" "$(dirname "$1")/root" || fail "dpkg-deb -x $1"
  ;;
lintian)
  need lintian
  deb=$(one_deb "${1:-}") || exit 1
  # Every tag shown; an error or a warning fails.
  lintian --display-info --pedantic --fail-on error,warning "$deb" || fail "lintian $deb"
  ;;
changelog)
  need dpkg-parsechangelog
  deb=$(one_deb "${1:-}") || exit 1
  package=$(dpkg-deb -f "$deb" Package) || fail "dpkg-deb -f $deb"
  version=$(dpkg-deb -f "$deb" Version)
  log=$(mktemp)
  trap 'rm -f "$log"' EXIT
  dpkg-deb --fsys-tarfile "$deb" | tar -xOf - "./usr/share/doc/$package/changelog.gz" | gzip -dc >"$log" ||
    fail "no changelog.gz in $deb"
  newest=$(dpkg-parsechangelog -l "$log" -S Version) || fail "the changelog does not parse"
  echo "package $version, newest changelog entry $newest"
  [ "$newest" = "$version" ] || fail "the changelog's newest entry is $newest, the package is $version"
  ;;
desktop)
  need desktop-file-validate
  [ -f "${1:-}" ] || fail "no desktop entry: ${1:-}"
  # Hints and warnings leave its status at 0: anything it says fails.
  said=$(desktop-file-validate "$1" 2>&1)
  status=$?
  [ -n "$said" ] && echo "$said"
  [ $status -eq 0 ] && [ -z "$said" ] || fail "desktop-file-validate $1"
  echo "$1: clean"
  ;;
appstream)
  need appstreamcli
  [ -d "${1:-}" ] || fail "no tree: ${1:-}"
  ls "$1"/usr/share/metainfo/*.metainfo.xml >/dev/null 2>&1 || fail "no metainfo in $1/usr/share/metainfo"
  # Infos and pedantic notes leave its status at 0: any issue line fails.
  said=$(appstreamcli validate-tree --no-net --pedantic --no-color "$1" 2>&1)
  status=$?
  echo "$said"
  [ $status -eq 0 ] || fail "appstreamcli validate-tree $1"
  if echo "$said" | grep -Eq '^ *[EWIP]: '; then
    fail "appstreamcli reported issues"
  fi
  ;;
man)
  need man
  [ -f "${1:-}" ] || fail "no manual page: ${1:-}"
  # As lintian renders it; man and groff write their warnings to stderr.
  said=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$1" 2>&1 >/dev/null)
  status=$?
  [ -n "$said" ] && echo "$said"
  [ $status -eq 0 ] && [ -z "$said" ] || fail "man -l $1"
  text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$1" 2>/dev/null | col -b)
  for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS"; do
    echo "$text" | grep -qx "$section" || fail "$1 has no $section section"
  done
  echo "$1: renders clean"
  ;;
zip)
  [ $# -eq 4 ] || fail "usage: zip <cpack> <config> <dir> <LICENSE>"
  rm -rf "$3"
  mkdir -p "$3"
  "$1" -G ZIP --config "$2" -B "$3" || fail "cpack -G ZIP"
  set -- "$3"/*.zip "$4"
  [ $# -eq 2 ] && [ -f "$1" ] || fail "cpack made no single .zip"
  dir=$(dirname "$1")
  (cd "$dir" && cmake -E tar xf "$1") || fail "cannot unpack $1"
  top=$dir/$(basename "$1" .zip)
  ls -l "$top"
  [ -f "$top/UlmekRuler.exe" ] || fail "no UlmekRuler.exe at the top of $1"
  cmp "$top/LICENSE.txt" "$2" || fail "LICENSE.txt beside UlmekRuler.exe is not LICENSE"
  ;;
*)
  fail "unknown mode: $mode"
  ;;
esac
