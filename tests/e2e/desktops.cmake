# The ruler on other desktops than the suite's openbox: the system has the
# last word on where the window is (mutter keeps windows on the screen, i3
# places floating windows itself, each moves windows when a pager asks), and
# what a user sees and does holds under each window manager and compositor.
# Label e2e-desktops, and e2e-desktop-<name> for each desktop. On a
# 1280x1024 screen the program asks to start at 373,480. docs/linux.md has
# the table of what each desktop was checked for and what held.
#
# ulmek_e2e_desktop(<name> [WM <wm>] [COMPOSITOR <xcompmgr|picom>]
#                   [COMPOSITING] [DESKTOP_BACKDROPS] CASES <cases...>)
# WM is the name unless given. COMPOSITOR starts that compositor beside the
# window manager; COMPOSITING says the window manager composites itself.
# Either way the harness waits for the compositor, and judges the pixels
# as blended at the working opacity over what lies beneath.
# DESKTOP_BACKDROPS makes the harness's backdrops desktop windows, for a
# window manager that shows its override-redirect backdrops above the ruler.
function(ulmek_e2e_desktop name)
  cmake_parse_arguments(DESKTOP "COMPOSITING;DESKTOP_BACKDROPS" "WM;COMPOSITOR" "CASES" ${ARGN})
  if(NOT DESKTOP_WM)
    set(DESKTOP_WM ${name})
  endif()
  set(session --size 1280x1024 --wm ${DESKTOP_WM})
  set(harness --wm --expect-start 373,480)
  if(DESKTOP_COMPOSITOR)
    list(APPEND session --compositor ${DESKTOP_COMPOSITOR})
  endif()
  if(DESKTOP_COMPOSITOR OR DESKTOP_COMPOSITING)
    list(APPEND harness --compositor)
  endif()
  # xcompmgr sends its paint for a change of a window's shape only when its
  # next event comes (RulerRun::WakeCompositor).
  if(DESKTOP_COMPOSITOR STREQUAL "xcompmgr")
    list(APPEND harness --wake-compositor)
  endif()
  if(DESKTOP_DESKTOP_BACKDROPS)
    list(APPEND harness --desktop-backdrops)
  endif()
  ulmek_e2e_x11(${name}
    TEST e2e-desktop.${name}
    LABELS e2e-desktops e2e-desktop-${name}
    TIMEOUT 120
    SESSION ${session}
    HARNESS ${harness}
    CASES ${DESKTOP_CASES})
endfunction()

# What a user sees and does, where it makes sense on any desktop: the
# start, the pixels (opaque, or blended at 216 by a compositor), the see-
# through band, the keys, the arrow labels, the drag, the info box and Exit.
set(ULMEK_USER_CASES
  start-position pixels click-through keys arrow-labels drag info-box exit-label)

ulmek_e2e_desktop(openbox
  CASES start-position moved-by-wm info-box-after-wm-move)
# openbox with a compositor beside it: xcompmgr (XRender) and picom (its
# defaults: XRender, no shadows, no fading).
ulmek_e2e_desktop(openbox-xcompmgr WM openbox COMPOSITOR xcompmgr
  CASES ${ULMEK_USER_CASES} moved-by-wm info-box-after-wm-move)
ulmek_e2e_desktop(openbox-picom WM openbox COMPOSITOR picom
  CASES ${ULMEK_USER_CASES} moved-by-wm info-box-after-wm-move)
# mutter keeps the ruler on the screen and answers each move with a
# synthetic notification, also one it turns into no move at all, while it
# leaves the undecorated ruler on the root: the keys must go on from where
# it stopped the window. It composites, and like metacity and kwin draws an
# override-redirect backdrop above the ruler: the backdrops are desktop
# windows here.
# Not yet: pixels, click-through, keys, arrow-labels, drag and info-box.
# Now and then mutter's screen stops following the ruler's window for the
# whole 3 s wait: a step of the fade (the ruler at about 48 or 170 of 216),
# or the tick nowhere while the window's own pixels have it where the keys
# put it; in 20 runs of these cases one of them failed so in 12 (load
# average 4.7 to 6). The box itself became active in every run.
# Not yet: window-alpha. Its first reading of the window's own pixels was
# already 216 now and then (1 of 15 runs at load average 1.6, 10 of 15
# beside a build): the harness saw the window only after the fade. (Its
# reading at alpha 255 before the program's first picture, 4 of 29 runs,
# is gone since the window starts clear under a compositor.)
ulmek_e2e_desktop(mutter COMPOSITING DESKTOP_BACKDROPS
  CASES start-position exit-label keys-stop-at-top keys-stop-at-left top-edge-paced
        top-edge-fast moved-by-wm info-box-after-wm-move see-through)
