#include "probe_desktop.h"

#include "e2e/e2e_desktop.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>

#include <poll.h>
#include <stdexcept>

namespace probe {

namespace {

// Windows come and go while we look at them; a request about one that has
// just been destroyed is no fault of the probe.
int IgnoreErrors(Display*, XErrorEvent*) {
    return 0;
}

int RemainingMs(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

bool Overlaps(const XRectangle& a, const XRectangle& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

// The last of `times` before the first pause of at least `quiet`, and the
// end of that pause; nothing when there are no times.
// The times before `from` are left out.
template <typename T, typename Span>
std::optional<std::pair<T, T>> FirstBurst(const std::vector<T>& times, Span quiet,
                                          std::size_t from) {
    if (times.size() <= from) return std::nullopt;
    for (std::size_t i = from + 1; i < times.size(); ++i)
        if (times[i] - times[i - 1] >= quiet) return std::pair{times[i - 1], times[i - 1] + quiet};
    return std::pair{times.back(), times.back() + quiet};
}

// Whether any pixel of a 32-bit window has some alpha; nothing for a window
// of another depth. Only the alpha's plane is asked for, and the words are
// read as they come: this is looked at while the program draws.
std::optional<bool> ShowsAnything(Display* display, Window window,
                                  const XWindowAttributes& attributes) {
    if (attributes.depth != 32) return std::nullopt;
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), 0xFF000000ul, ZPixmap);
    if (image == nullptr) return std::nullopt;
    bool shows = false;
    for (int y = 0; y < image->height && !shows; ++y) {
        const auto* row =
            reinterpret_cast<const unsigned char*>(image->data) +
            static_cast<std::size_t>(y) * static_cast<std::size_t>(image->bytes_per_line);
        for (int x = 0; x < image->width * 4 && !shows; ++x)
            shows = row[x] != 0;
    }
    XDestroyImage(image);
    return shows;
}

double MsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

} // namespace

Desktop::Desktop() : display_(XOpenDisplay(nullptr)) {
    if (display_ == nullptr) throw std::runtime_error("cannot open the X display");
    XSetErrorHandler(IgnoreErrors);
    root_ = DefaultRootWindow(display_);
    int damageError = 0, xtestEvent = 0, xtestError = 0, major = 0, minor = 0;
    if (!XDamageQueryExtension(display_, &damageEvent_, &damageError))
        throw std::runtime_error("the X server has no DAMAGE extension");
    if (!XTestQueryExtension(display_, &xtestEvent, &xtestError, &major, &minor))
        throw std::runtime_error("the X server has no XTEST extension");
    opacityAtom_ = XInternAtom(display_, "_NET_WM_WINDOW_OPACITY", False);
    pidAtom_ = XInternAtom(display_, "_NET_WM_PID", False);
    netNameAtom_ = XInternAtom(display_, "_NET_WM_NAME", False);
    utf8Atom_ = XInternAtom(display_, "UTF8_STRING", False);
    clockAtom_ = XInternAtom(display_, "ULMEK_PROBE_CLOCK", False);
    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask;
    clockWindow_ = XCreateWindow(display_, root_, 0, 0, 1, 1, 0, 0, InputOnly, CopyFromParent,
                                 CWEventMask, &attributes);
    XSelectInput(display_, root_, SubstructureNotifyMask);
    XSync(display_, False);
}

Desktop::~Desktop() {
    if (damage_ != 0) XDamageDestroy(display_, damage_);
    for (const auto& [window, damage] : drawWatch_)
        XDamageDestroy(display_, damage);
    XDestroyWindow(display_, clockWindow_);
    XCloseDisplay(display_);
}

bool Desktop::NextEvent(XEvent& event, Clock::time_point deadline) {
    while (XPending(display_) == 0) {
        const int waitMs = RemainingMs(deadline);
        if (waitMs == 0) return false;
        pollfd connection{ConnectionNumber(display_), POLLIN, 0};
        poll(&connection, 1, waitMs);
    }
    XNextEvent(display_, &event);
    Handle(event);
    if (lookWanted_ && XPending(display_) == 0) LookWhetherShown();
    return true;
}

void Desktop::Track(Window window) {
    if (!tracked_.insert(window).second) return;
    XSelectInput(display_, window, StructureNotifyMask | PropertyChangeMask);
    drawWatch_[window] = XDamageCreate(display_, window, XDamageReportRawRectangles);
}

Time Desktop::ServerTime() {
    XChangeProperty(display_, clockWindow_, clockAtom_, XA_INTEGER, 8, PropModeReplace, nullptr, 0);
    XEvent event;
    XWindowEvent(display_, clockWindow_, PropertyChangeMask, &event);
    return event.xproperty.time;
}

std::optional<Time> Desktop::FirstPictureDone() const {
    const auto found = serverDrawnAt_.find(target_);
    if (found == serverDrawnAt_.end()) return std::nullopt;
    const auto burst =
        FirstBurst(found->second, static_cast<Time>(kPictureQuiet.count()), clearDrawings_);
    return burst ? std::optional<Time>(burst->first) : std::nullopt;
}

std::optional<Clock::time_point> Desktop::FirstPictureSettled() const {
    const auto found = drawnAt_.find(target_);
    if (found == drawnAt_.end()) return std::nullopt;
    const auto burst = FirstBurst(found->second, kPictureQuiet, clearDrawings_);
    return burst ? std::optional<Clock::time_point>(burst->second) : std::nullopt;
}

std::vector<Time> Desktop::DrawTimes() const {
    const auto found = serverDrawnAt_.find(target_);
    return found == serverDrawnAt_.end() ? std::vector<Time>{} : found->second;
}

void Desktop::Handle(const XEvent& event) {
    if (event.type == damageEvent_ + XDamageNotify) {
        const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
        if (drawWatch_.count(damage.drawable) != 0) {
            drawnAt_[damage.drawable].push_back(Clock::now());
            serverDrawnAt_[damage.drawable].push_back(damage.timestamp);
            // Looked at once a drawing's last rectangle is in: between two
            // of them the pixels are half the one and half the other.
            lookWanted_ |= damage.drawable == target_ && !pictureShown_ && !damage.more;
        }
        damaged_ |= Overlaps(damage.area, watchedArea_);
        // Read once the events waiting are handled: reading the window's
        // pixels at each would delay the times taken of the drawings.
        alphaChanged_ |= damage.drawable == target_;
        return;
    }
    switch (event.type) {
    case CreateNotify:
        if (event.xcreatewindow.parent == root_) Track(event.xcreatewindow.window);
        break;
    case MapNotify:
        HandleMap(event.xmap);
        break;
    case PropertyNotify:
        if (event.xproperty.atom != opacityAtom_) break;
        if (event.xproperty.window != target_) break;
        if (!opacityAt_ && ReadOpacity(target_) == wantedOpacity_ && wantedOpacity_ != 0)
            opacityAt_ = Clock::now();
        break;
    default:
        break;
    }
}

void Desktop::HandleMap(const XMapEvent& event) {
    if (mappedAt_ || name_.empty()) return;
    const auto now = Clock::now();
    // The window itself, or (when the probe was too late to watch it before
    // a window manager took it in) the frame that holds it.
    if (tracked_.count(event.window) != 0 && Matches(event.window))
        target_ = event.window;
    else if (event.event == root_)
        target_ = FindNamed(event.window, 2).value_or(0);
    if (target_ == 0) return;
    mappedAt_ = now;
    XGetWindowAttributes(display_, target_, &targetAttributes_);
}

bool Desktop::Matches(Window window) {
    if (size_) {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(display_, window, &attributes) ||
            attributes.width != size_->width || attributes.height != size_->height)
            return false;
    }
    bool found = false;
    char* name = nullptr;
    if (XFetchName(display_, window, &name) && name != nullptr) {
        found = name_ == name;
        XFree(name);
    }
    XClassHint hint{};
    if (!found && XGetClassHint(display_, window, &hint)) {
        found = (hint.res_name && name_ == hint.res_name) ||
                (hint.res_class && name_ == hint.res_class);
        if (hint.res_name) XFree(hint.res_name);
        if (hint.res_class) XFree(hint.res_class);
    }
    XTextProperty netName{};
    if (!found && XGetTextProperty(display_, window, &netName, netNameAtom_) && netName.value) {
        found = name_ == reinterpret_cast<const char*>(netName.value);
        XFree(netName.value);
    }
    return found;
}

