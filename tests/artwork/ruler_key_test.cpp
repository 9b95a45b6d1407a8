// The see-through region of the ruler image: the band under the bar and the
// tab's rounded corner, in the colour key and nothing else.
#include "committed_files.h"

#include <gtest/gtest.h>

namespace artwork_test {
namespace {

using artwork::kColourKey;

bool IsKeyPixel(int x, int y) {
    return CommittedRuler().At(x, y) == kColourKey;
}

struct CornerCutRows {
    int firstRow;
    int lastRow;
    int firstSolidColumn; // of the tab; every column left of it is key
};

// The tab's rounded lower-left corner, as the designers staircased it.
const CornerCutRows kCornerCut[] = {
    {48, 48, 0}, {49, 53, 1}, {54, 56, 2}, {57, 58, 3},
    {59, 60, 4}, {61, 61, 5}, {62, 62, 6}, {63, 63, 7},
};

int FirstSolidColumnOfTab(int row) {
    for (const CornerCutRows& rows : kCornerCut)
        if (row >= rows.firstRow && row <= rows.lastRow) return rows.firstSolidColumn;
    return 0;
}

bool InSeeThroughRegion(int x, int y) {
    if (y < 48) return false;
    return x >= 16 || x < FirstSolidColumnOfTab(y);
}

TEST(RulerKeyRegion, ImageIs534By64) {
    EXPECT_EQ(CommittedRuler().width, 534);
    EXPECT_EQ(CommittedRuler().height, 64);
}

TEST(RulerKeyRegion, KeyIsExactlyTheBandAndTheCornerCut) {
    int keyPixels = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 534; ++x) {
            EXPECT_EQ(IsKeyPixel(x, y), InSeeThroughRegion(x, y))
                << "pixel (" << x << ", " << y << ")";
            keyPixels += IsKeyPixel(x, y);
        }
    EXPECT_EQ(keyPixels, 8331);
}

TEST(RulerKeyRegion, CornerCutStaircaseRowByRow) {
    for (const CornerCutRows& rows : kCornerCut)
        for (int y = rows.firstRow; y <= rows.lastRow; ++y) {
            SCOPED_TRACE("row " + std::to_string(y));
            for (int x = 0; x < rows.firstSolidColumn; ++x)
                EXPECT_TRUE(IsKeyPixel(x, y)) << x;
            for (int x = rows.firstSolidColumn; x <= 15; ++x)
                EXPECT_FALSE(IsKeyPixel(x, y)) << x;
            EXPECT_TRUE(IsKeyPixel(16, y));
        }
}

TEST(RulerKeyRegion, BarRowsHoldNoKeyPixel) {
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 534; ++x)
            ASSERT_FALSE(IsKeyPixel(x, y)) << x << ", " << y;
}

// The key is never blended into the body: a fuchsia tint would lift red
// above green. The logo's glow, pale yellow, is left out.
TEST(RulerKeyRegion, NoFuchsiaTintOnTheBody) {
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 534; ++x) {
            const bool logoArea = x >= 7 && x <= 136 && y >= 3 && y <= 34;
            if (IsKeyPixel(x, y) || logoArea) continue;
            const artwork::Rgb p = CommittedRuler().At(x, y);
            EXPECT_TRUE(p.r <= p.g && p.g <= p.b)
                << "pixel (" << x << ", " << y << ") is " << ToHex(p);
        }
}

struct EdgeProbe {
    const char* what;
    int x;
    int y;
    bool key;
};

const EdgeProbe kEdgeProbes[] = {
    {"tab's measuring edge at the band's top", 15, 48, false},
    {"band's first column at its top", 16, 48, true},
    {"band's first column at the bottom", 16, 63, true},
    {"column 0 on the bar's last row", 0, 47, false},
    {"column 0 on row 48", 0, 48, false},
    {"column 0 where the corner cut starts", 0, 49, true},
    {"row 63 left of the tab", 6, 63, true},
    {"row 63 first solid pixel", 7, 63, false},
    {"tab's square lower-right corner", 15, 63, false},
    {"band's last column", 533, 63, true},
    {"bar's lower-right corner", 533, 47, false},
};

TEST(RulerKeyRegion, EdgeProbes) {
    for (const EdgeProbe& probe : kEdgeProbes)
        EXPECT_EQ(IsKeyPixel(probe.x, probe.y), probe.key) << probe.what;
}

} // namespace
} // namespace artwork_test
