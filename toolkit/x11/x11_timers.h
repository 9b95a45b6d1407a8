// Periodic timers kept in the event loop, on an injected clock so tests do
// not wait.
#pragma once

#include "../Platform.h"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <map>
#include <optional>
#include <vector>

namespace tk::x11 {

class TimerQueue {
  public:
    using Clock = std::chrono::steady_clock;

    TimerId Start(unsigned intervalMs, Clock::time_point now);
    void Stop(TimerId timer);
    bool Empty() const { return timers_.empty(); }
    bool Running(TimerId timer) const {
        return timers_.count(static_cast<std::uint32_t>(timer)) != 0;
    }
    // When the earliest timer is due; nothing when no timer runs.
    std::optional<Clock::time_point> NextDue() const;
    // Every timer due at now, earliest first, each rescheduled one interval
    // on. A timer that fell behind fires once, not once per missed period.
    std::vector<TimerId> TakeDue(Clock::time_point now);
    // How long the loop may sleep: for ever (none), or until the next timer
    // is due (zero when one is), exactly: a wait rounded to whole
    // milliseconds made each step of the fade up to a millisecond late.
    std::optional<Clock::duration> Timeout(Clock::time_point now) const;
    // A wait as ppoll() takes it.
    static timespec ToTimespec(Clock::duration wait);

  private:
    struct Entry {
        std::chrono::milliseconds interval;
        Clock::time_point due;
    };
    std::map<std::uint32_t, Entry> timers_;
    std::uint32_t nextId_ = 1;
};

} // namespace tk::x11