std::optional<Window> Desktop::FindNamed(Window top, int depth) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display_, top, &attributes) || attributes.map_state != IsViewable)
        return std::nullopt;
    if (Matches(top)) return top;
    if (depth == 0) return std::nullopt;
    Window rootReturn = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    std::optional<Window> found;
    if (XQueryTree(display_, top, &rootReturn, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !found; ++i)
            found = FindNamed(children[i], depth - 1);
        if (children != nullptr) XFree(children);
    }
    return found;
}

std::optional<Clock::time_point> Desktop::WaitMapped(const std::string& name,
                                                     std::optional<XRectangle> size,
                                                     Clock::time_point deadline) {
    name_ = name;
    size_ = size;
    XEvent event;
    while (!mappedAt_ && NextEvent(event, deadline)) {
    }
    if (mappedAt_) XSelectInput(display_, target_, StructureNotifyMask | PropertyChangeMask);
    return mappedAt_;
}

std::optional<unsigned long> Desktop::ReadOpacity(Window window) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::optional<unsigned long> value;
    if (XGetWindowProperty(display_, window, opacityAtom_, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success &&
        data != nullptr && format == 32 && count == 1)
        value = *reinterpret_cast<unsigned long*>(data) & 0xFFFFFFFFul;
    if (data != nullptr) XFree(data);
    return value;
}

