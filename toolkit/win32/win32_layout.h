// The Win32 backend's lengths at a display's DPI, as pure functions: the
// message box's layout, where a window goes when the system moves it to a
// monitor of another scale, and the tooltip's offset. No Windows types, so
// that they are tested without Windows.
#pragma once

#include "../Types.h"

namespace tk::win32 {

// The DPI every length below is given at: 100 % display scale.
constexpr int kBaseDpi = 96;

// A length given at 96 DPI, at dpi, rounded to the nearest pixel as the
// system scales its own metrics (half a pixel away from zero). A DPI the
// system could not tell (0) counts as 96.
int ScaleToDpi(int length96, int dpi);

// What the system gives for the box at its DPI: the message and the
// button's caption measured in the message font of that DPI, and the size
// of an icon at that DPI.
struct MessageBoxParts {
    int Dpi = kBaseDpi;
    TSize Text;
    TSize Icon;
    TSize ButtonText;
};

// The box's client area and where its parts go in it, in device pixels.
struct MessageBoxLayout {
    TSize Client;
    TRect Icon;
    TRect Text;
    TRect Button;
};

// The icon at the top left, the text to its right (level with the icon's
// middle when it is shorter), the one button centred below both. Margins,
// gaps and the button's least size are the system box's at 96 DPI, scaled;
// the button grows to its caption, the client to everything in it.
MessageBoxLayout LayOutMessageBox(const MessageBoxParts& parts);

// Where a window goes when the system tells it (WM_DPICHANGED) that it is
// now on a monitor of another DPI, and whether the toolkit is to place it
// again.
struct DpiChangeAnswer {
    TRect Bounds;
    bool PlaceAgain = false;
};

// The ruler keeps its device pixels (its size, pictures and fonts are
// pixels of the screen, at every scale): it takes the suggested
// rectangle's place, not its size.
DpiChangeAnswer RulerAfterDpiChange(TSize size, TRect suggested);

// Who moved the box onto the monitor of another DPI.
enum class BoxMove {
    Showing,   // our own placement when it is shown, centred by its old size
    Replacing, // the toolkit placing it again after a change of its size
    User,      // the user's drag, or the system's own
};

// The box laid out again at the new DPI takes its new outer size at the
// suggested place. Only when it was shown there does the toolkit centre it
// again by its new size: after a drag the user put it where it is, and
// after the toolkit's second placement a third could carry it back across
// the monitors' edge, and so on.
DpiChangeAnswer BoxAfterDpiChange(TSize newOuter, TRect suggested, BoxMove move);

// The toolkit puts a tip kOffsetBelowPointer pixels below the pointer, the
// system's own offset at 96 DPI; at dpi the system's tips keep clear of a
// pointer that is drawn larger: the same offset, scaled.
TPoint TooltipPlace(TPoint asked, int dpi);

} // namespace tk::win32
