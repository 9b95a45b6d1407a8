/*
 * Checks how TimerQueue schedules periodic timers without any real waiting: the tests pass in time
 * points built from t0 and look at what comes back. Start takes an interval in milliseconds and
 * the moment it counts from, TakeDue hands out the ids that have come due, and Timeout says how
 * long a loop may sleep.
 */
#include "toolkit/x11/x11_timers.h"

#include <gtest/gtest.h>

namespace tk::x11 {
namespace {

using namespace std::chrono_literals;
using Clock = TimerQueue::Clock;

class TimerQueueTest : public ::testing::Test {
  protected:
    // An hour past the epoch, so no time used here equals a default-made time point.
    Clock::time_point t0 = Clock::time_point{} + 1h;
    TimerQueue queue;
};

TEST_F(TimerQueueTest, AnEmptyQueueLetsTheLoopSleepForEver) {
    EXPECT_TRUE(queue.Empty());
    EXPECT_FALSE(queue.NextDue().has_value());
    EXPECT_FALSE(queue.Timeout(t0).has_value());
    EXPECT_TRUE(queue.TakeDue(t0 + 24h).empty());
}

TEST_F(TimerQueueTest, PeriodicTimerFiresOncePerIntervalAndKeepsItsRhythm) {
    const TimerId fade = queue.Start(10, t0);
    EXPECT_EQ(queue.Timeout(t0), Clock::duration(10ms));
    EXPECT_TRUE(queue.TakeDue(t0 + 9ms).empty());
    EXPECT_EQ(queue.TakeDue(t0 + 10ms), std::vector<TimerId>{fade});
    // Handled 3 ms late: the next tick is still due at 20 ms, not 23 ms.
    EXPECT_TRUE(queue.TakeDue(t0 + 13ms).empty());
    EXPECT_EQ(queue.Timeout(t0 + 13ms), Clock::duration(7ms));
    EXPECT_EQ(queue.TakeDue(t0 + 20ms), std::vector<TimerId>{fade});
}

TEST_F(TimerQueueTest, TimerThatFellFarBehindFiresOnceNotOncePerMissedPeriod) {
    const TimerId fade = queue.Start(10, t0);
    EXPECT_EQ(queue.TakeDue(t0 + 95ms), std::vector<TimerId>{fade});
    EXPECT_TRUE(queue.TakeDue(t0 + 96ms).empty());
    // Passes for a next tick anywhere after 96 ms and up to 105 ms, so the exact catch-up rhythm
    // is left open.
    EXPECT_EQ(queue.TakeDue(t0 + 105ms), std::vector<TimerId>{fade});
}

TEST_F(TimerQueueTest, DueTimersComeEarliestFirstAndStoppedOnesNever) {
    const TimerId slow = queue.Start(500, t0);
    // Due at 490 ms, before slow at 500 ms, though started later: order follows due time, not
    // start order.
    const TimerId fast = queue.Start(10, t0 + 480ms);
    const TimerId stopped = queue.Start(100, t0);
    queue.Stop(stopped);
    EXPECT_FALSE(queue.Running(stopped));
    EXPECT_TRUE(queue.Running(slow));
    EXPECT_EQ(queue.TakeDue(t0 + 500ms), (std::vector<TimerId>{fast, slow}));
    EXPECT_NE(slow, fast);
}

// The wait ends when the timer is due, not at the next whole millisecond:
// rounded up, each step of the fade came up to a millisecond late.
TEST_F(TimerQueueTest, TheWaitEndsExactlyWhenTheTimerIsDue) {
    queue.Start(10, t0);
    EXPECT_EQ(queue.Timeout(t0 + 9ms + 500us), Clock::duration(500us));
    EXPECT_EQ(queue.Timeout(t0 + 10ms), Clock::duration::zero());
    EXPECT_EQ(queue.Timeout(t0 + 50ms), Clock::duration::zero());
}

// A period of zero would be due at every moment, and the loop would never sleep.
TEST_F(TimerQueueTest, ZeroIntervalIsTreatedAsOneMillisecond) {
    queue.Start(0, t0);
    EXPECT_EQ(queue.Timeout(t0), Clock::duration(1ms));
}

} // namespace
} // namespace tk::x11
