// The floor for the ruler's start: the least an Xlib program does to show
// what the ruler shows first. A managed, undecorated, fixed-size 534 x 64
// window above the others, shaped like the ruler (bar and tab), one picture
// of the window's full size uploaded to a pixmap before the map, and one
// bold text drawn with Xft in a face opened after the map, while the server
// and the window manager map the window. The window's first picture is one
// copy of a back pixmap holding both, so the server's Damage on the window
// sees it complete at once. Titled "FloorClient"; ends on the window
// manager's close request.
#include <X11/Xatom.h>
#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

constexpr int kWidth = 534;
constexpr int kHeight = 64;
constexpr int kBarHeight = 48;
constexpr int kTabWidth = 16;
constexpr char kTitle[] = "FloorClient";

struct Client {
    Display* display = nullptr;
    int screen = 0;
    Window window = 0;
    Pixmap picture = 0;
    Pixmap back = 0;
    GC gc = 0;
    Atom deleteWindow = 0;
    XftFont* face = nullptr;
};

// The picture's pixels: a vertical blue gradient, its rows darker to the
// bottom, so that it is not one colour the server could fill cheaply.
std::uint32_t PixelAt(int x, int y) {
    const auto blue = static_cast<std::uint32_t>(255 - y * 2);
    const auto green = static_cast<std::uint32_t>(96 + (x % 10 == 0 ? 64 : 0));
    return 0x100000u | green << 8 | blue;
}

Pixmap UploadPicture(const Client& c) {
    const int depth = DefaultDepth(c.display, c.screen);
    Pixmap pixmap = XCreatePixmap(c.display, c.window, kWidth, kHeight, depth);
    XImage* image = XCreateImage(c.display, DefaultVisual(c.display, c.screen), depth, ZPixmap, 0,
                                 nullptr, kWidth, kHeight, 32, 0);
    image->data = static_cast<char*>(std::malloc(static_cast<std::size_t>(image->bytes_per_line) *
                                                 static_cast<std::size_t>(kHeight)));
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            XPutPixel(image, x, y, PixelAt(x, y));
    XPutImage(c.display, pixmap, c.gc, image, 0, 0, 0, 0, kWidth, kHeight);
    XDestroyImage(image);
    return pixmap;
}

// What the ruler tells the window manager before its map: its name and
// class, fixed size at a given place, no decorations, above the others,
// and that it takes the close request.
void SetHints(const Client& c, int x, int y) {
    XStoreName(c.display, c.window, kTitle);
    XClassHint classHint{const_cast<char*>("floor-client"), const_cast<char*>(kTitle)};
    XSetClassHint(c.display, c.window, &classHint);
    XSizeHints size{};
    size.flags = USPosition | PMinSize | PMaxSize | PWinGravity;
    size.x = x;
    size.y = y;
    size.min_width = size.max_width = kWidth;
    size.min_height = size.max_height = kHeight;
    size.win_gravity = NorthWestGravity;
    XSetWMNormalHints(c.display, c.window, &size);
    XWMHints wmHints{};
    wmHints.flags = InputHint | StateHint;
    wmHints.input = True;
    wmHints.initial_state = NormalState;
    XSetWMHints(c.display, c.window, &wmHints);
    Atom deleteWindow = c.deleteWindow;
    XSetWMProtocols(c.display, c.window, &deleteWindow, 1);
    const Atom motif = XInternAtom(c.display, "_MOTIF_WM_HINTS", False);
    const unsigned long noDecorations[5] = {2, 0, 0, 0, 0};
    XChangeProperty(c.display, c.window, motif, motif, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(noDecorations), 5);
    const Atom above = XInternAtom(c.display, "_NET_WM_STATE_ABOVE", False);
    XChangeProperty(c.display, c.window, XInternAtom(c.display, "_NET_WM_STATE", False), XA_ATOM,
                    32, PropModeReplace, reinterpret_cast<const unsigned char*>(&above), 1);
}

