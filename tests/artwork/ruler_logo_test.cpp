// The logo: where its ink and its glow may show, and the letter metrics the
// lettering is designed to.
#include "committed_files.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace artwork_test {
namespace {

using artwork::CoverageMap;
using artwork::Rgb;

// A bounding box with all four edges inclusive. It starts inside out, so the first added point
// sets every edge, and a box that received no point contains nothing.
struct Box {
    int left = 1 << 20;
    int right = -1;
    int top = 1 << 20;
    int bottom = -1;

    // Each edge only moves outward. Adding (5, 9) to a new box makes it 5 to 5 by 9 to 9; adding
    // (3, 12) then widens it to 3 to 5 by 9 to 12.
    void Add(int x, int y) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    bool Contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

// The values follow the field order left, right, top, bottom, not the x, y, width, height of a
// usual rectangle.
constexpr Box kInkExtent{11, 133, 7, 31};
// The glow reaches past the ink by four pixels on the left and top and by three on the right and
// bottom.
constexpr Box kGlowExtent{7, 136, 3, 34};
// Inclusive edges from a position and a size: 8 + 129 - 1 = 136 and 6 + 28 - 1 = 33.
constexpr Box kLogoClickArea{8, 136, 6, 33}; // labelInfo: 8, 6, 129 by 28

// One lower channel is enough to count as ink. A glow pixel escapes this only while it lowers none
// of the three, so a glow colour darker than the ground in one channel would be held to the
// narrower ink extent.
bool Darker(Rgb pixel, Rgb ground) {
    return pixel.r < ground.r || pixel.g < ground.g || pixel.b < ground.b;
}

// The scale is drawn over the logo's layers; leave its rows out.
constexpr int kFirstScaleRow = 35;

// Whatever differs between the committed ruler and the bare body in these rows is taken as logo
// paint. All of it must lie within the glow's extent, and the darkening part also within the ink's
// extent and the click area.
TEST(RulerLogo, GlowAndInkOnlyInsideTheirExtents) {
    const artwork::RgbImage body = artwork::RulerBody();
    const artwork::RgbImage& ruler = CommittedRuler();
    int changed = 0;
    for (int y = 0; y < kFirstScaleRow; ++y)
        for (int x = 0; x < 534; ++x) {
            const Rgb pixel = ruler.At(x, y), ground = body.At(x, y);
            if (pixel == ground) continue;
            ++changed;
            EXPECT_TRUE(kGlowExtent.Contains(x, y)) << "logo paints (" << x << ", " << y << ")";
            if (Darker(pixel, ground)) {
                EXPECT_TRUE(kInkExtent.Contains(x, y)) << "ink at (" << x << ", " << y << ")";
                EXPECT_TRUE(kLogoClickArea.Contains(x, y)) << "ink at (" << x << ", " << y << ")";
            }
        }
    // Without this count a ruler with no logo would pass, as every pixel would equal the body and
    // be skipped.
    EXPECT_GT(changed, 0) << "no logo at all";
}

// Any coverage above zero counts here, so even the faintest anti-aliased fringe must stay inside
// the extent, and the strokes must also touch all four of its sides.
TEST(RulerLogo, StrokesFillTheirExtentExactly) {
    const CoverageMap ink = artwork::LogoInkCoverage();
    Box box;
    for (int y = 0; y < ink.height; ++y)
        for (int x = 0; x < ink.width; ++x)
            if (ink.At(x, y) > 0) box.Add(x, y);
    EXPECT_EQ(box.left, kInkExtent.left);
    EXPECT_EQ(box.right, kInkExtent.right);
    EXPECT_EQ(box.top, kInkExtent.top);
    EXPECT_EQ(box.bottom, kInkExtent.bottom);
}

// Where a letter covers a pixel fully, neither ground nor glow may show through, so the committed
// picture must hold the pure ink colour there. Partly covered pixels are not compared.
TEST(RulerLogo, EveryLetterHasASolidCoreOfInk) {
    const artwork::RgbImage& ruler = CommittedRuler();
    for (int letter = 0; letter < 10; ++letter) {
        const CoverageMap coverage = artwork::LogoLetterCoverage(letter);
        int solid = 0;
        for (int y = 0; y < coverage.height; ++y)
            for (int x = 0; x < coverage.width; ++x)
                if (coverage.At(x, y) >= 1.0) {
                    ++solid;
                    EXPECT_EQ(ToHex(ruler.At(x, y)), "004A80") << "(" << x << ", " << y << ")";
                }
        // A letter too thin to cover any pixel fully would otherwise skip the colour check and
        // pass.
        EXPECT_GT(solid, 0) << "letter " << letter;
    }
}

TEST(RulerLogo, GlowIsCappedAndPaleAtMost) {
    const CoverageMap glow = artwork::LogoGlowStrength();
    const double strongest = *std::max_element(glow.values.begin(), glow.values.end());
    EXPECT_LE(strongest, 0.75);
    EXPECT_GT(strongest, 0.5) << "close strokes should add up towards the cap";
}

// Coverage of at least one half counts as the row or column a stroke reaches.
Box SolidBox(const CoverageMap& coverage) {
    // If no pixel reaches one half, the box stays inside out, with right and bottom at -1, and the
    // comparisons made on it fail.
    Box box;
    for (int y = 0; y < coverage.height; ++y)
        for (int x = 0; x < coverage.width; ++x)
            if (coverage.At(x, y) >= 0.5) box.Add(x, y);
    return box;
}

// Columns count from 0, so -1 can't be mistaken for a real one.
constexpr int kFree = -1; // the lettering leaves this to the design

// The index picks the letter's coverage map. The name only labels failures and can't identify a
// letter, since l and e each occur twice.
struct LetterMetrics {
    const char* name;
    int index;
    int left, right; // columns, about
    int top;         // highest row reached, about
    int bottom;      // lowest row reached
};

// Columns and tops within one, bottoms exact: lower-case letters stand on
// row 26, the U's lead-in and the R's leg reach row 30.
const LetterMetrics kLetters[] = {
    {"U", 0, 11, kFree, 8, 30},     {"l", 1, kFree, kFree, 7, 26}, {"m", 2, kFree, kFree, 17, 26},
    {"e", 3, kFree, kFree, 17, 26}, {"k", 4, kFree, 75, 8, 26},    {"R", 5, 76, 90, 9, 30},
    {"u", 6, 89, 101, 17, 26},      {"l", 7, 103, 112, 7, 26},     {"e", 8, 112, 120, 17, 26},
    {"r", 9, 120, 133, 17, 26},
};

TEST(RulerLogo, LetterMetrics) {
    for (const LetterMetrics& letter : kLetters) {
        SCOPED_TRACE(std::string("letter ") + letter.name + " (" + std::to_string(letter.index) +
                     ")");
        const Box box = SolidBox(artwork::LogoLetterCoverage(letter.index));
        if (letter.left != kFree) {
            EXPECT_NEAR(box.left, letter.left, 1);
        }
        if (letter.right != kFree) {
            EXPECT_NEAR(box.right, letter.right, 1);
        }
        EXPECT_NEAR(box.top, letter.top, 1);
        EXPECT_EQ(box.bottom, letter.bottom);
    }
}

// "Ulmek" ends where its last stroke runs into the stem of the R.
TEST(RulerLogo, TheTwoWordsMeetBetweenColumns75And76) {
    // Letters 0 to 4 gather in one box and 5 to 9 in the other. The edges are exact here because
    // the tolerance of one in the letter table would let k end at 76 and R start at 75, an
    // overlap.
    Box ulmek, ruler;
    for (int letter = 0; letter < 10; ++letter) {
        const CoverageMap coverage = artwork::LogoLetterCoverage(letter);
        for (int y = 0; y < coverage.height; ++y)
            for (int x = 0; x < coverage.width; ++x)
                if (coverage.At(x, y) >= 0.5) (letter < 5 ? ulmek : ruler).Add(x, y);
    }
    EXPECT_EQ(ulmek.right, 75);
    EXPECT_EQ(ruler.left, 76);
}

TEST(RulerLogo, TallestAscenderIsTheL) {
    // Starts one below the last row, so any letter's top lowers it. The list omits 1 and 7, the
    // two l's.
    int highestOther = 64;
    for (int letter : {0, 2, 3, 4, 5, 6, 8, 9})
        highestOther = std::min(highestOther, SolidBox(artwork::LogoLetterCoverage(letter)).top);
    EXPECT_EQ(SolidBox(artwork::LogoLetterCoverage(1)).top, 7);
    EXPECT_EQ(SolidBox(artwork::LogoLetterCoverage(7)).top, 7);
    // The letter table alone would accept a U or k whose top is row 7, level with the l; this
    // comparison rules that out.
    EXPECT_GT(highestOther, 7);
}

// Makes an artificial stroke of full coverage over an inclusive rectangle, so the glow can be
// tested apart from the lettering. The rectangle must lie within the 534 by 64 map.
CoverageMap InkOver(int left, int right, int top, int bottom) {
    CoverageMap ink(534, 64);
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            ink.At(x, y) = 1.0;
    return ink;
}

TEST(LogoGlow, FallsOffBesideAStraightStroke) {
    // The stroke is two columns wide and runs through all the glow's rows, so at row 18 its ends
    // are far away. Distance 1 reads columns 62 and 59, distance 5 reads 66 and 55, where the glow
    // has died out.
    const CoverageMap glow = artwork::GlowAround(InkOver(60, 61, 3, 34));
    const double expected[] = {0.40, 0.20, 0.10, 0.02, 0.0};
    for (int distance = 1; distance <= 5; ++distance) {
        EXPECT_NEAR(glow.At(61 + distance, 18), expected[distance - 1], 0.02) << distance;
        EXPECT_NEAR(glow.At(60 - distance, 18), expected[distance - 1], 0.02) << distance;
    }
}

TEST(LogoGlow, HalosAddUpToTheCapWhereStrokesCrowd) {
    CoverageMap ink = InkOver(60, 61, 3, 34);
    for (int y = 3; y <= 34; ++y)
        ink.At(63, y) = ink.At(64, y) = 1.0;
    const CoverageMap glow = artwork::GlowAround(ink);
    // Column 62 is one pixel from a stroke on either side. Each alone gives about 0.40, so the sum
    // of about 0.80 is cut to 0.75.
    EXPECT_DOUBLE_EQ(glow.At(62, 18), 0.75) << "a one-pixel gap between two strokes";
    // The centre of a solid 21 by 11 block: the cap holds under the ink itself too.
    EXPECT_DOUBLE_EQ(artwork::GlowAround(InkOver(40, 60, 10, 20)).At(50, 15), 0.75);
}

TEST(LogoGlow, EndsAtTheEdgesOfItsArea) {
    // The block ends one pixel short of the area's right and bottom edges. Column 137 and row 35
    // are only two pixels from ink, where an open stroke would still glow at about 0.20, so zero
    // there shows a cut-off and not the normal fading.
    const CoverageMap glow = artwork::GlowAround(InkOver(130, 135, 28, 33));
    EXPECT_GT(glow.At(136, 34), 0.0);
    for (int x = 137; x <= 140; ++x)
        EXPECT_EQ(glow.At(x, 30), 0.0) << x;
    for (int y = 35; y <= 38; ++y)
        EXPECT_EQ(glow.At(132, y), 0.0) << y;
}

} // namespace
} // namespace artwork_test
