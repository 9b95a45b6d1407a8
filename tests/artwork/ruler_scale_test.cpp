// The scale: 101 black marks and, over every long mark, the tens digit of its
// distance, anti-aliased in sixteenths over the colour beneath.
#include "committed_files.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace artwork_test {
namespace {

// Long marks stand every ten columns from 16 to 516, and short ones halfway between them from 21
// to 511, which is why there is one fewer.
constexpr int kLongMarks = 51;
constexpr int kShortMarks = 50;

// Mark i stands for a distance of 10 * i pixels, so column 16 is the zero point and i = 50 gives
// column 516.
int LongMarkColumn(int i) {
    return 16 + 10 * i;
}
int ShortMarkColumn(int i) {
    return 21 + 10 * i;
}

// Long marks fill rows 43 to 47 and short ones rows 45 to 47, so both end on the bar's last row
// and the long ones start two rows higher.
bool IsMarkPixel(int x, int y) {
    for (int i = 0; i < kLongMarks; ++i)
        if (x == LongMarkColumn(i) && y >= 43 && y <= 47) return true;
    for (int i = 0; i < kShortMarks; ++i)
        if (x == ShortMarkColumn(i) && y >= 45 && y <= 47) return true;
    return false;
}

// The equality works both ways: a mark pixel that isn't black fails, and so does black anywhere
// else. Numerals can't be mistaken for marks, because their highest tabled coverage is 15 of 16
// and some of the ground remains.
TEST(RulerScale, BlackExactlyOnTheMarks) {
    const artwork::RgbImage& ruler = CommittedRuler();
    int markPixels = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 534; ++x) {
            const bool black = ruler.At(x, y) == artwork::kMarkColour;
            EXPECT_EQ(black, IsMarkPixel(x, y)) << "pixel (" << x << ", " << y << ")";
            markPixels += black;
        }
    // 51 * 5 + 50 * 3 = 405 pixels.
    EXPECT_EQ(markPixels, kLongMarks * 5 + kShortMarks * 3);
}

TEST(RulerScale, NoMarkRightOfTheMarkFor500) {
    for (int y = 41; y < 48; ++y)
        for (int x = 517; x < 534; ++x)
            EXPECT_NE(CommittedRuler().At(x, y), artwork::kMarkColour) << x << ", " << y;
}

// Coverage in sixteenths of the numerals, rows 35 to 40; per digit 0 to 9 the
// five columns m - 1 to m + 3 around the mark's column m.
const char* const kNumeralsUpTo390[6] = {
    "1 10 11 3 0 | 0 1 8 0 0 | 4 11 11 3 0 | 2 10 12 5 0 | 0 0 6 6 0 | 3 12 12 12 0 | 0 6 12 6 0 | "
    "6 12 12 12 3 | 1 10 11 3 0 | 1 10 11 3 0",
    "9 4 1 12 0 | 0 12 12 0 0 | 3 1 3 12 0 | 2 2 0 13 0 | 0 6 8 8 0 | 4 8 0 0 0 | 5 8 0 1 0 | 0 0 "
    "0 10 2 | 8 5 1 12 0 | 10 3 2 12 0",
    "12 0 0 12 0 | 0 0 12 0 0 | 0 0 2 10 0 | 0 2 9 6 0 | 4 6 4 8 0 | 4 12 8 2 0 | 11 10 12 5 0 | 0 "
    "0 4 8 0 | 3 12 6 7 0 | 12 1 0 12 0",
    "12 0 0 12 0 | 0 0 12 0 0 | 0 1 12 1 0 | 0 1 5 12 0 | 11 12 13 14 3 | 2 5 5 13 0 | 12 1 1 13 0 "
    "| 0 0 11 1 0 | 6 7 6 9 0 | 5 13 11 15 0",
    "10 2 0 12 0 | 0 0 12 0 0 | 1 12 3 0 0 | 1 0 0 13 0 | 0 0 4 8 0 | 1 0 0 12 0 | 10 2 0 12 0 | 0 "
    "6 6 0 0 | 12 1 0 13 0 | 0 0 1 10 0",
    "3 12 12 6 0 | 0 12 15 9 0 | 8 13 12 12 0 | 6 12 12 6 0 | 0 0 4 8 0 | 6 13 12 6 0 | 3 13 12 6 "
    "0 | 1 11 0 0 0 | 5 13 13 6 0 | 4 12 11 2 0",
};
// The same glyphs a quarter pixel further right, over the marks 400 to 500.
const char* const kNumeralsFrom400[6] = {
    "0 8 12 5 0 | 0 0 9 0 0 | 2 10 12 5 0 | 0 9 12 8 0 | 0 0 3 9 0 | 0 12 12 12 3 | 0 4 11 9 0 | 3 "
    "12 12 12 6 | 0 8 12 5 0 | 0 8 12 5 0",
    "5 8 0 12 1 | 0 9 15 0 0 | 2 2 1 14 0 | 0 4 0 9 4 | 0 3 7 12 0 | 0 12 0 0 0 | 2 10 1 1 0 | 0 0 "
    "0 7 5 | 4 9 0 13 0 | 6 7 1 12 1",
    "8 4 0 8 4 | 0 0 12 0 0 | 0 0 0 12 0 | 0 0 8 9 0 | 1 9 0 12 0 | 0 14 8 4 0 | 7 11 12 8 0 | 0 0 "
    "1 11 0 | 1 12 6 9 0 | 8 5 0 8 4",
    "8 4 0 8 4 | 0 0 12 0 0 | 0 0 10 4 0 | 0 0 4 12 2 | 8 12 12 15 6 | 0 6 4 13 2 | 8 5 0 11 3 | 0 "
    "0 9 3 0 | 3 9 5 10 1 | 2 13 12 13 4",
    "6 6 0 10 2 | 0 0 12 0 0 | 0 10 6 0 0 | 1 0 0 9 4 | 0 0 0 12 0 | 1 0 0 9 3 | 6 6 0 9 3 | 0 2 "
    "10 0 0 | 8 5 0 9 4 | 0 0 0 11 0",
    "1 11 12 9 0 | 0 9 15 12 0 | 4 14 12 12 3 | 3 12 12 9 0 | 0 0 0 12 0 | 3 13 12 9 0 | 1 12 12 9 "
    "0 | 0 11 1 0 0 | 2 13 12 10 0 | 0 13 12 4 0",
};

