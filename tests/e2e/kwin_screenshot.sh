#!/bin/sh
# Writes what kwin_wayland shows in a rectangle of the screen as a binary
# PPM on standard output, for the harness's --screen-command:
#
#   kwin_screenshot.sh X Y WIDTH HEIGHT
#
# kwin 5.27's screenshot interface (org.kde.kwin.Screenshot, on the session
# bus kwin_wayland_session.sh gives) saves the area as a PNG file and
# answers with its name; ImageMagick turns it into the PPM, its alpha
# dropped (the screen is opaque), and the file goes.
set -eu
reply=$(gdbus call --session --dest org.kde.KWin --object-path /Screenshot \
  --method org.kde.kwin.Screenshot.screenshotArea "$1" "$2" "$3" "$4")
# The answer reads ('/path/kwin_screenshot_XXXXXX.png',)
file=${reply#*\'}
file=${file%%\'*}
[ -f "$file" ] || { echo "kwin_screenshot.sh: kwin answered $reply" >&2; exit 1; }
trap 'rm -f "$file"' EXIT
convert "$file" -alpha off ppm:-
