#include "x11_dialog.h"

#include "../Messages.h"

#include <X11/keysym.h>

#include <poll.h>

namespace tk::x11 {

void X11Platform::WaitEvents() {
    RunOnce(true);
}

bool X11Platform::RunOnce(bool block) {
    for (;;) {
        bool happened = false;
        if (fonts_->CheckStoredFaces()) {
            events_->FacesChanged();
            happened = true;
        }
        PaintDirtyWindows(happened);
        happened |= DispatchPendingEvents();
        happened |= FireDueTimers();
        CheckActiveChange(happened);
        if (happened || !block) return happened;
        // After the first timer's tick since the map (the fade's first step,
        // which makes the picture show), or at once where no timer runs.
        const bool shown = tickedSinceMap_ || timers_.Empty();
        if (startToFinish_ && shown && !fonts_->Loading()) FinishStart();
        BlockUntilInput();
    }
}

void X11Platform::BlockUntilInput() {
    XFlush(display_);
    if (XPending(display_) > 0) return;
    // Nothing but the connection, the next timer and, at the start, the end
    // of fontconfig's loading can wake us: an idle ruler costs no CPU at all.
    pollfd wake[] = {{ConnectionNumber(display_), POLLIN, 0}, {fonts_->LoadedFd(), POLLIN, 0}};
    const auto timeout = timers_.Timeout(TimerQueue::Clock::now());
    const timespec until = TimerQueue::ToTimespec(timeout.value_or(TimerQueue::Clock::duration{}));
    ppoll(wake, fonts_->Loading() ? 2 : 1, timeout ? &until : nullptr, nullptr);
}

bool X11Platform::DispatchPendingEvents() {
    bool handled = false;
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        handled |= Dispatch(event);
    }
    return handled;
}

bool X11Platform::FireDueTimers() {
    bool fired = false;
    for (TimerId timer : timers_.TakeDue(TimerQueue::Clock::now())) {
        // An earlier handler in this batch may have stopped it.
        if (!timers_.Running(timer)) continue;
        events_->Timer(timer);
        fired = true;
    }
    tickedSinceMap_ |= fired && startToFinish_;
    return fired;
}

TimerId X11Platform::StartTimer(unsigned intervalMs) {
    return timers_.Start(intervalMs, TimerQueue::Clock::now());
}

void X11Platform::StopTimer(TimerId timer) {
    timers_.Stop(timer);
}

// What every window of ours has in common comes first: the times the
// focus requests carry, and whether the focus may have moved.
bool X11Platform::Dispatch(XEvent& event) {
    NoteTimes(event);
    if (event.type == FocusIn || event.type == FocusOut) focusMayHaveChanged_ = true;
    if ((event.type == KeyPress || event.type == KeyRelease) && !numLockRead_) ReadNumLockMask();
    if (ownMove_ && DispatchOwnMove(event)) return true;
    if (event.type == MappingNotify) {
        XRefreshKeyboardMapping(&event.xmapping);
        ReadNumLockMask();
        return false;
    }
    if (DispatchCompositorChange(event)) return false;
    if (event.xany.window == root_) return DispatchRoot(event);
    if (tooltip_ != 0 && event.xany.window == tooltip_) {
        if (event.type == Expose && event.xexpose.count == 0) PaintTooltip();
        return false;
    }
    if (X11Dialog* dialog = FindDialog(event.xany.window)) return DispatchToDialog(*dialog, event);
    if (X11Window* w = FindX(event.xany.window)) return DispatchToWindow(*w, event);
    return false;
}

bool X11Platform::DispatchRoot(const XEvent& event) {
    if (event.type != PropertyNotify) return false;
    if (event.xproperty.atom == atoms_._NET_SUPPORTING_WM_CHECK ||
        event.xproperty.atom == atoms_._NET_SUPPORTED) {
        ReadWindowManager();
        AskMapAgain();
    } else if (event.xproperty.atom == atoms_._NET_ACTIVE_WINDOW)
        focusMayHaveChanged_ = true;
    return false;
}