// Finds one cell in a table row. Adjacent string literals join into one string, which bars split
// into ten digit groups of five numbers. Digit 2, row 0, column 1 of the first table reads the
// third group, 4 11 11 3 0, and returns 11. The row, digit and column must stay within 0 to 5, 0
// to 9 and 0 to 4.
int CoverageOf(const char* const table[6], int digit, int row, int column) {
    std::istringstream cells(table[row]);
    std::string group;
    for (int d = 0; d <= digit; ++d)
        std::getline(cells, group, '|');
    std::istringstream values(group);
    int value = -1;
    for (int c = 0; c <= column; ++c)
        values >> value;
    return value;
}

// Well right of the last numeral and clear of the bar's shaded end: the
// plain colour that every numeral is drawn over.
artwork::Rgb ColourBeneathNumerals(int row) {
    // The last numeral ends at column 519 and the shading of the right end begins at 530, so 522
    // is touched by neither.
    return CommittedRuler().At(522, row);
}

// Mixes the channel towards black by sixteenths. Adding 8 before the division rounds to the
// nearest value: channel 100 at coverage 1 gives (1500 + 8) / 16 = 94. Coverage 0 returns the
// channel unchanged.
std::uint8_t Darkened(std::uint8_t channel, int coverage) {
    return std::uint8_t((channel * (16 - coverage) + 8) / 16);
}

TEST(RulerScale, NumeralsDarkenTheColourBeneathByTheirCoverage) {
    for (int i = 0; i < kLongMarks; ++i) {
        // The first forty marks, 0 to 390, share one glyph position; from mark 40 on the other
        // table applies.
        const char* const* table = i < 40 ? kNumeralsUpTo390 : kNumeralsFrom400;
        const int m = LongMarkColumn(i);
        for (int row = 0; row < 6; ++row)
            for (int column = 0; column < 5; ++column) {
                // The remainder is the tens digit of the distance: mark 37 stands for 370 and
                // shows a 7, and mark 40 starts again at 0.
                const int k = CoverageOf(table, i % 10, row, column);
                const artwork::Rgb under = ColourBeneathNumerals(35 + row);
                const artwork::Rgb expected = {Darkened(under.r, k), Darkened(under.g, k),
                                               Darkened(under.b, k)};
                // Table column 0 lies one pixel left of the mark, so mark 0 covers image columns
                // 15 to 19. The comparison is exact, with no tolerance for rounding.
                EXPECT_EQ(ToHex(CommittedRuler().At(m - 1 + column, 35 + row)), ToHex(expected))
                    << "numeral over the mark for " << 10 * i << " pixels, row " << 35 + row
                    << ", column m" << column - 1;
            }
    }
}

TEST(RulerScale, NothingBetweenTheNumerals) {
    // Stops at row 42 because the long marks begin at 43. Rows 41 and 42 lie below the numerals
    // and must be plain across the whole width.
    for (int y = 35; y <= 42; ++y)
        for (int x = 4; x < 530; ++x) {
            // Numerals take the first five of every ten columns from 15: x = 19 gives remainder 4
            // and is skipped, x = 20 gives 5 and is checked.
            const bool inNumeral = y <= 40 && x >= 15 && x <= 519 && (x - 15) % 10 < 5;
            if (inNumeral) continue;
            EXPECT_EQ(ToHex(CommittedRuler().At(x, y)), ToHex(ColourBeneathNumerals(y)))
                << "pixel (" << x << ", " << y << ")";
        }
}

// The numeral tests take their ground colour from the same picture they check, so a wrong ground
// would pass them. This ties that ground to the computed gradient.
TEST(RulerScale, ColourBeneathNumeralsIsTheGradient) {
    for (int y = 35; y <= 42; ++y)
        EXPECT_LE(ChannelDistance(ColourBeneathNumerals(y), GradientColour(y)), 2) << y;
}

} // namespace
} // namespace artwork_test
