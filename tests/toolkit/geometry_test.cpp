// Shared placement and pixel rules.
#include "toolkit/Geometry.h"

#include <gtest/gtest.h>

using namespace tk;

namespace {

TEST(CenterBoxTest, CentresOnTheOwnerAndClampsOnlyNegativeEdges) {
    struct Case {
        TRect owner;
        TPoint expected;
    };
    const TSize box{301, 151};
    const TSize screen{1920, 1080};
    const Case cases[] = {
        {{693, 508, 534, 64}, {809, 465}},     // (64 - 151) / 2 truncates to -43
        {{693, 0, 534, 64}, {809, 0}},         // top clamped
        {{-400, 300, 534, 64}, {0, 257}},      // left clamped
        {{1800, 1050, 534, 64}, {1916, 1007}}, // past the right and bottom: left as is
        {{-200, -90, 534, 64}, {0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CenterBox(box, c.owner, screen), c.expected)
            << c.owner.left << "," << c.owner.top;
    EXPECT_EQ(CenterBox(box, std::nullopt, screen), (TPoint{809, 464}));
}

TEST(KeyMaskTest, OnlyTheExactKeyColourIsLeftOut) {
    const TBitmap picture{3, 2, {clFuchsia, 0xFF00FE, 0xFE00FF, 0x000000, clFuchsia, 0xFFFFFF}};
    const KeyMask mask = BuildKeyMask(picture, clFuchsia);
    EXPECT_EQ(mask.Solid, (std::vector<bool>{false, true, true, true, false, true}));
}

} // namespace