# (6 runs of 6 passed, 2.3 to 2.7 s each, load average 3.2 to 3.6.)
# i3 puts a new floating window's frame where the program asked and the
# ruler 2 pixels right of and 18 below it; the program asks once more and
# i3 honours that. start-where-asked waits for i3's answer at the asked
# place (start-position reads the place as soon as the window shows, and
# may still find i3's own). i3 puts a box's client window where asked
# whatever its gravity: the X11 box asks for its client's own place inside
# the frame (static gravity), so its frame is centred on the ruler, and
# asks again where i3 put the frame there instead. i3 knows no above state:
# info-box checks the box above the ruler in the stacking instead. A click
# on the ruler while the box is up gives the ruler the focus until it hands
# it on; a key in between is the box's. Its backdrops are override-redirect
# (i3 did not put a desktop window where it asked to be). 10 runs of 10
# passed, 1.9 to 2.9 s each (load average 7.0 to 7.6).
set(i3_cases ${ULMEK_USER_CASES})
list(REMOVE_ITEM i3_cases start-position)
ulmek_e2e_desktop(i3
  CASES start-where-asked ${i3_cases} moved-by-wm info-box-after-wm-move)
# Xfce's xfwm4 with its compositor: the fade in the window's alpha, and
# everything a user sees and does through it. It runs on its built-in
# settings, its bus starting no settings daemon (x11_session.sh says why):
# with the daemon, 13 of 550 sessions exited 1 with every case passed, and
# xfwm4 blended the ruler only 1.2 to 2.5 s after it took the selection
# (it showed it opaque until then). Since:
# the row 95 of 96 runs (the other failed info-box once: the box not moved
# off the arrow labels within 3 s), and the drag case as a session's first
# case 355 of 355, each session exiting 0 (load average 4.2 to 15.2).
ulmek_e2e_desktop(xfwm4 COMPOSITING
  CASES ${ULMEK_USER_CASES} window-alpha see-through moved-by-wm info-box-after-wm-move)
# MATE's marco, compositing by default. It casts a shadow around an
# override-redirect window, so a backdrop laid where the ruler went takes
# the old one away first (drag). 22 runs of 22 passed, 5.6 to 7.5 s each
# (load average 7.5 to 10).
ulmek_e2e_desktop(marco COMPOSITING
  CASES ${ULMEK_USER_CASES} window-alpha see-through moved-by-wm info-box-after-wm-move
        top-edge-paced top-edge-fast)
# metacity, its compositing off (x11_session.sh says why); it keeps windows
# on the screen as mutter does. It restacks an override-redirect backdrop
# above the ruler when it restacks its own windows: the backdrops are
# desktop windows here.
ulmek_e2e_desktop(metacity DESKTOP_BACKDROPS
  CASES ${ULMEK_USER_CASES} moved-by-wm info-box-after-wm-move
        keys-stop-at-top keys-stop-at-left top-edge-paced top-edge-fast)
# KDE's kwin_x11 compositing with OpenGL 2 through Mesa's software
# renderer; it keeps windows on the screen too, and draws an override-
# redirect window above the managed ones whatever their stacking: the
# backdrops are desktop windows here. It answers each of the ruler's moves
# twice (the X11 backend takes the repeat for what it is), and maps a new
# window's frame while the frame is still 1x1 at 0,0 (the harness waits for
# the ruler shown whole). It holds back clicks made on the ruler while the
# box is up and lets them go on to it up to 250 ms after the Esc that closed
# the box, while the keys go straight on: the X11 backend drops presses
# stamped before the ruler took input again, and info-box shows that none
# of them moves the tick.
# Not window-alpha: when kwin gives the frame its size, the X server makes
# the window's pixels anew, copied opaque from the frame (FF000000, or the
# fade's step flattened, FF030607), and damages them; the program draws
# them again once it hears of the exposure, a few milliseconds later (15
# starts of 16 traced). The case read them in between in 4 of 36 starts,
# and in 3 of 36 when it waited for damage over the bar first. The screen
# shows the fade's end right (pixels), the window's alpha at rest
# see-through.
ulmek_e2e_desktop(kwin COMPOSITING DESKTOP_BACKDROPS
  CASES ${ULMEK_USER_CASES} see-through moved-by-wm info-box-after-wm-move
        keys-stop-at-top keys-stop-at-left)
