/*
 * Writes and reads the window properties through which the program and the window manager talk.
 * Most methods replace one property whole, so calling them again is harmless and the last value
 * stands. Common gathers what the program's windows share, while SendToRoot sends a message
 * instead of setting a property. Nothing here flushes, so callers that need a request to leave at
 * once call XFlush themselves.
 */
#include "x11_hints.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <string>
#include <unistd.h>

namespace tk::x11 {

// Sets the old WM_NAME and the UTF-8 _NET_WM_NAME, for window managers that read only one of them.
// The copy supplies the ending zero XStoreName needs, which a string_view need not have.
void Hints::Title(Window xid, std::string_view title) const {
    const std::string text(title);
    XStoreName(display_, xid, text.c_str());
    XChangeProperty(display_, xid, atoms_._NET_WM_NAME, atoms_.UTF8_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data()),
                    static_cast<int>(text.size()));
}

void Hints::Icon(Window xid, const std::vector<unsigned long>& icon) const {
    if (icon.empty()) return;
    // Xlib takes format 32 data as an array of long, even where long has 64 bits, and counts
    // elements, not bytes.
    XChangeProperty(display_, xid, atoms_._NET_WM_ICON, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(icon.data()),
                    static_cast<int>(icon.size()));
}

void Hints::Common(Window xid, std::string_view title,
                   const std::vector<unsigned long>& icon) const {
    Title(xid, title);
    Icon(xid, icon);
    XClassHint classHint{const_cast<char*>("ulmekruler"), const_cast<char*>("UlmekRuler")};
    XSetClassHint(display_, xid, &classHint);
    XWMHints wmHints{};
    wmHints.flags = InputHint | StateHint;
    wmHints.input = True;
    wmHints.initial_state = NormalState;
    XSetWMHints(display_, xid, &wmHints);
    // With WM_DELETE_WINDOW listed, closing the window arrives as a client message instead of the
    // connection being cut.
    Atom protocols[] = {atoms_.WM_DELETE_WINDOW, atoms_._NET_WM_PING};
    XSetWMProtocols(display_, xid, protocols, 2);
    const unsigned long pid = static_cast<unsigned long>(getpid());
    XChangeProperty(display_, xid, atoms_._NET_WM_PID, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    // _NET_WM_PID only means something together with the host name.
    char host[256] = {};
    // The last byte is left out of the call and stays zero, so even a cut-off name is terminated.
    if (gethostname(host, sizeof host - 1) == 0) {
        XTextProperty machine{reinterpret_cast<unsigned char*>(host), XA_STRING, 8,
                              std::char_traits<char>::length(host)};
        XSetWMClientMachine(display_, xid, &machine);
    }
}

// flags says which of the other fields count: the message box passes only the functions flag, so
// its 0 for decorations is not read as a wish for none.
void Hints::Motif(Window xid, unsigned long flags, unsigned long functions,
                  unsigned long decorations) const {
    // The five fields window managers read from _MOTIF_WM_HINTS.
    const unsigned long hints[5] = {flags, functions, decorations, 0, 0};
    XChangeProperty(display_, xid, atoms_._MOTIF_WM_HINTS, atoms_._MOTIF_WM_HINTS, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(hints), 5);
}

void Hints::Position(Window xid, TSize size, TPoint rootPos, bool fixedSize, int gravity) const {
    XSizeHints hints{};
    // USPosition: the place is the program's own choice and the window
    // manager keeps it instead of placing the window by its own rule.
    hints.flags = USPosition | PPosition | PWinGravity;
    hints.x = rootPos.x;
    hints.y = rootPos.y;
    hints.win_gravity = gravity;
    // Equal minimum and maximum sizes are how a window asks not to be resized; otherwise size is
    // not used.
    if (fixedSize) {
        hints.flags |= PMinSize | PMaxSize;
        hints.min_width = hints.max_width = size.cx;
        hints.min_height = hints.max_height = size.cy;
    }
    XSetWMNormalHints(display_, xid, &hints);
}

// A format 32 client message has room for five longs, so data must hold no more; those not given
// stay 0.
void Hints::SendToRoot(Window about, Atom type, std::initializer_list<long> data) const {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = about;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    int i = 0;
    for (long value : data)
        event.xclient.data.l[i++] = value;
    // The window manager selects these events on the root window, so this mask is what gets the
    // message to it.
    XSendEvent(display_, DefaultRootWindow(display_), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

void Hints::WindowType(Window xid, Atom type) const {
    XChangeProperty(display_, xid, atoms_._NET_WM_WINDOW_TYPE, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&type), 1);
}

void Hints::Cardinal(Window xid, Atom property, unsigned long value) const {
    XChangeProperty(display_, xid, property, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&value), 1);
}

// Replaces the whole list, so a state not asked for is dropped, and with both false the list is
// empty. This suits a window not yet mapped; once it is mapped, the window manager owns the
// property.
void Hints::NetWmState(Window xid, bool above, bool modal) const {
    Atom states[2];
    int count = 0;
    if (above) states[count++] = atoms_._NET_WM_STATE_ABOVE;
    if (modal) states[count++] = atoms_._NET_WM_STATE_MODAL;
    XChangeProperty(display_, xid, atoms_._NET_WM_STATE, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(states), count);
}

// Gives an empty vector when the property is absent or has another type or format, so callers can
// check the size alone, as ReadFrameExtents does.
std::vector<unsigned long> Hints::Cardinals(Window xid, Atom property, Atom type) const {
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> values;
    if (XGetWindowProperty(display_, xid, property, 0, 4096, False, type, &actualType, &format,
                           &count, &after, &data) == Success &&
        data != nullptr && format == 32) {
        // Format 32 values come back as longs too, whatever the width of long.
        const auto* longs = reinterpret_cast<const unsigned long*>(data);
        values.assign(longs, longs + count);
    }
    if (data != nullptr) XFree(data);
    return values;
}

std::string Hints::Text(Window xid, Atom property) const {
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string text;
    // The length is counted in units of four bytes, so at most 1024 bytes are read and a longer
    // text is cut there.
    if (XGetWindowProperty(display_, xid, property, 0, 256, False, atoms_.UTF8_STRING, &actualType,
                           &format, &count, &after, &data) == Success &&
        data != nullptr && format == 8)
        text.assign(reinterpret_cast<const char*>(data), count);
    if (data != nullptr) XFree(data);
    return text;
}

} // namespace tk::x11
