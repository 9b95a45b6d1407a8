#include "x11_platform.h"

#include "x11_shape.h"

#include <X11/Xatom.h>
#include <X11/cursorfont.h>
#include <X11/extensions/shape.h>

#include <algorithm>

namespace tk::x11 {

namespace {

constexpr long kRulerEventMask = KeyPressMask | ButtonPressMask | ButtonReleaseMask |
                                 PointerMotionMask | EnterWindowMask | LeaveWindowMask |
                                 ExposureMask | StructureNotifyMask | FocusChangeMask |
                                 PropertyChangeMask;

// X holds a window's position in 16 signed bits; a position past them
// would wrap round to the far side of the screen. The window stops at the
// farthest place X can hold, off every screen, while the form's position
// goes on counting, so the same keys bring it back.
constexpr int kMinCoordinate = -32768;
constexpr int kMaxCoordinate = 32767;

TPoint WithinXRange(TPoint root) {
    return {std::clamp(root.x, kMinCoordinate, kMaxCoordinate),
            std::clamp(root.y, kMinCoordinate, kMaxCoordinate)};
}

constexpr long kNetWmStateRemove = 0;
constexpr long kNetWmStateAdd = 1;
constexpr long kMoveResizeMove = 8;
constexpr long kSourceApplication = 1;

} // namespace

X11Window* X11Platform::Find(WindowId window) {
    auto found = windows_.find(window);
    return found == windows_.end() ? nullptr : found->second.get();
}

X11Window* X11Platform::FindX(Window xid) {
    for (const auto& [id, window] : windows_)
        if (window->xid == xid) return window.get();
    return nullptr;
}

WindowId X11Platform::NewWindow(const WindowSpec& request) {
    auto w = std::make_unique<X11Window>();
    w->id = static_cast<WindowId>(nextWindowId_++);
    w->size = request.Size;
    w->rootPos = ToRoot(request.Position);
    XSetWindowAttributes attributes{};
    // No background: every pixel comes from the back pixmap, so nothing
    // flashes in the server's colour before the first paint.
    attributes.background_pixmap = None;
    attributes.event_mask = kRulerEventMask;
    attributes.cursor = cursors_[crArrow];
    w->xid = XCreateWindow(display_, root_, w->rootPos.x, w->rootPos.y,
                           static_cast<unsigned>(request.Size.cx), static_cast<unsigned>(request.Size.cy),
                           0, CopyFromParent, InputOutput, CopyFromParent,
                           CWBackPixmap | CWEventMask | CWCursor, &attributes);
    w->back = XCreatePixmap(display_, w->xid, static_cast<unsigned>(request.Size.cx),
                            static_cast<unsigned>(request.Size.cy), static_cast<unsigned>(Depth()));
    w->draw = XftDrawCreate(display_, w->back, DefaultVis(), DefaultCmap());
    w->dirty = TRect{0, 0, request.Size.cx, request.Size.cy};

    SetCommonProperties(w->xid, appTitle_.empty() ? request.Title : appTitle_);
    SetPositionHints(w->xid, request.Size, w->rootPos, true);
    SetMotifHints(w->xid, kMotifHintsDecorations, 0, 0);
    XChangeProperty(display_, w->xid, atoms_._NET_WM_WINDOW_TYPE, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&atoms_._NET_WM_WINDOW_TYPE_NORMAL), 1);
    const WindowId id = w->id;
    windows_[id] = std::move(w);
    return id;
}

void X11Platform::DisposeWindow(WindowId window) {
    X11Window* w = Find(window);
    if (w == nullptr) return;
    if (ownMove_ && ownMove_->window == window) ownMove_.reset();
    XftDrawDestroy(w->draw);
    XFreePixmap(display_, w->back);
    XDestroyWindow(display_, w->xid);
    XFlush(display_);
    windows_.erase(window);
}

void X11Platform::SetLayeredAttributes(WindowId window, TColor, std::uint8_t opacity,
                                       std::uint32_t flags) {
    // The key itself is cut by SetKeyMask's shape; only the opacity is a
    // property, which a compositor applies and anything else ignores.
    X11Window* w = Find(window);
    if (w == nullptr || (flags & LWA_ALPHA_FLAG) == 0) return;
    const unsigned long value = opacity * 0x01010101UL;
    XChangeProperty(display_, w->xid, atoms_._NET_WM_WINDOW_OPACITY, XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&value), 1);
    XFlush(display_);
}

void X11Platform::SetKeyMask(WindowId window, const KeyMask& mask) {
    X11Window* w = Find(window);
    if (w == nullptr || !hasShape_) return;
    std::vector<XRectangle> rects;
    for (const TRect& r : SolidRectangles(mask))
        rects.push_back({static_cast<short>(r.left), static_cast<short>(r.top),
                         static_cast<unsigned short>(r.width),
                         static_cast<unsigned short>(r.height)});
    // Bounding: what shows; input: what the pointer hits. Both are the same
    // here, so key pixels neither show nor take clicks.
    for (int kind : {ShapeBounding, ShapeInput})
        XShapeCombineRectangles(display_, w->xid, kind, 0, 0, rects.data(),
                                static_cast<int>(rects.size()), ShapeSet, YXBanded);
    XFlush(display_);
}

