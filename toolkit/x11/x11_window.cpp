#include "x11_platform.h"

#include "x11_shape.h"

#include "../Geometry.h"

#include <X11/Xatom.h>
#include <X11/cursorfont.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <string>
#include <utility>

namespace tk::x11 {

namespace {

constexpr long kRulerEventMask = KeyPressMask | KeyReleaseMask | ButtonPressMask |
                                 ButtonReleaseMask | PointerMotionMask | EnterWindowMask |
                                 LeaveWindowMask | ExposureMask | StructureNotifyMask |
                                 FocusChangeMask | PropertyChangeMask;

// X holds a window's position in 16 signed bits; a position past them
// would wrap round to the far side of the screen. The window stops at the
// farthest place X can hold, off every screen, and the form is told it is
// there (the move changes nothing: Placement::Asked), so the keys that went
// further are not owed on the way back.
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
    const TPoint at = ToRoot(request.Position);
    w->placement = Placement("window " + std::to_string(nextWindowId_ - 1), at);
    TellManager(w->placement);
    XSetWindowAttributes attributes{};
    // No background: every pixel comes from the back pixmap, so nothing
    // flashes in the server's colour before the first paint.
    attributes.background_pixmap = None;
    attributes.event_mask = kRulerEventMask;
    // The pointer's shape comes with the map (ShowAndActivate).
    constexpr unsigned long kValueMask = CWBackPixmap | CWEventMask;
    w->keyMask = {
        request.Size.cx, request.Size.cy,
        std::vector<std::uint8_t>(static_cast<std::size_t>(request.Size.cx) * request.Size.cy, 1)};
    if (argbVisual_ != nullptr)
        w->xid = CreateArgbWindow(*w, at, attributes, kValueMask);
    else
        w->xid = XCreateWindow(display_, root_, at.x, at.y, static_cast<unsigned>(request.Size.cx),
                               static_cast<unsigned>(request.Size.cy), 0, CopyFromParent,
                               InputOutput, CopyFromParent, kValueMask, &attributes);
    w->back = XCreatePixmap(display_, w->xid, static_cast<unsigned>(request.Size.cx),
                            static_cast<unsigned>(request.Size.cy), static_cast<unsigned>(Depth()));
    w->draw = XftDrawCreate(display_, w->back, DefaultVis(), DefaultCmap());
    w->dirty = TRect{0, 0, request.Size.cx, request.Size.cy};

