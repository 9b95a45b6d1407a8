#!/bin/sh
# The package checks fail on the faults they are there for, even those
# their tools report without a failing status: each input below is the
# shipped one with one fault put in.
#
#   checks-see-faults.sh <check-package.sh> <dir of the package> <work dir>
set -u
check=$1
deb=$(ls "$2"/*.deb) || exit 1
work=$3
rm -rf "$work"
mkdir -p "$work"
status=0

expect_failure() {
  what=$1
  shift
  if sh "$check" "$@" >"$work/out" 2>&1; then
    echo "NOT SEEN: $what"
    sed 's/^/  /' "$work/out"
    status=1
  else
    echo "seen: $what"
  fi
}

# The package, unpacked with its control files, to be changed and built again.
dpkg-deb -R "$deb" "$work/pkg" || exit 1
package=$(dpkg-deb -f "$deb" Package)
doc=usr/share/doc/$package
desktop=$(ls "$work/pkg"/usr/share/applications/*.desktop) || exit 1
metainfo=$(ls "$work/pkg"/usr/share/metainfo/*.metainfo.xml) || exit 1
page=$(ls "$work/pkg"/usr/share/man/man1/*.1.gz) || exit 1

rebuild() { # <name>: the changed tree as <work>/<name>.deb
  dpkg-deb --root-owner-group -b "$work/pkg" "$work/$1.deb" >/dev/null || exit 1
}

# Two main categories: a hint only, which leaves the status at 0.
sed 's/^Categories=.*/Categories=Utility;Graphics;/' "$desktop" >"$work/two-categories.desktop"
expect_failure "a desktop entry in two main categories" desktop "$work/two-categories.desktop"

# No content rating: an informational note only.
mkdir -p "$work/no-rating/usr/share/metainfo" "$work/no-rating/usr/share/applications"
cp "$desktop" "$work/no-rating/usr/share/applications/"
grep -v '<content_rating' "$metainfo" >"$work/no-rating/usr/share/metainfo/$(basename "$metainfo")"
expect_failure "metadata without a content rating" appstream "$work/no-rating"

# The metadata's launchable desktop entry missing from the tree.
mkdir -p "$work/no-entry/usr/share/metainfo"
cp "$metainfo" "$work/no-entry/usr/share/metainfo/"
expect_failure "metadata whose desktop entry is not installed" appstream "$work/no-entry"

# A request groff does not know: a warning on stderr, status 0.
{ gzip -dc "$page"; echo ".Xx not a macro"; } | gzip -9n >"$work/unknown-macro.1.gz"
expect_failure "a manual page with an unknown macro" man "$work/unknown-macro.1.gz"

# A version the changelog has no entry for.
sed -i 's/^Version: .*/&.1/' "$work/pkg/DEBIAN/control"
rebuild newer-version
expect_failure "a package version the changelog does not have" changelog "$work/newer-version.deb"
sed -i 's/^\(Version: .*\)\.1$/\1/' "$work/pkg/DEBIAN/control"

# No copyright file.
rm "$work/pkg/$doc/copyright"
rebuild no-copyright
expect_failure "a package without its copyright file" lintian "$work/no-copyright.deb"

exit $status
