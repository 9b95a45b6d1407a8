/*
 * Shows a modal message box as its own X window. The box is painted into an off-screen pixmap and
 * copied to the window, so an exposure needs only a copy. The platform keeps the boxes by id:
 * NewDialog creates one unmapped, DialogSize and MoveDialog let the caller place it, RunDialog
 * shows it and runs events until a result is set, and DisposeDialog destroys it. DispatchToDialog
 * turns X events into repaints, placement updates and that result.
 */
#include "x11_dialog.h"

#include "x11_icons.h"

#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <algorithm>

namespace tk::x11 {

using namespace box_look;

// Only measures; no X window exists until Create. Layout needs both lines and font, so it runs
// after the members are initialised.
X11Dialog::X11Dialog(X11Platform& p, const DialogSpec& s)
    : platform(p), request(s), lines(SplitMessageLines(s.Text)),
      font(p.Fonts().Get(std::string(kBoxFont))) {
    Layout();
}

// The checks cover a box that was never given a window by Create. The Xft drawing goes before the
// pixmap it draws on, and the flush sends the requests now instead of leaving them in Xlib's
// buffer.
X11Dialog::~X11Dialog() {
    Display* display = platform.Dpy();
    if (draw != nullptr) XftDrawDestroy(draw);
    if (back != 0) XFreePixmap(display, back);
    if (xid != 0) XDestroyWindow(display, xid);
    XFlush(display);
}

// The widest line sets the text width: lines of 80, 120 and 95 pixels give 120. With no lines the
// width is 0.
void X11Dialog::Layout() {
    int textWidth = 0;
    for (const std::string& line : lines)
        textWidth = std::max(textWidth, platform.Fonts().Extent(font, line).cx);
    layout =
        LayOutMessageBox(textWidth, font->ascent + font->descent, static_cast<int>(lines.size()));
}

// Needs the sizes from Layout. The order is fixed: the pixmap is made for the window, the Xft
// drawing for the pixmap, and Paint needs both. The window stays unmapped, so the window manager
// finds the hints in place when RunDialog maps it.
void X11Dialog::Create(Window owner) {
    Display* display = platform.Dpy();
    const Atoms& atoms = platform.Atom_();
    XSetWindowAttributes attributes{};
    // With no background the server doesn't clear exposed areas first, so the box doesn't flash
    // before Present copies the picture in.
    attributes.background_pixmap = None;
    // StructureNotifyMask brings the map, configure and reparent events that placement follows;
    // PropertyChangeMask brings the frame extents and WM_STATE. Close requests are client messages
    // and need no mask.
    attributes.event_mask = KeyPressMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            ExposureMask | StructureNotifyMask | FocusChangeMask |
                            PropertyChangeMask;
    xid = XCreateWindow(display, DefaultRootWindow(display), 0, 0,
                        static_cast<unsigned>(layout.client.cx),
                        static_cast<unsigned>(layout.client.cy), 0, CopyFromParent, InputOutput,
                        CopyFromParent, CWBackPixmap | CWEventMask, &attributes);
    back = XCreatePixmap(display, xid, static_cast<unsigned>(layout.client.cx),
                         static_cast<unsigned>(layout.client.cy),
                         static_cast<unsigned>(platform.Depth()));
    draw = XftDrawCreate(display, back, platform.DefaultVis(), platform.DefaultCmap());
    platform.Hint().Common(xid, request.Caption, platform.IconData());
    if (owner != 0) XSetTransientForHint(display, xid, owner);
    platform.Hint().WindowType(xid, atoms._NET_WM_WINDOW_TYPE_DIALOG);
    platform.Hint().Position(xid, layout.client, {0, 0}, true);
    // A message box is moved and closed, never minimised or maximised.
    platform.Hint().Motif(xid, kMotifHintsFunctions, kMotifFunctionMove | kMotifFunctionClose, 0);
    Paint();
}

void X11Dialog::RequestFrameExtents() {
    platform.Hint().SendToRoot(xid, platform.Atom_()._NET_REQUEST_FRAME_EXTENTS, {0});
    XFlush(platform.Dpy());
}

// The property lists left, right, top, bottom. Without exactly four values the frame known so far
// stays. A first answer of all zeros equals the initial frame and so counts as no change.
bool X11Dialog::ReadFrameExtents() {
    const auto v = platform.Hint().Cardinals(xid, platform.Atom_()._NET_FRAME_EXTENTS, XA_CARDINAL);
    if (v.size() != 4) return false;
    const FrameExtents read{static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
                            static_cast<int>(v[3])};
    if (read == frame) return false;
    frame = read;
    return true;
}

// With a frame of 4 at the left and 24 at the top, an outer corner of (100, 50) asks for the
// client at (104, 74).
void X11Dialog::Place(TPoint outer) {
    // Asked for the client's own corner (static gravity), inside the frame
    // as known; the client rectangle stands for the frame while nobody has
    // told it. Window managers differ in where a north-west corner asked
    // for goes (i3 puts the client, not the frame, there); the client's
    // own place they all keep.
    const TPoint at{outer.x + frame.left, outer.y + frame.top};
    placement.Asked(at);
    platform.Hint().Position(xid, layout.client, at, true, StaticGravity);
    XMoveWindow(platform.Dpy(), xid, at.x, at.y);
}

void X11Dialog::Apply(const PlacementDecision& decision) {
    if (!decision.askAgain) return;
    XMoveWindow(platform.Dpy(), xid, decision.askAgain->x, decision.askAgain->y);
    XFlush(platform.Dpy());
}

// Draws into the pixmap only; nothing shows until Present. It has to run again only if the whole
// picture changes, as button changes go through PaintButton.
void X11Dialog::Paint() {
    Display* display = platform.Dpy();
    GC gc = platform.Gc();
    XSetForeground(display, gc, platform.Pixel(clBtnFace));
    XFillRectangle(display, back, gc, 0, 0, static_cast<unsigned>(layout.client.cx),
                   static_cast<unsigned>(layout.client.cy));
    const TBitmap& icon = request.Kind == mtError ? ErrorIcon() : InformationIcon();
    XCopyArea(display, platform.BitmapPixmap(icon), back, gc, 0, 0, kIconSize, kIconSize,
              layout.icon.x, layout.icon.y);
    TPoint at = layout.text;
    for (const std::string& line : lines) {
        platform.Fonts().Draw(draw, font, kText, at, line);
        at.y += layout.lineHeight;
    }
    PaintButton();
}

void X11Dialog::PaintButton() {
    Display* display = platform.Dpy();
    GC gc = platform.Gc();
    // Dragging off the button while holding it lifts the face again; dragging back presses it.
    const bool down = pressed && pointerInButton;
    XSetForeground(display, gc, platform.Pixel(down ? kButtonPressed : kButtonFace));
    XFillRectangle(display, back, gc, layout.button.left, layout.button.top,
                   static_cast<unsigned>(layout.button.width),
                   static_cast<unsigned>(layout.button.height));
    // The default button wears the accent border.
    XSetForeground(display, gc, platform.Pixel(kDefaultBorder));
    // XDrawRectangle covers one pixel more than the width and height it is given, hence the 1
    // taken off. For a button 80 wide the outer border spans columns 0 to 79, and the inner one,
    // starting at 1 with width 77, spans 1 to 78.
    XDrawRectangle(display, back, gc, layout.button.left, layout.button.top,
                   static_cast<unsigned>(layout.button.width - 1),
                   static_cast<unsigned>(layout.button.height - 1));
    XSetForeground(display, gc, platform.Pixel(kButtonBorder));
    XDrawRectangle(display, back, gc, layout.button.left + 1, layout.button.top + 1,
                   static_cast<unsigned>(layout.button.width - 3),
                   static_cast<unsigned>(layout.button.height - 3));
    const std::string caption = "OK";
    const TSize extent = platform.Fonts().Extent(font, caption);
    platform.Fonts().Draw(draw, font, kText,
                          {layout.button.left + (layout.button.width - extent.cx) / 2,
                           layout.button.top + (layout.button.height - extent.cy) / 2},
                          caption);
}

void X11Dialog::Present() {
    XCopyArea(platform.Dpy(), back, xid, platform.Gc(), 0, 0,
              static_cast<unsigned>(layout.client.cx), static_cast<unsigned>(layout.client.cy), 0,
              0);
    XFlush(platform.Dpy());
}

// Null when the window belongs to no box.
X11Dialog* X11Platform::FindDialog(Window xid) {
    for (const auto& [id, dialog] : dialogs_)
        if (dialog->xid == xid) return dialog.get();
    return nullptr;
}

DialogId X11Platform::NewDialog(const DialogSpec& request) {
    auto dialog = std::make_unique<X11Dialog>(*this, request);
    // Transient for the ruler, so the window manager keeps the box with it.
    Window owner = 0;
    // Takes the first mapped window in the map's order. With none mapped, owner stays 0 and Create
    // sets no transient hint.
    for (const auto& [id, w] : windows_)
        if (w->mapped) {
            owner = w->xid;
            break;
        }
    dialog->Create(owner);
    TellManager(dialog->placement);
    // The box's size is its outer size, frame included, as the placement
    // rule measures it. The window manager tells the frame when it gets
    // round to it; the box is placed again if that is after it shows.
    dialog->RequestFrameExtents();
    const auto id = static_cast<DialogId>(nextDialogId_++);
    dialog->id = id;
    dialogs_[id] = std::move(dialog);
    return id;
}

// Gives an empty size for an unknown id. A frame picked up here is stored, so the property event
// for the same values later reports no change.
TSize X11Platform::DialogSize(DialogId dialog) const {
    auto found = dialogs_.find(dialog);
    if (found == dialogs_.end()) return {};
    // The answer may be in already: one round trip, no waiting on the
    // window manager.
    found->second->ReadFrameExtents();
    return found->second->OuterSize();
}

void X11Platform::MoveDialog(DialogId dialog, TPoint topLeft) {
    auto found = dialogs_.find(dialog);
    if (found == dialogs_.end()) return;
    found->second->Place(ToRoot(topLeft));
    XFlush(display_);
}

// The first result wins; a later one is ignored until RunDialog clears it for the next showing.
void X11Platform::EndDialog(DialogId dialog, TModalResult result) {
    auto found = dialogs_.find(dialog);
    if (found != dialogs_.end() && !found->second->result) found->second->result = result;
}

// Runs a nested event loop and returns once EndDialog or DispatchToDialog has set a result. An
// unknown id counts as cancelled. The box must stay in dialogs_ until this returns, since d refers
// to it throughout.
ModalOutcome X11Platform::RunDialog(DialogId dialog, TPoint topLeft) {
    auto found = dialogs_.find(dialog);
    if (found == dialogs_.end()) return {mrCancel, false};
    X11Dialog& d = *found->second;
    d.result.reset();
    // topLeft is the outer corner, by the frame the toolkit centred; a
    // frame told since comes as a change and places the box again.
    d.Place(ToRoot(topLeft));
    hints_.NetWmState(d.xid, false, true);
    // CurrentTime here means no user event has been seen. It is 0, and a user time of 0 asks the
    // window manager not to focus the window when it maps, so it is not written.
    if (lastUserTime_ != CurrentTime)
        hints_.Cardinal(d.xid, atoms_._NET_WM_USER_TIME, lastUserTime_);
    // The box already running, if there is one, is put back afterwards, so boxes can nest.
    X11Dialog* outer = runningDialog_;
    runningDialog_ = &d;
    XMapRaised(display_, d.xid);
    XFlush(display_);
    while (!d.result)
        RunOnce(true);
    Window focus = 0;
    int revert = 0;
    // Asked before the window is withdrawn, because an unmapped window cannot keep the focus.
    XGetInputFocus(display_, &focus, &revert);
    const bool wasActive = focus == d.xid;
    runningDialog_ = outer;
    // Unlike a plain unmap, this also sends the window manager the notice that it should let go of
    // the window.
    XWithdrawWindow(display_, d.xid, screen_);
    XFlush(display_);
    focusMayHaveChanged_ = true;
    return {*d.result, wasActive};
}

void X11Platform::DisposeDialog(DialogId dialog) {
    dialogs_.erase(dialog);
}

void X11Platform::ActivateDialogWindow(X11Dialog& d) {
    RequestActivation(d.xid);
}

bool X11Platform::DispatchToDialog(X11Dialog& d, XEvent& event) {
    switch (event.type) {
    case Expose:
        // count tells how many Expose events still follow. Present copies the whole box, so one
        // copy at the last is enough.
        if (event.xexpose.count == 0) d.Present();
        return false;
    case MapNotify:
        d.Apply(d.placement.Mapped(ServerPlace(d.xid)));
        d.Present();
        ActivateDialogWindow(d);
        return false;
    case KeyPress: {
        // Index 0 gives the key without modifiers, so Shift+Enter works like Enter.
        const KeySym key = XLookupKeysym(&event.xkey, 0);
        // OK is the default button (Enter), the cancel button (Esc) and the
        // focused one (Space).
        if (key == XK_Return || key == XK_KP_Enter || key == XK_Escape || key == XK_space)
            d.result = mrOk;
        return true;
    }
    case ButtonPress:
        if (event.xbutton.button != Button1) return false;
        // A press outside the button leaves pressed false, so its release does nothing, even over
        // the button.
        d.pressed = d.pointerInButton =
            d.layout.button.Contains({event.xbutton.x, event.xbutton.y});
        d.PaintButton();
        d.Present();
        return true;
    case ButtonRelease: {
        if (event.xbutton.button != Button1 || !d.pressed) return false;
        const bool inside = d.layout.button.Contains({event.xbutton.x, event.xbutton.y});
        d.pressed = false;
        d.PaintButton();
        d.Present();
        // Releasing outside the button takes the click back.
        if (inside) d.result = mrOk;
        return true;
    }
    case MotionNotify: {
        const bool inside = d.layout.button.Contains({event.xmotion.x, event.xmotion.y});
        // Repaints only when the pointer crosses the button's edge during a press, not at each
        // motion.
        if (d.pressed && inside != d.pointerInButton) {
            d.pointerInButton = inside;
            d.PaintButton();
            d.Present();
        }
        return false;
    }
    case ClientMessage:
        if (!IsCloseRequest(event.xclient)) return false;
        d.result = mrCancel;
        return true;
    case ConfigureNotify:
        // A notice sent by the window manager carries root coordinates, while one from the server
        // is relative to the parent, so placement must know which it got.
        d.Apply(d.placement.Notified({event.xconfigure.x, event.xconfigure.y},
                                     event.xconfigure.send_event != 0));
        return false;
    case ReparentNotify:
        // The event's position is relative to the new parent, so it is a root position only when
        // that parent is the root.
        if (event.xreparent.parent != root_)
            d.placement.Framed();
        else
            d.placement.BackOnRoot({event.xreparent.x, event.xreparent.y});
        return false;
    case PropertyNotify:
        if (event.xproperty.atom == atoms_.WM_STATE)
            d.placement.Managed(event.xproperty.state == PropertyNewValue);
        // Only a frame that really changed is reported, so the toolkit can place the box again by
        // its new outer size.
        if (event.xproperty.atom != atoms_._NET_FRAME_EXTENTS || !d.ReadFrameExtents())
            return false;
        events_->DialogResized(d.id);
        return true;
    default:
        return false;
    }
}

} // namespace tk::x11
