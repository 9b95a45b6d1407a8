// The one path by which a backend reports what happened. The toolkit turns
// these reports into control events and program handlers.
#pragma once

#include "Platform.h"

namespace tk {

class PlatformEvents {
  public:
    virtual ~PlatformEvents() = default;

    // Key code as a 16-bit virtual-key code; every auto-repeat is a key-down.
    virtual void KeyDown(WindowId window, Word key, TShiftState shift) = 0;
    virtual void KeyUp(WindowId window, Word key, TShiftState shift) = 0;
    // Positions are client pixels of the window.
    virtual void MouseDown(WindowId window, TMouseButton button, TShiftState shift, TPoint pos) = 0;
    virtual void MouseUp(WindowId window, TMouseButton button, TShiftState shift, TPoint pos) = 0;
    virtual void MouseMove(WindowId window, TShiftState shift, TPoint pos) = 0;
    virtual void MouseLeave(WindowId window) = 0;
    virtual void Paint(WindowId window, TRect dirty, Canvas& canvas) = 0;
    // The system's close command on the window (or on the taskbar entry,
    // reported for the main window).
    virtual void CloseRequest(WindowId window) = 0;
    // Where the system says the window's top-left corner is, once it has
    // answered every move asked of it (as the window's Placement tells), or
    // a place of its own choosing (placement, keeping the window on the
    // screen, the window manager's move, the system drag). The form takes
    // it as the window's place.
    virtual void WindowPlaced(WindowId window, TPoint topLeft) = 0;
    // The box's outer size changed after it was shown (its frame became
    // known); the toolkit places it again.
    virtual void DialogResized(DialogId dialog) = 0;
    virtual void ActiveChanged(bool applicationActive) = 0;
    // The faces the system gives for the forms' fonts are not those their
    // text was measured and drawn with (X11: faces kept from an earlier
    // start, and fontconfig, loaded since, matches others): every form
    // measures its text again and is painted anew.
    virtual void FacesChanged() = 0;
    virtual void Timer(TimerId timer) = 0;
};

} // namespace tk