void X11Platform::SetTopmost(WindowId window, bool topmost) {
    X11Window* w = Find(window);
    if (w == nullptr) return;
    w->topmost = topmost;
    if (!w->mapped) {
        // Read by the window manager when it takes the window on.
        SetNetWmState(w->xid, topmost, false);
        return;
    }
    SendRootMessage(w->xid, atoms_._NET_WM_STATE, topmost ? kNetWmStateAdd : kNetWmStateRemove,
                    static_cast<long>(atoms_._NET_WM_STATE_ABOVE), 0, kSourceApplication);
    if (topmost) XRaiseWindow(display_, w->xid);
    XFlush(display_);
}

void X11Platform::MoveWindowTo(WindowId window, TPoint topLeft) {
    X11Window* w = Find(window);
    if (w == nullptr) return;
    const TPoint root = WithinXRange(ToRoot(topLeft));
    if (root == w->rootPos && w->pendingMoves.empty()) return;
    w->rootPos = root;
    // Remembered so that the notifications of our own moves are not taken
    // for moves by the system.
    w->pendingMoves.push_back(root);
    if (!w->mapped) SetPositionHints(w->xid, w->size, root, true);
    XMoveWindow(display_, w->xid, root.x, root.y);
    XFlush(display_);
}

void X11Platform::ShowAndActivate(WindowId window) {
    X11Window* w = Find(window);
    if (w == nullptr) return;
    if (!w->mapped) {
        SetNetWmState(w->xid, w->topmost, false);
        SetPositionHints(w->xid, w->size, w->rootPos, true);
        w->mapped = true;
        w->activateOnMap = true;
        XMapRaised(display_, w->xid);
    } else {
        RequestActivation(w->xid);
    }
    XFlush(display_);
}

void X11Platform::HideWindow(WindowId window) {
    X11Window* w = Find(window);
    if (w == nullptr || !w->mapped) return;
    w->mapped = false;
    w->viewable = false;
    w->activateOnMap = false;
    XWithdrawWindow(display_, w->xid, screen_);
    XFlush(display_);
}

void X11Platform::ActivateWindow(WindowId window) {
    X11Window* w = Find(window);
    if (w == nullptr || !w->mapped) return;
    if (w->viewable)
        RequestActivation(w->xid);
    else
        w->activateOnMap = true;
    XFlush(display_);
}

void X11Platform::EnableInput(WindowId window, bool enabled) {
    if (X11Window* w = Find(window)) w->inputEnabled = enabled;
}

void X11Platform::Invalidate(WindowId window, TRect rect) {
    X11Window* w = Find(window);
    if (w == nullptr) return;
    rect = rect.Intersect({0, 0, w->size.cx, w->size.cy});
    if (rect.Empty()) return;
    w->dirty = w->dirty ? w->dirty->Union(rect) : rect;
}

void X11Platform::SetWindowCursor(WindowId window, TCursor cursor) {
    X11Window* w = Find(window);
    if (w == nullptr) return;
    XDefineCursor(display_, w->xid, cursors_[cursor]);
    XFlush(display_);
}

void X11Platform::SetMouseCapture(WindowId) {
    // The toolkit captures only while a button it saw go down is held, and
    // X already gives every pointer event to the pressed window until all
    // buttons are up (the implicit grab). An explicit grab on top would only
    // race with the release that is already on its way.
}

void X11Platform::ReleaseMouseCapture() {
    XUngrabPointer(display_, CurrentTime);
    XFlush(display_);
}

void X11Platform::SystemCommand(WindowId window, std::uint32_t command) {
    X11Window* w = Find(window);
    constexpr std::uint32_t kScMove = 0xF010;
    if (w == nullptr || (command & 0xFFF0) != kScMove) return;
    Window rootReturn = 0, childReturn = 0;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned int buttons = 0;
    XQueryPointer(display_, w->xid, &rootReturn, &childReturn, &rootX, &rootY, &winX, &winY,
                  &buttons);
    // A press already released (a quick click) leaves nothing to follow.
    if ((buttons & Button1Mask) == 0) return;
    // The window manager can only grab the pointer once we have let it go.
    XUngrabPointer(display_, CurrentTime);
    if (moveResizeSupported_) {
        systemMove_ = w->id;
        SendRootMessage(w->xid, atoms_._NET_WM_MOVERESIZE, rootX, rootY, kMoveResizeMove,
                        Button1, kSourceApplication);
        XFlush(display_);
        return;
    }
    RunOwnMoveLoop(*w, {rootX, rootY});
}

