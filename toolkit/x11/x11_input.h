// How X input becomes the toolkit's key codes, shift states and double
// clicks. Pure functions of plain numbers, so they are tested without a
// display.
#pragma once

#include "../Types.h"

#include <cstdint>
#include <optional>

namespace tk::x11 {

// The virtual-key code for an unshifted keysym (level 0 of the key), or 0
// for a key that has none.
Word VirtualKeyFromKeysym(unsigned long keysym);

// The keysym a key press stands for, from the key's first two levels: the
// unshifted one, except that with NumLock on (and Shift not held, which
// reverses it) the keypad gives its digits and decimal point, as on Windows.
unsigned long KeysymOfPress(unsigned long level0, unsigned long level1, bool numLock, bool shift);

// Shift, Control and Mod1 (Alt) from an event's modifier mask, with the
// buttons that were held.
TShiftState ShiftStateFromMask(unsigned int state);

// X button number to the toolkit's button; the wheel (4 to 7) and the
// extra buttons are not presses.
std::optional<TMouseButton> MouseButtonFromX(unsigned int button);

// The ss flag a button press itself adds to the state it came with.
TShiftState ButtonFlag(TMouseButton button);

// Whether a button event the server stamped at eventMs was made while the
// window took no input, the window having taken input again with an event
// stamped enabledMs (0, CurrentTime, when none is known). A window manager
// may hold back the clicks on a window: kwin_x11 let clicks made on the
// ruler while a modal box was up go on to it only after the Esc that closed
// the box, which it did not hold. They arrive once the window takes input
// again, but belong to the time it took none. One stamped in the same
// millisecond as that event counts as made after it: under i3 the click that
// opens the box again comes that soon after the key that closed it. A
// release held back with the key's stamp, its press dropped, ends no click.
bool MadeBeforeEnabled(unsigned long eventMs, unsigned long enabledMs);

// The second press of the same button, close in time and place, is a double
// click; a third press starts counting again.
class ClickTracker {
  public:
    static constexpr unsigned long kDoubleClickMs = 500;
    static constexpr int kDoubleClickSlop = 4;

    // X server time in milliseconds; positions in root coordinates.
    bool IsDouble(TMouseButton button, unsigned long timeMs, TPoint rootPos);

  private:
    bool armed_ = false;
    TMouseButton button_ = mbLeft;
    unsigned long timeMs_ = 0;
    TPoint pos_;
};

} // namespace tk::x11
