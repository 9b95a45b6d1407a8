/*
 * Keeps periodic timers by id and works only from the time the caller passes in. Start sets the
 * first due time, Timeout turns the earliest one into a sleep, and TakeDue hands back the ids that
 * are due while moving each on to its next time.
 */
#include "x11_timers.h"

#include <algorithm>

namespace tk::x11 {

TimerId TimerQueue::Start(unsigned intervalMs, Clock::time_point now) {
    // A zero interval would keep the loop from ever sleeping.
    const auto interval = std::chrono::milliseconds(std::max(intervalMs, 1u));
    const std::uint32_t id = nextId_++;
    timers_[id] = {interval, now + interval};
    return static_cast<TimerId>(id);
}

void TimerQueue::Stop(TimerId timer) {
    timers_.erase(static_cast<std::uint32_t>(timer));
}

std::optional<TimerQueue::Clock::time_point> TimerQueue::NextDue() const {
    std::optional<Clock::time_point> next;
    for (const auto& [id, entry] : timers_)
        if (!next || entry.due < *next) next = entry.due;
    return next;
}

std::vector<TimerId> TimerQueue::TakeDue(Clock::time_point now) {
    std::vector<std::pair<Clock::time_point, std::uint32_t>> due;
    for (auto& [id, entry] : timers_) {
        if (entry.due > now) continue;
        due.emplace_back(entry.due, id);
        entry.due += entry.interval;
        // A timer slightly late keeps its rhythm: interval 10, due 100, now 103 gives 110. At now
        // 135 that 110 is already past, so it restarts from now, at 145.
        if (entry.due <= now) entry.due = now + entry.interval;
    }
    // Pairs compare by time first, then by id, so timers due together fire in id order.
    std::sort(due.begin(), due.end());
    std::vector<TimerId> ids;
    ids.reserve(due.size());
    for (const auto& [when, id] : due)
        ids.push_back(static_cast<TimerId>(id));
    return ids;
}

timespec TimerQueue::ToTimespec(Clock::duration wait) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count();
    return {static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
}

std::optional<TimerQueue::Clock::duration> TimerQueue::Timeout(Clock::time_point now) const {
    const auto next = NextDue();
    if (!next) return std::nullopt;
    return std::max(*next - now, Clock::duration::zero());
}

} // namespace tk::x11
