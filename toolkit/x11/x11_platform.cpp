#include "x11_platform.h"

#include "x11_dialog.h"

#include <X11/Xatom.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/shape.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <unistd.h>

namespace tk::x11 {

namespace {

// Copies from our own pixmaps never need exposures: without this every
// XCopyArea would send back a NoExpose event.
GC CreateCopyGc(Display* display) {
    XGCValues values{};
    values.graphics_exposures = False;
    return XCreateGC(display, RootWindow(display, DefaultScreen(display)), GCGraphicsExposures,
                     &values);
}

// The window system's errors, in one place. Windows of other clients can go
// at any moment (a window manager's frame when the manager quits or is
// replaced), so a request about a window that is gone fails now and then:
// expected, and nothing to do. Anything else is written down and the
// program goes on; only a lost connection ends it (Xlib's own handler).
int OnXError(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow || error->error_code == BadDrawable) return 0;
    char text[160] = {};
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr, "ulmekruler: X error: %s (request %d.%d)\n", text, error->request_code,
                 error->minor_code);
    return 0;
}

} // namespace

X11Platform::X11Platform(Display* display)
    : display_(display), screen_(DefaultScreen(display)), root_(RootWindow(display, screen_)),
      gc_(CreateCopyGc(display)), hints_(display, atoms_),
      fonts_(std::make_unique<FontCache>(display, DefaultScreen(display),
                                         StoredFaces::DefaultPath())) {
    XSetErrorHandler(OnXError);
    InternAtoms();
    int eventBase = 0, errorBase = 0;
    hasShape_ = XShapeQueryExtension(display_, &eventBase, &errorBase) != 0;
    ReadWindowManager();
    ReadPrimaryOrigin();
    FindArgbVisual();
    WatchCompositor();
    XSelectInput(display_, root_, PropertyChangeMask);
}

X11Platform::~X11Platform() {
    DestroyTooltip();
    dialogs_.clear();
    while (!windows_.empty())
        DisposeWindow(windows_.begin()->first);
    for (const auto& [key, pixmap] : bitmaps_)
        XFreePixmap(display_, pixmap);
    for (Cursor cursor : cursors_)
        if (cursor != 0) XFreeCursor(display_, cursor);
    XFreeGC(display_, gc_);
    if (argbColormap_ != 0) XFreeColormap(display_, argbColormap_);
    fonts_.reset();
    XCloseDisplay(display_);
}

void X11Platform::InternAtoms() {
    // Order matches the members of Atoms.
    static const char* const kNames[] = {"WM_PROTOCOLS",
                                         "WM_DELETE_WINDOW",
                                         "WM_STATE",
                                         "UTF8_STRING",
                                         "_NET_SUPPORTED",
                                         "_NET_SUPPORTING_WM_CHECK",
                                         "_NET_WM_NAME",
                                         "_NET_WM_ICON",
                                         "_NET_WM_PID",
                                         "_NET_WM_PING",
                                         "_NET_WM_STATE",
                                         "_NET_WM_STATE_ABOVE",
                                         "_NET_WM_STATE_MODAL",
                                         "_NET_WM_WINDOW_TYPE",
                                         "_NET_WM_WINDOW_TYPE_NORMAL",
                                         "_NET_WM_WINDOW_TYPE_DIALOG",
                                         "_NET_WM_WINDOW_TYPE_TOOLTIP",
                                         "_NET_WM_WINDOW_OPACITY",
                                         "_NET_WM_MOVERESIZE",
                                         "_NET_ACTIVE_WINDOW",
                                         "_NET_FRAME_EXTENTS",
                                         "_NET_REQUEST_FRAME_EXTENTS",
                                         "_NET_WM_USER_TIME",
                                         "_MOTIF_WM_HINTS"};
    constexpr int kCount = sizeof(kNames) / sizeof(kNames[0]);
    static_assert(sizeof(Atoms) == kCount * sizeof(Atom));
    XInternAtoms(display_, const_cast<char**>(kNames), kCount, False,
                 reinterpret_cast<Atom*>(&atoms_));
}

