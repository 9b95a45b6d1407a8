// What a client tells the window manager about its windows, and reads back
// from the server: stateless, so the ruler's windows and the message box
// share it. Private to toolkit/x11.
#pragma once

#include "../Types.h"

#include <X11/Xlib.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace tk::x11 {

// Every atom the backend uses, interned in one round trip at start.
struct Atoms {
    Atom WM_PROTOCOLS, WM_DELETE_WINDOW, WM_STATE, UTF8_STRING;
    Atom _NET_SUPPORTED, _NET_SUPPORTING_WM_CHECK, _NET_WM_NAME, _NET_WM_ICON, _NET_WM_PID;
    Atom _NET_WM_PING, _NET_WM_STATE, _NET_WM_STATE_ABOVE, _NET_WM_STATE_MODAL;
    Atom _NET_WM_WINDOW_TYPE, _NET_WM_WINDOW_TYPE_NORMAL, _NET_WM_WINDOW_TYPE_DIALOG;
    Atom _NET_WM_WINDOW_TYPE_TOOLTIP, _NET_WM_WINDOW_OPACITY, _NET_WM_MOVERESIZE;
    Atom _NET_ACTIVE_WINDOW, _NET_FRAME_EXTENTS, _NET_REQUEST_FRAME_EXTENTS;
    Atom _NET_WM_USER_TIME, _MOTIF_WM_HINTS;
};

class Hints {
  public:
    Hints(Display* display, const Atoms& atoms) : display_(display), atoms_(atoms) {}

    // WM_NAME and _NET_WM_NAME.
    void Title(Window xid, std::string_view title) const;
    // _NET_WM_ICON: width, height, then ARGB pixels, per image.
    void Icon(Window xid, const std::vector<unsigned long>& icon) const;
    // What every window of ours carries: title, icon, class, input and
    // state hints, the close and ping protocols, pid and host.
    void Common(Window xid, std::string_view title, const std::vector<unsigned long>& icon) const;
    // The place as the program's own, and a fixed size when asked. With
    // north-west gravity the place is the frame's corner; with static
    // gravity the client's own corner, the frame around it.
    void Position(Window xid, TSize size, TPoint rootPos, bool fixedSize,
                  int gravity = NorthWestGravity) const;
    void Motif(Window xid, unsigned long flags, unsigned long functions,
               unsigned long decorations) const;
    // _NET_WM_WINDOW_TYPE: what the window is to the window manager.
    void WindowType(Window xid, Atom type) const;
    // One 32-bit value (_NET_WM_WINDOW_OPACITY, _NET_WM_USER_TIME).
    void Cardinal(Window xid, Atom property, unsigned long value) const;
    // _NET_WM_STATE before the window is mapped.
    void NetWmState(Window xid, bool above, bool modal) const;
    // A client message about a window, to the window manager.
    void SendToRoot(Window about, Atom type, std::initializer_list<long> data) const;
    // A property of 32-bit values; empty when it is not there.
    std::vector<unsigned long> Cardinals(Window xid, Atom property, Atom type) const;
    // A UTF-8 text property; empty when it is not there.
    std::string Text(Window xid, Atom property) const;

  private:
    Display* display_;
    const Atoms& atoms_;
};

// _MOTIF_WM_HINTS: which of the fields that follow the flags are meant.
constexpr unsigned long kMotifHintsFunctions = 1;
constexpr unsigned long kMotifHintsDecorations = 2;
constexpr unsigned long kMotifFunctionMove = 4;
constexpr unsigned long kMotifFunctionClose = 32;

} // namespace tk::x11
