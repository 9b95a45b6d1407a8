// The bar's and the tab's colours: the vertical gradient, darkened along the
// outline by the edge shade, and plain wherever nothing else is drawn.
#include "committed_files.h"

#include <gtest/gtest.h>

#include <cmath>

namespace artwork_test {
namespace {

using artwork::Rgb;

const Rgb& RulerPixel(int x, int y) {
    return CommittedRuler().At(x, y);
}

bool IsMarkColumn(int x) {
    return x >= 16 && x <= 516 && (x - 16) % 5 == 0;
}

// The logo's glow may reach the bar's shaded top row; it is checked on its own.
bool InLogoArea(int x, int y) {
    return x >= 7 && x <= 136 && y >= 3 && y <= 34;
}

struct ReferencePixel {
    int x;
    int y;
    std::uint32_t colour;
};

const ReferencePixel kReferencePixels[] = {
    {0, 0, 0x012844},    {533, 0, 0x012744},  {266, 0, 0x01355B},  {266, 3, 0x064F82},
    {0, 24, 0x296687},   {1, 24, 0x30779D},   {2, 24, 0x3685AF},   {3, 24, 0x398DBA},
    {533, 24, 0x296687}, {300, 47, 0x4D91AD}, {533, 47, 0x396C80}, {0, 48, 0x46859E},
    {15, 48, 0x59AACA},  {1, 49, 0x529BB8},   {12, 55, 0x6AC9EF},  {13, 55, 0x64BDE1},
    {14, 55, 0x59AACA},  {15, 55, 0x4D91AD},  {8, 55, 0x6DCFF6},   {11, 63, 0x4D91AD},
    {15, 63, 0x396C80},  {2, 54, 0x5098B4},
};

TEST(RulerColours, ReferencePixelsWithinOne) {
    for (const ReferencePixel& ref : kReferencePixels)
        EXPECT_LE(ChannelDistance(RulerPixel(ref.x, ref.y), HexColour(ref.colour)), 1)
            << "pixel (" << ref.x << ", " << ref.y << ") is " << ToHex(RulerPixel(ref.x, ref.y));
}

struct AsDrawnRow {
    int y;
    std::uint32_t colour;
};

// Across the middle of the bar only the top and bottom rows are shaded. Row 45
// as tabled is two units lighter in blue than its base colour 6CCEF4 shaded
// by 0.91 gives, hence the wider tolerance here than for the reference pixels.
const AsDrawnRow kAsDrawnRows[] = {
    {0, 0x01355B},  {1, 0x023F6B},  {2, 0x044879},  {3, 0x064F82},
    {44, 0x67C6EC}, {45, 0x63BCE0}, {46, 0x59AACA}, {47, 0x4D91AD},
};

TEST(RulerColours, ShadedRowsAcrossTheMiddleOfTheBar) {
    for (const AsDrawnRow& row : kAsDrawnRows)
        for (int x = 20; x <= 529; ++x) {
            if ((row.y >= 43 && IsMarkColumn(x)) || InLogoArea(x, row.y)) continue;
            ASSERT_LE(ChannelDistance(RulerPixel(x, row.y), HexColour(row.colour)), 2)
                << "pixel (" << x << ", " << row.y << ") is " << ToHex(RulerPixel(x, row.y));
        }
}

// Along a straight edge the shade factor steps 0.70, 0.82, 0.91, 0.97 inward.
const double kShadeByDistanceFromEdge[4] = {0.70, 0.82, 0.91, 0.97};

struct StraightEdge {
    const char* name;
    int left, right, top, bottom;
    int (*distanceFromEdge)(int x, int y);
};

const StraightEdge kStraightEdges[] = {
    {"bar's top", 4, 529, 0, 3, [](int, int y) { return y; }},
    {"bar's bottom over the band", 20, 529, 44, 47, [](int, int y) { return 47 - y; }},
    {"bar's left end", 0, 3, 4, 44, [](int x, int) { return x; }},
    {"bar's right end", 530, 533, 4, 43, [](int x, int) { return 533 - x; }},
    {"tab's right edge", 12, 15, 52, 59, [](int x, int) { return 15 - x; }},
    {"tab's bottom", 11, 11, 60, 63, [](int, int y) { return 63 - y; }},
};

Rgb Shaded(Rgb base, double factor) {
    auto channel = [factor](std::uint8_t c) { return std::uint8_t(std::lround(c * factor)); };
    return {channel(base.r), channel(base.g), channel(base.b)};
}

TEST(RulerColours, ShadeStepsAlongStraightEdges) {
    for (const StraightEdge& edge : kStraightEdges)
        for (int y = edge.top; y <= edge.bottom; ++y)
            for (int x = edge.left; x <= edge.right; ++x) {
                if ((y >= 43 && IsMarkColumn(x)) || InLogoArea(x, y)) continue;
                const Rgb expected = Shaded(GradientColour(y),
                                            kShadeByDistanceFromEdge[edge.distanceFromEdge(x, y)]);
                ASSERT_LE(ChannelDistance(RulerPixel(x, y), expected), 1)
                    << edge.name << ": pixel (" << x << ", " << y << ") is "
                    << ToHex(RulerPixel(x, y)) << ", expected about " << ToHex(expected);
            }
}

struct PlainArea {
    const char* name;
    int left, right, top, bottom;
};

// Where only the gradient shows: the tab continues the bar without a seam,
// the labels are drawn over plain ground, and right of the logo the bar is
// empty above the numerals.
const PlainArea kPlainAreas[] = {
    {"bar over the tab", 5, 11, 40, 47},
    {"middle of the tab", 8, 11, 48, 55},
    {"behind the readout", 225, 299, 7, 29},
    {"behind <<", 158, 189, 7, 29},
    {"behind <", 206, 221, 7, 29},
    {"behind >", 306, 321, 7, 29},
    {"behind >>", 338, 369, 7, 29},
    {"behind Exit", 506, 527, 4, 15},
    {"right of the logo above the numerals", 137, 529, 4, 34},
    {"between the marks above the bottom shade", 20, 529, 43, 43},
};

TEST(RulerColours, PlainGradientWhereNothingIsDrawn) {
    for (const PlainArea& area : kPlainAreas)
        for (int y = area.top; y <= area.bottom; ++y)
            for (int x = area.left; x <= area.right; ++x) {
                if (y >= 43 && IsMarkColumn(x)) continue;
                ASSERT_LE(ChannelDistance(RulerPixel(x, y), GradientColour(y)), 2)
                    << area.name << ": pixel (" << x << ", " << y << ") is "
                    << ToHex(RulerPixel(x, y)) << ", row colour " << ToHex(GradientColour(y));
            }
}

TEST(RulerColours, EveryRowIsOneColourAcrossThePlainBar) {
    for (int y = 4; y <= 34; ++y)
        for (int x = 137; x <= 529; ++x)
            ASSERT_EQ(RulerPixel(x, y), RulerPixel(529, y)) << "pixel (" << x << ", " << y << ")";
}

} // namespace
} // namespace artwork_test