void X11Platform::ReadWindowManager() {
    // A window manager that is running names a child window of its own here.
    const auto check = hints_.Cardinals(root_, atoms_._NET_SUPPORTING_WM_CHECK, XA_WINDOW);
    wmRunning_ = !check.empty();
    // Its name says which habits it has (Placement::ManagerStarted).
    wmName_ = wmRunning_ ? hints_.Text(static_cast<Window>(check[0]), atoms_._NET_WM_NAME) : "";
    for (const auto& [id, w] : windows_)
        TellManager(w->placement);
    for (const auto& [id, d] : dialogs_)
        TellManager(d->placement);
    moveResizeSupported_ = wmRunning_ && WindowManagerSupports(atoms_._NET_WM_MOVERESIZE);
}

void X11Platform::FindArgbVisual() {
    // Render tells which visual has an alpha channel (the depth alone does
    // not); Xft asks the same of it for its text, so the answer is shared.
    int eventBase = 0, errorBase = 0;
    if (!XRenderQueryExtension(display_, &eventBase, &errorBase)) return;
    XVisualInfo wanted{};
    wanted.screen = screen_;
    wanted.depth = 32;
    wanted.c_class = TrueColor;
    int count = 0;
    XVisualInfo* found = XGetVisualInfo(
        display_, VisualScreenMask | VisualDepthMask | VisualClassMask, &wanted, &count);
    for (int i = 0; i < count && argbVisual_ == nullptr; ++i) {
        const XRenderPictFormat* format = XRenderFindVisualFormat(display_, found[i].visual);
        if (format != nullptr && format->type == PictTypeDirect && format->direct.alphaMask != 0)
            argbVisual_ = found[i].visual;
    }
    if (found != nullptr) XFree(found);
    // A window of another visual than the root's needs a colormap of its own.
    if (argbVisual_ != nullptr)
        argbColormap_ = XCreateColormap(display_, root_, argbVisual_, AllocNone);
}

void X11Platform::WatchCompositor() {
    // A compositing manager owns this selection while it runs (so does the
    // window manager of a Wayland compositor's Xwayland); the selection's
    // owner changes tell when one starts, stops or is replaced.
    const std::string name = "_NET_WM_CM_S" + std::to_string(screen_);
    compositorSelection_ = XInternAtom(display_, name.c_str(), False);
    int errorBase = 0;
    if (argbVisual_ != nullptr && XFixesQueryExtension(display_, &fixesEventBase_, &errorBase))
        XFixesSelectSelectionInput(display_, root_, compositorSelection_,
                                   XFixesSetSelectionOwnerNotifyMask |
                                       XFixesSelectionWindowDestroyNotifyMask |
                                       XFixesSelectionClientCloseNotifyMask);
    else
        fixesEventBase_ = -1;
    compositing_ = XGetSelectionOwner(display_, compositorSelection_) != None;
}

bool X11Platform::DispatchCompositorChange(const XEvent& event) {
    if (fixesEventBase_ < 0 || event.type != fixesEventBase_ + XFixesSelectionNotify) return false;
    const auto& change = reinterpret_cast<const XFixesSelectionNotifyEvent&>(event);
    if (change.selection != compositorSelection_) return false;
    // A new owner is a compositor that blends by the windows' alpha; the
    // owner's window or client gone is none.
    compositing_ = change.subtype == XFixesSetSelectionOwnerNotify && change.owner != None;
    for (const auto& [id, window] : windows_)
        ShowOpacity(*window);
    return true;
}

bool X11Platform::WindowManagerSupports(Atom atom) const {
    for (unsigned long supported : hints_.Cardinals(root_, atoms_._NET_SUPPORTED, XA_ATOM))
        if (supported == atom) return true;
    return false;
}

