/*
 * Waits for the desktop by asking the X server and sleeping until something changes.
 * WaitDesktopReady opens its own connection, subscribes to changes, then alternates between
 * testing the conditions and AwaitEvent until they hold or the deadline passes. Events serve only
 * as wake-ups; the answer comes from a fresh query each round.
 */
#include "probe_session.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <poll.h>

namespace probe {

namespace {

using Clock = std::chrono::steady_clock;

bool WindowManagerRunning(Display* display, Window root) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    // A property that is absent or not of type WINDOW still returns Success, but with a count of
    // 0, hence the second test.
    const bool found = XGetWindowProperty(display, root, check, 0, 1, False, XA_WINDOW, &type,
                                          &format, &count, &after, &data) == Success &&
                       count == 1;
    if (data != nullptr) XFree(data);
    return found;
}

bool CompositorRunning(Display* display) {
    return XGetSelectionOwner(display, XInternAtom(display, "_NET_WM_CM_S0", False)) != None;
}

// Blocks until the server sends something or the deadline passes.
bool AwaitEvent(Display* display, Clock::time_point deadline) {
    // Events may already sit in Xlib's own queue, where poll on the socket would not see them.
    if (XPending(display) == 0) {
        // Rounded up, so 0.4 ms left still waits 1 ms instead of counting as expired.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, static_cast<int>(left.count()));
    }
    // Also reached when poll times out: the caller then tests once more, and the next call returns
    // false.
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
    }
    return true;
}

} // namespace

bool WaitDesktopReady(bool windowManager, bool compositor, std::chrono::milliseconds timeout) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    const Window root = DefaultRootWindow(display);
    // Selected before the first look, so nothing can happen unseen in between.
    XSelectInput(display, root, PropertyChangeMask);
    int fixesEvent = 0, fixesError = 0;
    // A change of selection owner is no property change on the root, so it needs its own
    // subscription.
    if (compositor && XFixesQueryExtension(display, &fixesEvent, &fixesError))
        XFixesSelectSelectionInput(display, root, XInternAtom(display, "_NET_WM_CM_S0", False),
                                   XFixesSetSelectionOwnerNotifyMask);
    const auto deadline = Clock::now() + timeout;
    bool ready = false;
    for (;;) {
        ready = (!windowManager || WindowManagerRunning(display, root)) &&
                (!compositor || CompositorRunning(display));
        if (ready || !AwaitEvent(display, deadline)) break;
    }
    XCloseDisplay(display);
    return ready;
}

} // namespace probe