    hints_.Common(w->xid, appTitle_.empty() ? request.Title : appTitle_, iconData_);
    hints_.Position(w->xid, request.Size, at, true);
    hints_.Motif(w->xid, kMotifHintsDecorations, 0, 0);
    hints_.WindowType(w->xid, atoms_._NET_WM_WINDOW_TYPE_NORMAL);
    const WindowId id = w->id;
    windows_[id] = std::move(w);
    return id;
}

void X11Platform::DisposeWindow(WindowId window) {
    X11Window* w = Find(window);
    if (w == nullptr) return;
    if (ownMove_ && ownMove_->window == window) ownMove_.reset();
    XftDrawDestroy(w->draw);
    DestroyArgbParts(*w);
    XFreePixmap(display_, w->back);
    XDestroyWindow(display_, w->xid);
    XFlush(display_);
    windows_.erase(window);
}

void X11Platform::SetColorKey(WindowId window, TColor, const KeyMask& mask) {
    // X keys no colour: the key's pixels are cut out of the window's shape,
    // and in an ARGB window they are clear too, for a compositor that
    // ignores the shape (wlroots' Xwayland does).
    X11Window* w = Find(window);
    if (w == nullptr) return;
    if (mask.Width == w->size.cx && mask.Height == w->size.cy) {
        w->keyMask = mask;
        w->alphaStale = true;
        // The pictures whose move changed the mask are painted next, and
        // the new plane goes to the screen with them, not before.
        if (w->windowPicture != 0 && w->viewable && !w->dirty)
            CopyToScreen(*w, {0, 0, w->size.cx, w->size.cy});
    }
    if (!hasShape_) return;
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

void X11Platform::SetOpacity(WindowId window, std::uint8_t opacity) {
    X11Window* w = Find(window);
    if (w == nullptr) return;
    w->opacity = opacity;
    ShowOpacity(*w);
}

void X11Platform::ShowOpacity(X11Window& w) {
    if (PixelsCarryOpacity(w)) {
        // Every compositor blends an ARGB window by its alpha; most would
        // apply the property on top, so it goes.
        XDeleteProperty(display_, w.xid, atoms_._NET_WM_WINDOW_OPACITY);
    } else {
        // A property that a compositor applies and anything else ignores.
        hints_.Cardinal(w.xid, atoms_._NET_WM_WINDOW_OPACITY, w.opacity * 0x01010101UL);
    }
    // Without a compositor the plane stays opaque through the fade: nothing
    // to send or draw again for each step.
    if (w.windowPicture != 0 && PlaneState(w) != w.sentPlane) {
        w.alphaStale = true;
        if (w.viewable) CopyToScreen(w, {0, 0, w.size.cx, w.size.cy});
    }
    XFlush(display_);
}

Window X11Platform::CreateArgbWindow(X11Window& w, TPoint at, XSetWindowAttributes& attributes,
                                     unsigned long valueMask) {
    // A window of another visual than its parent's needs its own colormap
    // and border pixel, or the server refuses it.
    attributes.colormap = argbColormap_;
    attributes.border_pixel = 0;
    // Under a compositor the window is clear until its first picture.
    // Without a background the server fills a newly redirected window with
    // its parent's pixels at full alpha (the root's where the window manager
    // leaves the ruler unframed, as mutter does): an opaque flash before the
    // fade. Without a compositor clear would show black: no background.
    // Only until the first picture (KeepPicturesOnExpose).
    if (compositing_) {
        attributes.background_pixel = 0;
        valueMask = (valueMask & ~static_cast<unsigned long>(CWBackPixmap)) | CWBackPixel;
    }
    const auto width = static_cast<unsigned>(w.size.cx), height = static_cast<unsigned>(w.size.cy);
    const Window xid =
        XCreateWindow(display_, root_, at.x, at.y, width, height, 0, 32, InputOutput, argbVisual_,
                      valueMask | CWColormap | CWBorderPixel, &attributes);
    // The toolkit's painting stays in the screen's depth (the back pixmap,
    // the pictures, Xft's text); Render turns it into the window's ARGB on
    // the way to the screen, times the alpha plane.
    w.windowPicture = XRenderCreatePicture(
        display_, xid, XRenderFindVisualFormat(display_, argbVisual_), 0, nullptr);
    w.alphaPixmap = XCreatePixmap(display_, xid, width, height, 8);
    w.alphaPicture = XRenderCreatePicture(
        display_, w.alphaPixmap, XRenderFindStandardFormat(display_, PictStandardA8), 0, nullptr);
    w.alphaGc = XCreateGC(display_, w.alphaPixmap, 0, nullptr);
    return xid;
}

void X11Platform::KeepPicturesOnExpose(X11Window& w) {
    // Once the window has its picture, an exposure (a change of its shape
    // at each move of the tick) must not clear it first: a compositor would
    // show the cleared pixels until the program draws them again (under
    // xcompmgr the tick now and then stayed away from the screen).
    if (w.windowPicture != 0) XSetWindowBackgroundPixmap(display_, w.xid, None);
}

void X11Platform::DestroyArgbParts(X11Window& w) {
    if (w.windowPicture == 0) return;
    if (w.backPicture != 0) XRenderFreePicture(display_, w.backPicture);
    XRenderFreePicture(display_, w.windowPicture);
    XRenderFreePicture(display_, w.alphaPicture);
    XFreeGC(display_, w.alphaGc);
    XFreePixmap(display_, w.alphaPixmap);
}

void X11Platform::UploadAlpha(X11Window& w) {
    const AlphaPlaneState state = PlaneState(w);
    std::vector<std::uint8_t> plane =
        state.keyClear ? KeyAlpha(w.keyMask, state.solid)
                       : std::vector<std::uint8_t>(w.keyMask.Solid.size(), state.solid);
    XImage image{};
    image.width = w.size.cx;
    image.height = w.size.cy;
    image.format = ZPixmap;
    image.data = reinterpret_cast<char*>(plane.data());
    image.byte_order = LSBFirst;
    image.bitmap_unit = 8;
    image.bitmap_bit_order = LSBFirst;
    image.bitmap_pad = 8;
    image.depth = 8;
    image.bytes_per_line = w.size.cx;
    image.bits_per_pixel = 8;
    if (!XInitImage(&image)) return;
    XPutImage(display_, w.alphaPixmap, w.alphaGc, &image, 0, 0, 0, 0,
              static_cast<unsigned>(w.size.cx), static_cast<unsigned>(w.size.cy));
    w.alphaStale = false;
    w.sentPlane = state;
}

void X11Platform::SetTopmost(WindowId window, bool topmost) {
    X11Window* w = Find(window);
    if (w == nullptr) return;
    w->topmost = topmost;
    if (!w->mapped) {
        // Read by the window manager when it takes the window on.
        hints_.NetWmState(w->xid, topmost, false);
        return;
    }
    hints_.SendToRoot(w->xid, atoms_._NET_WM_STATE,
                      {topmost ? kNetWmStateAdd : kNetWmStateRemove,
                       static_cast<long>(atoms_._NET_WM_STATE_ABOVE), 0, kSourceApplication});
    if (topmost) XRaiseWindow(display_, w->xid);
    XFlush(display_);
}

void X11Platform::MoveWindowTo(WindowId window, TPoint topLeft) {
    X11Window* w = Find(window);
    if (w == nullptr) return;
    const TPoint root = WithinXRange(ToRoot(topLeft));
    if (!w->mapped) hints_.Position(w->xid, w->size, root, true);
    const PlacementDecision decision = w->placement.Asked(root);
    XMoveWindow(display_, w->xid, root.x, root.y);
    XFlush(display_);
    Apply(*w, decision);
}

void X11Platform::ShowAndActivate(WindowId window) {
    X11Window* w = Find(window);
    if (w == nullptr) return;
    if (!w->mapped) {
        hints_.NetWmState(w->xid, w->topmost, false);
        hints_.Position(w->xid, w->size, w->placement.Expected(), true);
        w->mapped = true;
        w->awaitingMap = true;
        w->activateOnMap = true;
        XMapRaised(display_, w->xid);
        XFlush(display_);
        // Nothing before the map needs the fonts, and the server and the
        // window manager take a while to map: fontconfig loads meanwhile.
        // With the faces stored at an earlier start, the first paint needs
        // no configuration, and its load would only slow the map and the
        // paint down on two cores: it waits until the picture is out.
        if (!fonts_->FacesStored()) fonts_->StartConfiguration();
    } else {
        RequestActivation(w->xid);
    }
    XFlush(display_);
}

void X11Platform::FinishStart() {
    // Nothing up to the first picture needs the pointer's shape or the
    // keyboard's maps. Made before it, the cursor (libXcursor's theme
    // search, its image sent) and the maps (two round trips) took the
    // server's and the processor's time while the window manager mapped the
    // window and fontconfig loaded; made at the map, they held up the fade's
    // first step, which makes the picture show. So they wait until that
    // step is out and nothing else is to do; so does fontconfig's load that
    // checks the stored faces, which, started at the first idle moment after
    // the map, held up that step as well.
    startToFinish_ = false;
    // fontconfig, when the faces came from the store, to check them; the
    // faces matched, when it had loaded, for the next start.
    fonts_->StartConfiguration();
    fonts_->SaveFaces();
    for (const auto& [id, w] : windows_)
        if (w->viewable && w->cursor == 0) DefineCursor(*w, crDefault);
    if (!numLockRead_) ReadNumLockMask();
}

void X11Platform::CopyExposed(X11Window& w, const XExposeEvent& event) {
    // An exposure comes as one rectangle per rectangle of the shape (a score
    // at the map): the picture goes out once, over all of them, with the last.
    const TRect rect{event.x, event.y, event.width, event.height};
    w.exposed = w.exposed ? w.exposed->Union(rect) : rect;
    if (event.count > 0) return;
    CopyToScreen(w, *w.exposed);
    w.exposed.reset();
}

void X11Platform::HideWindow(WindowId window) {
    X11Window* w = Find(window);
    if (w == nullptr || !w->mapped) return;
    w->mapped = false;
    w->viewable = false;
    w->awaitingMap = false;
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
    X11Window* w = Find(window);
    if (w == nullptr) return;
    // The event being handled (the key or click that closed a box) is the
    // latest the program has read; the server stamped every press made
    // before it no later than that.
    if (enabled && !w->inputEnabled) w->inputEnabledAt = lastServerTime_;
    w->inputEnabled = enabled;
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
    DefineCursor(*w, cursor);
    XFlush(display_);
}

void X11Platform::DefineCursor(X11Window& w, TCursor cursor) {
    w.cursor = CursorFor(cursor);
    XDefineCursor(display_, w.xid, w.cursor);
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

void X11Platform::BeginSystemMove(WindowId window) {
    X11Window* w = Find(window);
    if (w == nullptr) return;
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
        hints_.SendToRoot(w->xid, atoms_._NET_WM_MOVERESIZE,
                          {rootX, rootY, kMoveResizeMove, Button1, kSourceApplication});
        XFlush(display_);
        return;
    }
    RunOwnMoveLoop(*w, {rootX, rootY});
}

void X11Platform::RunOwnMoveLoop(X11Window& w, TPoint pointerRoot) {
    const int grab =
        XGrabPointer(display_, w.xid, False, ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                     GrabModeAsync, None, CursorFor(crSizeAll), CurrentTime);
    if (grab != GrabSuccess) return;
    const TPoint at = w.placement.Expected();
    ownMove_ = OwnMove{w.id, {pointerRoot.x - at.x, pointerRoot.y - at.y}};
    // Timers and paints go on while the window follows the pointer.
    while (ownMove_)
        RunOnce(true);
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
    while (XCheckTypedWindowEvent(display_, event.xmotion.window, MotionNotify, &event)) {
    }
    const TPoint root{event.xmotion.x_root - ownMove_->grabOffset.x,
                      event.xmotion.y_root - ownMove_->grabOffset.y};
    if (root == w->placement.Expected()) return true;
    // Not a request of the toolkit's: the system moves the window, and its
    // answer tells the toolkit.
    w->placement.Asked(root);
    XMoveWindow(display_, w->xid, root.x, root.y);
    return true;
}

bool X11Platform::Apply(X11Window& w, const PlacementDecision& decision) {
    if (decision.askAgain) {
        XMoveWindow(display_, w.xid, decision.askAgain->x, decision.askAgain->y);
        XFlush(display_);
    }
    if (!decision.report) return false;
    events_->WindowPlaced(w.id, FromRoot(*decision.report));
    return true;
}

void X11Platform::TellManager(Placement& placement) const {
    if (wmRunning_)
        placement.ManagerStarted(wmName_);
    else
        placement.ManagerGone();
}

bool X11Platform::DispatchConfigure(X11Window& w, const XConfigureEvent& event) {
    return Apply(w, w.placement.Notified({event.x, event.y}, event.send_event != 0));
}

bool X11Platform::DispatchReparent(X11Window& w, const XReparentEvent& event) {
    if (event.parent != root_) {
        w.placement.Framed();
        return false;
    }
    return Apply(w, w.placement.BackOnRoot({event.x, event.y}));
}

void X11Platform::EndSystemMove(X11Window& w) {
    if (systemMove_ != w.id) return;
    systemMove_.reset();
    Apply(w, w.placement.SystemMoveEnded(ServerPlace(w.xid)));
}

std::optional<TPoint> X11Platform::ServerPlace(Window xid) const {
    Window child = 0;
    int x = 0, y = 0;
    if (!XTranslateCoordinates(display_, xid, root_, 0, 0, &x, &y, &child)) return std::nullopt;
    return TPoint{x, y};
}

void X11Platform::PaintDirtyWindows(bool& reported) {
    // A first paint measures and draws text: while fontconfig still loads
    // for it (no face stored from an earlier start), the loop goes on with
    // the map, its exposures and the timers, so that the picture goes out
    // the moment it is painted, at the fade's step of that moment.
    if (fonts_->PaintWaits()) return;
    for (const auto& [id, window] : windows_) {
        X11Window& w = *window;
        if (!w.dirty) continue;
        const TRect dirty = *w.dirty;
        w.dirty.reset();
        PixmapCanvas canvas(*this, w.back, w.draw, dirty);
        events_->Paint(w.id, dirty, canvas);
        reported = true;
        // The copies asked for before the first paint were not made: this
        // one is of the whole window.
        const TRect shown = w.painted ? dirty : TRect{0, 0, w.size.cx, w.size.cy};
        w.painted = true;
        if (w.viewable) CopyToScreen(w, shown);
    }
}

void X11Platform::CopyToScreen(X11Window& w, TRect rect) {
    // Before its first paint the back pixmap holds nothing to show.
    if (!w.painted) return;
    const auto width = static_cast<unsigned>(rect.width),
               height = static_cast<unsigned>(rect.height);
    if (w.windowPicture == 0) {
        XCopyArea(display_, w.back, w.xid, gc_, rect.left, rect.top, width, height, rect.left,
                  rect.top);
        XFlush(display_);
        return;
    }
    if (w.alphaStale) UploadAlpha(w);
    if (w.backPicture == 0)
        w.backPicture = XRenderCreatePicture(
            display_, w.back, XRenderFindVisualFormat(display_, DefaultVis()), 0, nullptr);
    // Source: the painted colours, opaque; mask: the alpha plane. The
    // window gets each colour times its alpha (premultiplied, as a
    // compositor blends) and the alpha itself.
    XRenderComposite(display_, PictOpSrc, w.backPicture, w.alphaPicture, w.windowPicture, rect.left,
                     rect.top, rect.left, rect.top, rect.left, rect.top, width, height);
    XFlush(display_);
}

} // namespace tk::x11