// The ruler's outline: the bar, and the tab hanging from its left end.
void SetShape(const Client& c) {
    XRectangle solid[] = {{0, 0, kWidth, kBarHeight},
                          {0, kBarHeight, kTabWidth, kHeight - kBarHeight}};
    for (int kind : {ShapeBounding, ShapeInput})
        XShapeCombineRectangles(c.display, c.window, kind, 0, 0, solid, 2, ShapeSet, YXBanded);
}

void MakeWindow(Client& c) {
    const Window root = RootWindow(c.display, c.screen);
    const int x = (DisplayWidth(c.display, c.screen) - kWidth) / 2;
    const int y = (DisplayHeight(c.display, c.screen) - kHeight) / 2;
    XSetWindowAttributes attributes{};
    // No background: the first drawing the server sees is the picture.
    attributes.background_pixmap = None;
    attributes.event_mask = ExposureMask | StructureNotifyMask | KeyPressMask;
    c.window = XCreateWindow(c.display, root, x, y, kWidth, kHeight, 0, CopyFromParent, InputOutput,
                             CopyFromParent, CWBackPixmap | CWEventMask, &attributes);
    c.deleteWindow = XInternAtom(c.display, "WM_DELETE_WINDOW", False);
    SetHints(c, x, y);
    int eventBase = 0, errorBase = 0;
    if (XShapeQueryExtension(c.display, &eventBase, &errorBase)) SetShape(c);
}

// The text over the picture, in a back pixmap, and the whole to the window
// in one copy.
void DrawFirstPicture(Client& c) {
    c.back = XCreatePixmap(c.display, c.window, kWidth, kHeight,
                           static_cast<unsigned>(DefaultDepth(c.display, c.screen)));
    XCopyArea(c.display, c.picture, c.back, c.gc, 0, 0, kWidth, kHeight, 0, 0);
    Visual* visual = DefaultVisual(c.display, c.screen);
    const Colormap colormap = DefaultColormap(c.display, c.screen);
    XftDraw* draw = XftDrawCreate(c.display, c.back, visual, colormap);
    XftColor white{};
    const XRenderColor value{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    XftColorAllocValue(c.display, visual, colormap, &value, &white);
    const char text[] = "50 px";
    XftDrawStringUtf8(draw, &white, c.face, 242, 7 + c.face->ascent,
                      reinterpret_cast<const FcChar8*>(text), static_cast<int>(std::strlen(text)));
    XftColorFree(c.display, visual, colormap, &white);
    XftDrawDestroy(draw);
}

void CopyToWindow(const Client& c) {
    XCopyArea(c.display, c.back, c.window, c.gc, 0, 0, kWidth, kHeight, 0, 0);
    XFlush(c.display);
}

bool IsCloseRequest(const Client& c, const XEvent& event) {
    return event.type == ClientMessage && event.xclient.format == 32 &&
           static_cast<Atom>(event.xclient.data.l[0]) == c.deleteWindow;
}

} // namespace

int main() {
    Client c;
    c.display = XOpenDisplay(nullptr);
    if (c.display == nullptr) return 1;
    c.screen = DefaultScreen(c.display);
    MakeWindow(c);
    XGCValues values{};
    values.graphics_exposures = False;
    c.gc = XCreateGC(c.display, c.window, GCGraphicsExposures, &values);
    c.picture = UploadPicture(c);
    XMapWindow(c.display, c.window);
    XFlush(c.display);
    // The face is opened while the server and the window manager map the
    // window: fontconfig's configuration is most of its cost.
    c.face = XftFontOpen(c.display, c.screen, XFT_FAMILY, XftTypeString, "Tahoma", XFT_PIXEL_SIZE,
                         XftTypeDouble, 19.0, XFT_WEIGHT, XftTypeInteger, XFT_WEIGHT_BOLD, nullptr);
    if (c.face == nullptr) return 1;
    DrawFirstPicture(c);
    for (;;) {
        XEvent event;
        XNextEvent(c.display, &event);
        if (event.type == Expose && event.xexpose.count == 0) CopyToWindow(c);
        if (IsCloseRequest(c, event)) break;
    }
    XCloseDisplay(c.display);
    return 0;
}
