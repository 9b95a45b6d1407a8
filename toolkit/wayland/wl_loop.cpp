#include "wl_dialog.h"

#include <poll.h>

#include <cerrno>

namespace tk::wl {

void WaylandPlatform::WaitEvents() {
    RunOnce(true);
}

bool WaylandPlatform::RunOnce(bool block) {
    // Counted from here: what BlockUntilInput reads is reported as it is
    // read, and this turn must end after it.
    const unsigned before = events_.Count();
    for (;;) {
        bool happened = false;
        PaintDirtyWindows(happened);
        ReportTakenPlaces(happened);
        if (wl_display_dispatch_pending(display_) < 0) ConnectionLost();
        happened |= FireDueTimers();
        happened |= FireKeyRepeat();
        happened |= events_.Count() != before;
        // A box's button or key gives it its result without a report.
        happened |= runningDialog_ != nullptr && runningDialog_->result.has_value();
        if (happened || !block) return happened;
        BlockUntilInput();
    }
}

void WaylandPlatform::BlockUntilInput() {
    while (wl_display_prepare_read(display_) != 0)
        if (wl_display_dispatch_pending(display_) < 0) ConnectionLost();
    Flush();
    // Nothing but the connection, the next timer and a held key's repeat
    // can wake us: an idle ruler costs no CPU at all.
    pollfd connection{wl_display_get_fd(display_), POLLIN, 0};
    const auto timeout = Timeout();
    const timespec until =
        x11::TimerQueue::ToTimespec(timeout.value_or(x11::TimerQueue::Clock::duration{}));
    const int ready = ppoll(&connection, 1, timeout ? &until : nullptr, nullptr);
    if (ready > 0 && (connection.revents & (POLLIN | POLLERR | POLLHUP)) != 0) {
        if (wl_display_read_events(display_) < 0) ConnectionLost();
    } else {
        wl_display_cancel_read(display_);
    }
    if (wl_display_dispatch_pending(display_) < 0) ConnectionLost();
}

std::optional<std::chrono::steady_clock::duration> WaylandPlatform::Timeout() const {
    const auto now = x11::TimerQueue::Clock::now();
    auto timeout = timers_.Timeout(now);
    if (repeatKey_) {
        const auto repeat = std::max(repeatDue_ - now, x11::TimerQueue::Clock::duration::zero());
        timeout = timeout ? std::min(*timeout, repeat) : repeat;
    }
    return timeout;
}

bool WaylandPlatform::FireDueTimers() {
    bool fired = false;
    for (TimerId timer : timers_.TakeDue(x11::TimerQueue::Clock::now())) {
        // An earlier handler in this batch may have stopped it.
        if (!timers_.Running(timer)) continue;
        events_->Timer(timer);
        fired = true;
    }
    return fired;
}

TimerId WaylandPlatform::StartTimer(unsigned intervalMs) {
    return timers_.Start(intervalMs, x11::TimerQueue::Clock::now());
}

void WaylandPlatform::StopTimer(TimerId timer) {
    timers_.Stop(timer);
}

} // namespace tk::wl
