// The randomized run as a test. ULMEK_EVENTS sets its length; ULMEK_SEED
// replays one run exactly, otherwise every run draws a fresh seed.
#include "random/random_run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace {

std::uint64_t SeedFromEnvironment() {
    if (const char* seed = std::getenv("ULMEK_SEED")) return std::stoull(seed);
    std::random_device entropy;
    return static_cast<std::uint64_t>(entropy()) << 32 | entropy();
}

long EventsFromEnvironment() {
    const char* events = std::getenv("ULMEK_EVENTS");
    return events != nullptr ? std::stol(events) : 100000;
}

TEST(RandomRunTest, EveryInvariantHoldsAfterEveryEvent) {
    const std::uint64_t seed = SeedFromEnvironment();
    const long events = EventsFromEnvironment();
    std::printf("seed %llu, %ld events\n", static_cast<unsigned long long>(seed), events);
    std::fflush(stdout);
    random_run::Totals totals;
    try {
        totals = random_run::RandomRun(seed, events).Run();
    } catch (const random_run::Broken& broken) {
        FAIL() << broken.message;
    }
    std::printf("%ld events in %ld program runs: %ld info boxes, %ld error boxes, %ld drags\n",
                totals.events, totals.programRuns, totals.infoBoxes, totals.errorBoxes,
                totals.drags);
    EXPECT_EQ(totals.events, events);
    // The rarer paths were taken, not just the keys.
    if (events >= 100000) {
        EXPECT_GT(totals.programRuns, 1);
        EXPECT_GT(totals.infoBoxes, 0);
        EXPECT_GT(totals.errorBoxes, 0);
        EXPECT_GT(totals.drags, 0);
    }
}

} // namespace