void X11Platform::ReadPrimaryOrigin() {
    int eventBase = 0, errorBase = 0;
    if (!XRRQueryExtension(display_, &eventBase, &errorBase)) return;
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(display_, root_, True, &count);
    if (monitors == nullptr) return;
    // Without a primary, the first monitor stands for it as on most desktops.
    const XRRMonitorInfo* chosen = count > 0 ? &monitors[0] : nullptr;
    for (int i = 0; i < count; ++i)
        if (monitors[i].primary) chosen = &monitors[i];
    if (chosen != nullptr) primaryOrigin_ = {chosen->x, chosen->y};
    XRRFreeMonitors(monitors);
}

Cursor X11Platform::CursorFor(TCursor cursor) {
    // The arrow is the default pointer; both share one cursor.
    const TCursor shape = cursor == crArrow ? crDefault : cursor;
    Cursor& made = cursors_[shape];
    // Made when first wanted: the first goes through the cursor theme's
    // search (a score of file look-ups), which need not come before the map.
    if (made == 0) {
        const unsigned int glyph = shape == crSizeAll     ? XC_fleur
                                   : shape == crHandPoint ? XC_hand2
                                                          : XC_left_ptr;
        made = XCreateFontCursor(display_, glyph);
    }
    return made;
}

void X11Platform::Attach(PlatformEvents& events) {
    events_ = &events;
}

void X11Platform::SetApplicationTitle(std::string_view title) {
    appTitle_ = title;
    // The ruler window carries the taskbar entry here, so it takes the title.
    for (const auto& [id, window] : windows_)
        hints_.Title(window->xid, appTitle_);
}

void X11Platform::SetApplicationIcon(const std::vector<TIconImage>& images) {
    iconData_.clear();
    for (const TIconImage& image : images) {
        iconData_.push_back(static_cast<unsigned long>(image.Width));
        iconData_.push_back(static_cast<unsigned long>(image.Height));
        iconData_.insert(iconData_.end(), image.Argb.begin(), image.Argb.end());
    }
    for (const auto& [id, window] : windows_)
        hints_.Icon(window->xid, iconData_);
}

TSize X11Platform::VirtualScreenSize() const {
    return {DisplayWidth(display_, screen_), DisplayHeight(display_, screen_)};
}

void X11Platform::RequestActivation(Window xid) {
    if (!wmRunning_) {
        // No window manager to ask: take the focus ourselves.
        XSetInputFocus(display_, xid, RevertToParent, CurrentTime);
        return;
    }
    // Source 1, an application, with the time of the user's last input to
    // it: the window manager's focus-stealing rules apply as they should.
    // Before any input (the ruler's own activation when it first shows)
    // the time is that of the newest event read, never 0: a window manager
    // takes 0 as the moment it reads the request, which may come after a
    // click the user made meanwhile, and then ranks that click, and the
    // box it opens, behind the start-up request (mutter and marco did).
    hints_.SendToRoot(xid, atoms_._NET_ACTIVE_WINDOW, {1, static_cast<long>(RequestTime()), 0});
}

