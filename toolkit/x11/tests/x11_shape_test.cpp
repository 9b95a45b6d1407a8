#include "toolkit/x11/x11_shape.h"

#include <gtest/gtest.h>

#include <random>

namespace tk::x11 {
namespace {

KeyMask MaskFromRows(const std::vector<std::string>& rows) {
    KeyMask mask;
    mask.Height = static_cast<int>(rows.size());
    mask.Width = static_cast<int>(rows.front().size());
    for (const std::string& row : rows)
        for (char c : row)
            mask.Solid.push_back(c == '#');
    return mask;
}

std::vector<std::uint8_t> Rasterise(const std::vector<TRect>& rects, int width, int height) {
    std::vector<std::uint8_t> solid(static_cast<std::size_t>(width) * height, 0);
    for (const TRect& r : rects)
        for (int y = r.top; y < r.Bottom(); ++y)
            for (int x = r.left; x < r.Right(); ++x) {
                // Overlapping rectangles would make the shape request invalid.
                EXPECT_FALSE(solid[static_cast<std::size_t>(y) * width + x]) << x << "," << y;
                solid[static_cast<std::size_t>(y) * width + x] = 1;
            }
    return solid;
}

// YXBanded: sorted by top then left, and every rectangle of a band shares
// its top and height.
void ExpectYxBanded(const std::vector<TRect>& rects) {
    for (std::size_t i = 1; i < rects.size(); ++i) {
        const TRect& a = rects[i - 1];
        const TRect& b = rects[i];
        if (a.top == b.top) {
            EXPECT_EQ(a.height, b.height);
            EXPECT_LT(a.Right(), b.left + 1);
        } else {
            EXPECT_GE(b.top, a.Bottom());
        }
    }
}

TEST(SolidRectangles, RulerLikeMaskGivesBarTabAndTickBands) {
    // A bar across the top, a tab at the left with a cut corner, and a tick
    // standing free in the band.
    const KeyMask mask = MaskFromRows({
        "##########",
        "##########",
        "###...##..",
        ".##...##..",
        ".##...#...",
    });
    const std::vector<TRect> expected = {
        {0, 0, 10, 2}, {0, 2, 3, 1}, {6, 2, 2, 1}, {1, 3, 2, 1},
        {6, 3, 2, 1},  {1, 4, 2, 1}, {6, 4, 1, 1},
    };
    EXPECT_EQ(SolidRectangles(mask), expected);
}

TEST(SolidRectangles, FullyKeyedMaskHasNoRectanglesAndFullMaskOne) {
    EXPECT_TRUE(SolidRectangles(MaskFromRows({"...", "..."})).empty());
    EXPECT_EQ(SolidRectangles(MaskFromRows({"###", "###"})), (std::vector<TRect>{{0, 0, 3, 2}}));
}

TEST(SolidRectangles, RandomMasksAreCoveredExactlyInBandedOrder) {
    std::mt19937 random(20261215);
    for (int round = 0; round < 50; ++round) {
        KeyMask mask;
        mask.Width = 1 + static_cast<int>(random() % 40);
        mask.Height = 1 + static_cast<int>(random() % 20);
        // Rows repeat often, as in artwork, so merging is exercised too.
        std::vector<std::uint8_t> row;
        for (int y = 0; y < mask.Height; ++y) {
            if (y == 0 || random() % 3 == 0) {
                row.clear();
                for (int x = 0; x < mask.Width; ++x)
                    row.push_back(random() % 2 == 0);
            }
            mask.Solid.insert(mask.Solid.end(), row.begin(), row.end());
        }
        const std::vector<TRect> rects = SolidRectangles(mask);
        EXPECT_EQ(Rasterise(rects, mask.Width, mask.Height), mask.Solid) << "round " << round;
        ExpectYxBanded(rects);
    }
}

} // namespace
} // namespace tk::x11
