/*
 * Pins the two steps of choosing a backend: ForcedBackend turns a string into an optional choice,
 * and SessionBackend weighs that choice against two facts about the session.
 */
#include "toolkit/wayland/wl_choice.h"

#include <gtest/gtest.h>

namespace tk {
namespace {

// Null, empty and near-miss strings alike give no choice; "Wayland " differs by its capital and
// its trailing space.
TEST(BackendChoice, ForcedByTheEnvironmentOnlyByExactName) {
    EXPECT_EQ(ForcedBackend(nullptr), std::nullopt);
    EXPECT_EQ(ForcedBackend("x11"), Backend::X11);
    EXPECT_EQ(ForcedBackend("wayland"), Backend::Wayland);
    EXPECT_EQ(ForcedBackend("Wayland "), std::nullopt);
    EXPECT_EQ(ForcedBackend(""), std::nullopt);
}

TEST(BackendChoice, WaylandOnlyWhereTheCompositorOffersALayerShell) {
    struct Case {
        std::optional<Backend> forced;
        bool waylandDisplay;
        bool layerShell;
        Backend expected;
    };
    // A forced backend wins over the flags: in the last row Wayland stands though no layer shell
    // is offered.
    const Case cases[] = {
        {std::nullopt, true, true, Backend::Wayland},
        // GNOME: no layer shell, so Xwayland.
        {std::nullopt, true, false, Backend::X11},
        {std::nullopt, false, false, Backend::X11},
        {Backend::X11, true, true, Backend::X11},
        {Backend::Wayland, true, false, Backend::Wayland},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SessionBackend(c.forced, c.waylandDisplay, c.layerShell), c.expected);
}

} // namespace
} // namespace tk
