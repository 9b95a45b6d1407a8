# The system has the last word on where the window is, on other desktops
# than the suite's openbox: mutter keeps windows on the screen, i3 places
# floating windows itself, and each moves windows when a pager asks.
# Label e2e-desktops, and e2e-desktop-<name> for each desktop. On a
# 1280x1024 screen the program asks to start at 373,480.
#
# ulmek_e2e_desktop(<wm> CASES <cases...>)
function(ulmek_e2e_desktop wm)
  cmake_parse_arguments(DESKTOP "" "" "CASES" ${ARGN})
  ulmek_e2e_x11(${wm}
    TEST e2e-desktop.${wm}
    LABELS e2e-desktops e2e-desktop-${wm}
    TIMEOUT 120
    SESSION --size 1280x1024 --wm ${wm}
    HARNESS --wm --expect-start 373,480
    CASES ${DESKTOP_CASES})
endfunction()

ulmek_e2e_desktop(openbox
  CASES start-position moved-by-wm info-box-after-wm-move)
# mutter keeps the ruler on the screen and answers each move with a
# synthetic notification, also one it turns into no move at all, while it
# leaves the undecorated ruler on the root: the keys must go on from where
# it stopped the window.
ulmek_e2e_desktop(mutter
  CASES start-position keys-stop-at-top keys-stop-at-left moved-by-wm info-box-after-wm-move)
# i3 puts a new floating window's frame where the program asked and the
# ruler 2 pixels right of and 18 below it; the program asks once more and
# i3 honours that. start-where-asked waits for i3's answer at the asked
# place (start-position reads the place as soon as the window shows, and
# may still find i3's own).
# Not yet: info-box-after-wm-move. i3 puts the box's client window, not
# its frame, at the place the program gives for the frame's corner (north-
# west gravity), so the frame lands 2 pixels left of and 18 above the
# centred place.
ulmek_e2e_desktop(i3
  CASES start-where-asked moved-by-wm)