// A window manager that was still starting when the window was asked for
// can lose that request (kwin, seen when it announced itself between the
// request and the map): once it has announced itself, a window still
// waiting for its map is asked for again. A manager that had the first
// request maps the window once either way.
void X11Platform::AskMapAgain() {
    if (!wmRunning_) return;
    bool asked = false;
    for (const auto& [id, w] : windows_)
        if (w->awaitingMap) {
            XMapRaised(display_, w->xid);
            asked = true;
        }
    if (asked) XFlush(display_);
}

bool X11Platform::DispatchToWindow(X11Window& w, XEvent& event) {
    switch (event.type) {
    case Expose:
        CopyExposed(w, event.xexpose);
        return false;
    case MapNotify:
        w.viewable = true;
        w.awaitingMap = false;
        // The picture first: reading the window's place waits on the server.
        CopyToScreen(w, {0, 0, w.size.cx, w.size.cy});
        KeepPicturesOnExpose(w);
        Apply(w, w.placement.Mapped(ServerPlace(w.xid)));
        if (w.activateOnMap) RequestActivation(w.xid);
        w.activateOnMap = false;
        startToFinish_ = true;
        tickedSinceMap_ = false;
        return false;
    case UnmapNotify:
        // Minimised (or hidden): it keeps its place for when it comes back.
        w.viewable = false;
        return false;
    case ConfigureNotify:
        return DispatchConfigure(w, event.xconfigure);
    case PropertyNotify:
        if (event.xproperty.atom == atoms_.WM_STATE)
            w.placement.Managed(event.xproperty.state == PropertyNewValue);
        return false;
    case ReparentNotify:
        return DispatchReparent(w, event.xreparent);
    case ClientMessage:
        if (!IsCloseRequest(event.xclient)) return false;
        events_->CloseRequest(w.id);
        return true;
    case KeyPress:
        // The box has the keyboard while it is up, as a modal box has
        // elsewhere: a key that reaches the ruler while it takes no input
        // (a window manager gave it the focus for a click on it, i3 does,
        // and the ruler has not handed it on to the box yet) is the box's.
        if (!w.inputEnabled && runningDialog_ != nullptr)
            return DispatchToDialog(*runningDialog_, event);
        EndSystemMove(w);
        return DispatchKey(w, event.xkey);
    case KeyRelease:
        return DispatchKeyRelease(w, event.xkey);
    case ButtonPress:
        EndSystemMove(w);
        return DispatchButton(w, event.xbutton);
    case ButtonRelease:
        return DispatchButton(w, event.xbutton);
    case MotionNotify:
        while (XCheckTypedWindowEvent(display_, w.xid, MotionNotify, &event)) {
        }
        events_->MouseMove(w.id, ShiftStateFromMask(event.xmotion.state),
                           {event.xmotion.x, event.xmotion.y});
        return true;
    case EnterNotify:
        events_->MouseMove(w.id, ShiftStateFromMask(event.xcrossing.state),
                           {event.xcrossing.x, event.xcrossing.y});
        return true;
    case LeaveNotify:
        // Our own ungrab puts the pointer back where it was, not outside.
        if (event.xcrossing.mode == NotifyUngrab) return false;
        events_->MouseLeave(w.id);
        return true;
    default:
        return false;
    }
}

Word X11Platform::KeyOf(XKeyEvent& event) const {
    // Level 0 of the key: Shift+Tab is still Tab, Shift+a still 'A'; the
    // keypad's digits with NumLock on.
    return VirtualKeyFromKeysym(KeysymOfPress(XLookupKeysym(&event, 0), XLookupKeysym(&event, 1),
                                              (event.state & numLockMask_) != 0,
                                              (event.state & ShiftMask) != 0));
}

bool X11Platform::DispatchKeyRelease(X11Window& w, XKeyEvent& event) {
    if (!w.inputEnabled) return false;
    events_->KeyUp(w.id, KeyOf(event), ShiftStateFromMask(event.state));
    return true;
}