void X11Platform::RunOwnMoveLoop(X11Window& w, TPoint pointerRoot) {
    const int grab = XGrabPointer(display_, w.xid, False, ButtonReleaseMask | PointerMotionMask,
                                  GrabModeAsync, GrabModeAsync, None, cursors_[crSizeAll],
                                  CurrentTime);
    if (grab != GrabSuccess) return;
    ownMove_ = OwnMove{w.id, {pointerRoot.x - w.rootPos.x, pointerRoot.y - w.rootPos.y}};
    // Timers and paints go on while the window follows the pointer.
    while (ownMove_) RunOnce(true);
    XUngrabPointer(display_, CurrentTime);
    XFlush(display_);
}

bool X11Platform::DispatchOwnMove(XEvent& event) {
    X11Window* w = Find(ownMove_->window);
    if (w == nullptr) {
        ownMove_.reset();
        return false;
    }
    if (event.type == ButtonRelease && event.xbutton.button == Button1) {
        ownMove_.reset();
        return true;
    }
    if (event.type != MotionNotify) return false;
    // Only the newest place matters; skip the motions queued behind it.
    while (XCheckTypedWindowEvent(display_, event.xmotion.window, MotionNotify, &event)) {}
    const TPoint root{event.xmotion.x_root - ownMove_->grabOffset.x,
                      event.xmotion.y_root - ownMove_->grabOffset.y};
    if (root == w->rootPos) return true;
    w->rootPos = root;
    w->pendingMoves.push_back(root);
    XMoveWindow(display_, w->xid, root.x, root.y);
    events_->WindowMoved(w->id, FromRoot(root));
    return true;
}

X11Window* X11Platform::FindByFrame(Window frame) {
    for (const auto& [id, window] : windows_)
        if (window->frame != 0 && window->frame == frame) return window.get();
    return nullptr;
}

void X11Platform::TrackFrame(X11Window& w, const XReparentEvent& event) {
    if (w.frame != 0) XSelectInput(display_, w.frame, NoEventMask);
    w.frame = event.parent == root_ ? 0 : event.parent;
    w.offsetInFrame = {event.x, event.y};
    w.frameOnRoot = false;
    if (w.frame != 0) {
        Window rootReturn = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display_, w.frame, &rootReturn, &parent, &children, &count))
            w.frameOnRoot = parent == root_;
        if (children != nullptr) XFree(children);
    }
    // Some window managers tell the client nothing until a move has ended;
    // the frame's own notifications come with every step.
    if (w.frame != 0) XSelectInput(display_, w.frame, StructureNotifyMask);
}

bool X11Platform::DispatchToFrame(X11Window& w, const XEvent& event) {
    if (event.type == DestroyNotify) {
        w.frame = 0;
        return false;
    }
    if (event.type != ConfigureNotify || !w.frameOnRoot) return false;
    const XConfigureEvent& e = event.xconfigure;
    bool reported = false;
    NoteRootPosition(w, {e.x + e.border_width + w.offsetInFrame.x, e.y + e.border_width + w.offsetInFrame.y},
                     reported);
    return reported;
}

// Positions the window takes come in the order it takes them, once each;
// those we asked for are crossed off, anything else is a move by the system.
// Each position must be heard of from one source only: a place revisited
// would otherwise cross off a later request of ours too early.
void X11Platform::NoteRootPosition(X11Window& w, TPoint root, bool& reported) {
    auto own = std::find(w.pendingMoves.begin(), w.pendingMoves.end(), root);
    if (own != w.pendingMoves.end()) {
        w.pendingMoves.erase(w.pendingMoves.begin(), own + 1);
        return;
    }
    if (!w.pendingMoves.empty() || systemMove_ != w.id) return;
    reported |= TakeSystemPosition(w, root);
}

bool X11Platform::TakeSystemPosition(X11Window& w, TPoint root) {
    if (root == w.rootPos) return false;
    w.rootPos = root;
    events_->WindowMoved(w.id, FromRoot(root));
    return true;
}

void X11Platform::EndSystemMove(X11Window& w) {
    if (systemMove_ != w.id) return;
    systemMove_.reset();
    // The window manager grabs keyboard and pointer while it moves the
    // window, so none of our own moves can be in flight here: the server's
    // place is the truth, and a request never confirmed is history.
    w.pendingMoves.clear();
    Window child = 0;
    int x = 0, y = 0;
    if (XTranslateCoordinates(display_, w.xid, root_, 0, 0, &x, &y, &child))
        TakeSystemPosition(w, {x, y});
}

void X11Platform::PaintDirtyWindows(bool& reported) {
    for (const auto& [id, window] : windows_) {
        X11Window& w = *window;
        if (!w.dirty) continue;
        const TRect dirty = *w.dirty;
        w.dirty.reset();
        PixmapCanvas canvas(*this, w.back, w.draw, dirty);
        events_->Paint(w.id, dirty, canvas);
        reported = true;
        if (w.viewable) CopyToScreen(w, dirty);
    }
}

void X11Platform::CopyToScreen(X11Window& w, TRect rect) {
    XCopyArea(display_, w.back, w.xid, gc_, rect.left, rect.top, static_cast<unsigned>(rect.width),
              static_cast<unsigned>(rect.height), rect.left, rect.top);
    XFlush(display_);
}

} // namespace tk::x11