std::optional<Clock::time_point> Desktop::WaitOpacity(unsigned long value,
                                                      Clock::time_point deadline) {
    if (target_ == 0) return std::nullopt;
    wantedOpacity_ = value;
    // Already there before the probe looked for it.
    if (!opacityAt_ && ReadOpacity(target_) == value) opacityAt_ = Clock::now();
    // The pixels, too, perhaps; but they are read only once the first
    // picture is complete: reading them (the whole window, then a pass over
    // it) keeps the probe from taking the drawings' events as they come, and
    // a drawing taken late dated the first picture late (by 20 to 200 ms at
    // load 7, the ruler's first drawing seen 30 ms after its map).
    alphaChanged_ = true;
    XEvent event;
    while (!opacityAt_) {
        const auto settled = FirstPictureSettled();
        if (alphaChanged_ && settled && Clock::now() >= *settled && XPending(display_) == 0) {
            alphaChanged_ = false;
            if (AlphaReached(value)) opacityAt_ = Clock::now();
            continue;
        }
        const auto wake = alphaChanged_ && settled ? std::min(deadline, *settled) : deadline;
        if (!NextEvent(event, wake) && Clock::now() >= deadline) break;
    }
    return opacityAt_;
}

void Desktop::LookWhetherShown() {
    // Only once every drawing the server has sent is read: the pixels are
    // at least those after the last of them.
    lookWanted_ = false;
    const std::vector<Time>& drawings = serverDrawnAt_[target_];
    const std::size_t drawn = drawings.size();
    const auto shows = ShowsAnything(display_, target_, targetAttributes_);
    // What the server drew before it answered came before the answer: the
    // pixels may be those after any of the drawings read meanwhile.
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        Handle(event);
    }
    if (shows && !*shows) {
        clearDrawings_ = drawn;
        return;
    }
    pictureShown_ = true;
    lookWanted_ = false;
    // One of the drawings since the last clear look made it show. When they
    // did not all come in one millisecond, the last stands for it (never too
    // soon) and the probe says it could not tell; so for the burst when they
    // came in more than one.
    shownFrom_ = drawings[clearDrawings_];
    shownAt_ = drawings.back();
    const Time quiet = static_cast<Time>(kPictureQuiet.count());
    for (std::size_t i = drawings.size() - 1; i > clearDrawings_; --i)
        if (drawings[i] - drawings[i - 1] >= quiet) {
            clearDrawings_ = i;
            pictureTold_ = false;
            break;
        }
}