bool X11Platform::DispatchKey(X11Window& w, XKeyEvent& event) {
    if (!w.inputEnabled) return false;
    const Word key = KeyOf(event);
    TShiftState shift = ShiftStateFromMask(event.state);
    // The mask is the state before this event; a modifier key's own press
    // already counts as held, as on Windows.
    if (key == VK_SHIFT) shift |= ssShift;
    if (key == VK_CONTROL) shift |= ssCtrl;
    if (key == VK_MENU) shift |= ssAlt;
    events_->KeyDown(w.id, key, shift);
    return true;
}

bool X11Platform::DispatchButton(X11Window& w, const XButtonEvent& event) {
    const auto button = MouseButtonFromX(event.button);
    if (!button) return false;
    if (!w.inputEnabled) return false;
    if (MadeBeforeEnabled(event.time, w.inputEnabledAt)) return false;
    const TPoint pos{event.x, event.y};
    if (event.type == ButtonPress) {
        TShiftState shift = ShiftStateFromMask(event.state) | ButtonFlag(*button);
        if (clicks_.IsDouble(*button, event.time, {event.x_root, event.y_root})) shift |= ssDouble;
        events_->MouseDown(w.id, *button, shift, pos);
    } else {
        const TShiftState shift =
            static_cast<TShiftState>(ShiftStateFromMask(event.state) & ~ButtonFlag(*button));
        events_->MouseUp(w.id, *button, shift, pos);
    }
    return true;
}

bool X11Platform::IsCloseRequest(const XClientMessageEvent& event) {
    if (event.message_type != atoms_.WM_PROTOCOLS) return false;
    const auto protocol = static_cast<Atom>(event.data.l[0]);
    if (protocol == atoms_._NET_WM_PING) {
        // Still alive: the ping goes back to the root.
        XEvent reply{};
        reply.xclient = event;
        reply.xclient.window = root_;
        XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &reply);
    }
    return protocol == atoms_.WM_DELETE_WINDOW;
}

void X11Platform::NoteTimes(const XEvent& event) {
    switch (event.type) {
    case KeyPress:
        lastUserTime_ = event.xkey.time;
        [[fallthrough]];
    case KeyRelease:
        lastServerTime_ = event.xkey.time;
        break;
    case ButtonPress:
        lastUserTime_ = event.xbutton.time;
        [[fallthrough]];
    case ButtonRelease:
        lastServerTime_ = event.xbutton.time;
        break;
    case MotionNotify:
        lastServerTime_ = event.xmotion.time;
        break;
    case EnterNotify:
    case LeaveNotify:
        lastServerTime_ = event.xcrossing.time;
        break;
    case PropertyNotify:
        lastServerTime_ = event.xproperty.time;
        break;
    default:
        break;
    }
}

Time X11Platform::RequestTime() const {
    return lastUserTime_ != CurrentTime ? lastUserTime_ : lastServerTime_;
}

void X11Platform::ReadNumLockMask() {
    numLockRead_ = true;
    numLockMask_ = 0;
    const KeyCode numLock = XKeysymToKeycode(display_, XK_Num_Lock);
    XModifierKeymap* map = XGetModifierMapping(display_);
    if (map == nullptr) return;
    for (int modifier = 0; modifier < 8; ++modifier)
        for (int i = 0; i < map->max_keypermod; ++i)
            if (numLock != 0 && map->modifiermap[modifier * map->max_keypermod + i] == numLock)
                numLockMask_ = 1u << modifier;
    XFreeModifiermap(map);
}

bool X11Platform::IsOurs(Window xid) {
    return FindX(xid) != nullptr || FindDialog(xid) != nullptr;
}

void X11Platform::CheckActiveChange(bool& reported) {
    if (!focusMayHaveChanged_) return;
    focusMayHaveChanged_ = false;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    // A window that takes no input while a box is up hands the focus on to
    // the box, as clicking a disabled owner does elsewhere.
    X11Window* focused = FindX(focus);
    if (focused != nullptr && !focused->inputEnabled && runningDialog_ != nullptr)
        ActivateDialogWindow(*runningDialog_);
    const bool active = IsOurs(focus);
    if (active == applicationActive_) return;
    applicationActive_ = active;
    events_->ActiveChanged(active);
    reported = true;
}

} // namespace tk::x11
