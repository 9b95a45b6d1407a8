// Shared placement and pixel rules.
#include "toolkit/Geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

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
    EXPECT_EQ(mask.Solid, (std::vector<std::uint8_t>{0, 1, 1, 1, 0, 1}));
}

TEST(KeyAlphaTest, TheKeyIsClearAndEveryOtherPixelCarriesTheAlpha) {
    // Two rows of the ruler's kind: the key between solid pixels, and a
    // key colour one step off, which is solid.
    const TBitmap picture{4,
                          2,
                          {0x102030, clFuchsia, 0xFF00FE, clFuchsia, //
                           clFuchsia, 0xFFFFFF, 0x000000, 0xFEFEFE}};
    const KeyMask mask = BuildKeyMask(picture, clFuchsia);
    struct Case {
        std::uint8_t alpha;
        std::vector<std::uint8_t> expected;
    };
    const Case cases[] = {
        {216, {216, 0, 216, 0, 0, 216, 216, 216}}, // the ruler's working opacity
        {0, {0, 0, 0, 0, 0, 0, 0, 0}},             // the fade's start
        {8, {8, 0, 8, 0, 0, 8, 8, 8}},             // its first step
        {255, {255, 0, 255, 0, 0, 255, 255, 255}}, // opaque pixels, the key still clear
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeyAlpha(mask, c.alpha), c.expected) << int(c.alpha);
}

TEST(KeyAlphaTest, ARulerSizedMaskKeepsItsShape) {
    KeyMask mask{534, 64, std::vector<std::uint8_t>(534 * 64, 1)};
    mask.Solid[63 * 534 + 533] = false; // the last pixel, bottom right
    mask.Solid[534] = false;            // the first of the second row
    const auto plane = KeyAlpha(mask, 200);
    ASSERT_EQ(plane.size(), 534u * 64u);
    EXPECT_EQ(plane[63 * 534 + 533], 0);
    EXPECT_EQ(plane[534], 0);
    EXPECT_EQ(plane[533], 200);
    EXPECT_EQ(plane[535], 200);
    EXPECT_EQ(std::count(plane.begin(), plane.end(), std::uint8_t{0}), 2);
}

} // namespace