namespace {

// Where a TrueColor visual keeps one channel: its lowest bit and its width.
struct ChannelPlace {
    int shift = 0;
    int bits = 0;
    friend bool operator==(const ChannelPlace&, const ChannelPlace&) = default;
};

ChannelPlace PlaceOf(unsigned long mask) {
    ChannelPlace place;
    while (mask != 0 && (mask & 1) == 0)
        mask >>= 1, ++place.shift;
    while (mask & 1)
        mask >>= 1, ++place.bits;
    return place;
}

// The three channels of a visual, worked out once per picture rather than
// once per pixel.
struct PixelFormat {
    explicit PixelFormat(const Visual* visual)
        : red(PlaceOf(visual->red_mask)), green(PlaceOf(visual->green_mask)),
          blue(PlaceOf(visual->blue_mask)) {}
    unsigned long operator()(TColor color) const {
        return Place((color >> 16) & 0xFF, red) | Place((color >> 8) & 0xFF, green) |
               Place(color & 0xFF, blue);
    }
    static unsigned long Place(unsigned long channel, ChannelPlace place) {
        return (channel >> (8 - place.bits)) << place.shift;
    }
    // The visual keeps a colour as the toolkit does (0x00RRGGBB), as the
    // common 24- and 32-bit visuals do.
    bool SameAsColors() const {
        return red == ChannelPlace{16, 8} && green == ChannelPlace{8, 8} &&
               blue == ChannelPlace{0, 8};
    }
    ChannelPlace red, green, blue;
};

// Whether pixels can be stored as native 32-bit words, as they are on every
// 24- and 32-bit visual of a little- or big-endian host alike.
bool HoldsNativeWords(const XImage& image) {
    const std::uint32_t probe = 1;
    const bool hostLsbFirst = *reinterpret_cast<const unsigned char*>(&probe) == 1;
    return image.bits_per_pixel == 32 && (image.byte_order == LSBFirst) == hostLsbFirst;
}

void FillImage(XImage& image, const TBitmap& bitmap, const PixelFormat& format) {
    if (!HoldsNativeWords(image)) {
        for (int y = 0; y < bitmap.Height; ++y)
            for (int x = 0; x < bitmap.Width; ++x)
                XPutPixel(&image, x, y, format(bitmap.At(x, y)));
        return;
    }
    const bool sameAsColors = format.SameAsColors();
    for (int y = 0; y < bitmap.Height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(
            image.data +
            static_cast<std::size_t>(y) * static_cast<std::size_t>(image.bytes_per_line));
        const TColor* colors = bitmap.Pixels.data() + static_cast<std::size_t>(y) * bitmap.Width;
        if (sameAsColors)
            std::memcpy(row, colors, static_cast<std::size_t>(bitmap.Width) * sizeof(TColor));
        else
            for (int x = 0; x < bitmap.Width; ++x)
                row[x] = static_cast<std::uint32_t>(format(colors[x]));
    }
}

} // namespace

unsigned long X11Platform::Pixel(TColor color) const {
    // TrueColor visuals: place each channel by the visual's masks.
    return PixelFormat(DefaultVisual(display_, screen_))(color);
}

Pixmap X11Platform::BitmapPixmap(const TBitmap& bitmap) {
    // Pictures are fixed for the run, so their pixel buffer identifies them.
    const TColor* key = bitmap.Pixels.data();
    if (auto found = bitmaps_.find(key); found != bitmaps_.end()) return found->second;
    const int width = bitmap.Width, height = bitmap.Height;
    Pixmap pixmap = XCreatePixmap(display_, root_, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), static_cast<unsigned>(Depth()));
    XImage* image =
        XCreateImage(display_, DefaultVis(), static_cast<unsigned>(Depth()), ZPixmap, 0, nullptr,
                     static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
    image->data = static_cast<char*>(std::malloc(static_cast<std::size_t>(image->bytes_per_line) *
                                                 static_cast<std::size_t>(height)));
    FillImage(*image, bitmap, PixelFormat(DefaultVis()));
    XPutImage(display_, pixmap, gc_, image, 0, 0, 0, 0, static_cast<unsigned>(width),
              static_cast<unsigned>(height));
    XDestroyImage(image);
    bitmaps_[key] = pixmap;
    return pixmap;
}

} // namespace tk::x11

namespace tk {

std::unique_ptr<Platform> CreateNativePlatform() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        const char* name = XDisplayName(nullptr);
        throw std::runtime_error(std::string("cannot open the X display \"") +
                                 (name != nullptr ? name : "") +
                                 "\" (is DISPLAY set and the X server running?)");
    }
    return std::make_unique<x11::X11Platform>(display);
}

} // namespace tk