bool Desktop::AlphaReached(unsigned long value) {
    // Under a compositor a program may blend by its pixels' alpha instead
    // of the property (which the compositor would apply on top): then the
    // window is 32 bits deep, the property unset, and its most opaque pixel
    // at the opacity.
    if (ReadOpacity(target_)) return false;
    const auto most = e2e::MostOpaqueAlpha(display_, target_);
    return most && *most == (value >> 24 & 0xFF);
}

unsigned long Desktop::WindowPid() {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0, pid = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, target_, pidAtom_, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success &&
        data != nullptr && format == 32 && count == 1)
        pid = *reinterpret_cast<unsigned long*>(data);
    if (data != nullptr) XFree(data);
    return pid;
}

bool Desktop::HasFocus() {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    // The focus may sit on a child of the window (some toolkits draw there).
    for (int depth = 0; focus != 0 && focus != PointerRoot && depth < 4; ++depth) {
        if (focus == target_) return true;
        Window rootReturn = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display_, focus, &rootReturn, &parent, &children, &count)) return false;
        if (children != nullptr) XFree(children);
        focus = parent;
    }
    return false;
}

bool Desktop::WaitFocus(Clock::time_point deadline) {
    XSelectInput(display_, target_, StructureNotifyMask | PropertyChangeMask | FocusChangeMask);
    XEvent event;
    while (!HasFocus())
        if (!NextEvent(event, deadline)) return false;
    return true;
}

bool Desktop::WaitDamage(Clock::time_point deadline) {
    XEvent event;
    while (!damaged_)
        if (!NextEvent(event, deadline)) return false;
    return true;
}

void Desktop::PressKey(unsigned keysym, bool down) {
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, keysym), down ? True : False,
                      CurrentTime);
    XFlush(display_);
}

KeyTiming Desktop::TimeKeys(int presses, std::chrono::milliseconds perPress, XRectangle area) {
    KeyTiming timing;
    watchedArea_ = area;
    if (target_ == 0) return timing;
    if (!WaitFocus(Clock::now() + std::chrono::seconds(2))) {
        timing.focusGiven = true;
        XSetInputFocus(display_, target_, RevertToParent, CurrentTime);
        XSync(display_, False);
    }
    // Every rectangle is reported: a press counts as drawn at the first one
    // over the watched area, whatever else (exposures after a shape change)
    // is drawn around it.
    damage_ = XDamageCreate(display_, target_, XDamageReportRawRectangles);
    PressKey(XK_Control_L, true);
    XSync(display_, False);
    for (int i = 0; i < presses; ++i) {
        // Start clean: whatever was drawn before this press is not its damage.
        XSync(display_, False);
        XEvent event;
        while (XPending(display_) > 0)
            NextEvent(event, Clock::now());
        damaged_ = false;
        const unsigned key = i % 2 == 0 ? XK_Right : XK_Left;
        const auto pressed = Clock::now();
        PressKey(key, true);
        if (WaitDamage(pressed + perPress))
            timing.latenciesMs.push_back(MsBetween(pressed, Clock::now()));
        else
            ++timing.missed;
        PressKey(key, false);
    }
    PressKey(XK_Control_L, false);
    XSync(display_, False);
    return timing;
}

void Desktop::PassTime(Clock::time_point until) {
    XEvent event;
    while (NextEvent(event, until)) {
    }
}

void Desktop::RequestClose() {
    if (target_ == 0) return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = target_;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, target_, False, NoEventMask, &event);
    XFlush(display_);
}

} // namespace probe
