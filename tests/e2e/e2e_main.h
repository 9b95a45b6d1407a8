// The command line both harnesses share: options, the cases to run in
// order, and the closing tally.
//
//   HARNESS [options] --case NAME [--case NAME ...] -- PROGRAM [ARGS...]
//
// Options:
//   --assets DIR            where ruler.bmp and tick.bmp are
//   --expect-start X,Y      start position, measured from the primary monitor
//   --expect-class a,b      WM_CLASS instance and class, when the build sets them
//   --dpi N                 the display scale the program runs at (Windows'
//                           LogPixels, 96 = 100 %): the info box's lengths
//   --wm, --compositor      wait for the session's window manager, compositor
//   --wake-compositor       the compositor paints a shape's change only at its
//                           next event (xcompmgr): a key's answer not seen in
//                           a second is looked for again after one
//   --desktop-backdrops     the backdrops under the ruler are desktop windows,
//                           for window managers that stack override-redirect
//                           windows above their own
//   --screen-on-host        read the screen's pixels from $HOST_DISPLAY, where
//                           a nested compositor shows its output in a window
//                           of this screen's size (GNOME on Wayland)
//   --screenshot FILE.ppm   where the screenshot case writes the screen
//   --screen-command CMD    reads the screen through CMD X Y W H, which writes
//                           a binary PPM (a Wayland compositor's screenshot,
//                           where Xwayland's root shows nothing)
//   --monitors LAYOUT       e.g. 1920x1080+0+0,1920x1080+1920+0* (* = primary),
//                           set through RandR before the program starts
//
// Prints PASS or FAIL per case and a closing "N passed, N failed"; the exit
// code is 0 when all passed, 1 when any failed, 2 for a bad command line.
#pragma once

#include "e2e_ruler.h"

namespace e2e {

int RunHarness(int argc, char** argv, const CaseTable& cases);

} // namespace e2e
