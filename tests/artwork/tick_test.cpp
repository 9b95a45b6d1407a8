// The tick, the ruler's moving jaw: every pixel as designed, its colour-key
// corner, and its place as the mirror image of the ruler's left tab.
#include "committed_files.h"

#include <gtest/gtest.h>

#include <sstream>

namespace artwork_test {
namespace {

using artwork::kColourKey;

// The tick as designed, RRGGBB, top row first.
const char* const kTickRows[16] = {
    "396C80 417B93 47869F 4A8DA8 4D91AD 4D91AD 4D91AD 4D91AD 4D91AD 4D91AD 4D91AD 4B8FAA 4888A2 "
    "437F96 3B7186 326072",
    "417B93 4B8EA9 529CB9 57A6C5 59AACA 59AACA 59AACA 59AACA 59AACA 59AACA 59AACA 58A6C6 539DBB "
    "4D91AD 437F96 FF00FF",
    "47869F 529CB9 5BACCD 61B7DA 64BDE1 64BDE1 64BDE1 64BDE1 64BDE1 64BDE1 63BCE0 61B7DA 5BADCD "
    "539DBB 4788A1 FF00FF",
    "4A8DA8 57A6C5 61B7DA 67C4E8 6AC9EF 6AC9EF 6AC9EF 6AC9EF 6AC9EF 6AC9EF 6AC9EE 66C2E7 60B6D8 "
    "56A4C3 4A8CA7 FF00FF",
    "4D91AD 59AACA 64BDE1 6AC9EF 6DCFF6 6DCFF6 6DCFF6 6DCFF6 6DCFF6 6DCFF6 6DCEF5 69C7EC 61B8DB "
    "57A5C4 498BA5 FF00FF",
    "4D91AD 59AACA 64BDE1 6AC9EF 6DCFF6 6DCFF6 6DCFF6 6DCFF6 6DCFF6 6DCFF6 6CCDF3 67C4E8 5FB4D6 "
    "549FBD 45849C FF00FF",
    "4D91AD 59AACA 64BDE1 6AC9EF 6DCFF6 6DCFF6 6DCFF6 6DCFF6 6DCFF6 6DCEF5 6ACAF0 65C0E4 5CAFCF "
    "5098B4 FF00FF FF00FF",
    "4D91AD 59AACA 64BDE1 6AC9EF 6DCFF6 6DCFF6 6DCFF6 6DCFF6 6DCFF6 6CCDF4 69C7EC 62BBDE 58A7C7 "
    "4B8FAA FF00FF FF00FF",
    "4D91AD 59AACA 64BDE1 6AC9EF 6DCFF6 6DCFF6 6DCFF6 6DCFF6 6DCEF5 6BCCF2 67C3E8 5EB3D5 549FBD "
    "46859E FF00FF FF00FF",
    "4D91AD 59AACA 64BDE1 6AC9EF 6DCFF6 6DCFF6 6DCFF6 6DCFF6 6CCDF4 69C8ED 63BCE0 5AABCC 4E94B0 "
    "FF00FF FF00FF FF00FF",
    "4D91AD 59AACA 64BDE1 6AC9EF 6DCFF6 6DCFF6 6DCFF6 6DCEF5 6BCBF1 66C2E7 5FB4D6 54A0BE 4788A1 "
    "FF00FF FF00FF FF00FF",
    "4D91AD 59AACA 64BDE1 6AC9EF 6DCFF6 6DCFF6 6DCEF5 6BCCF2 68C5EA 62BADD 58A8C8 4D92AE FF00FF "
    "FF00FF FF00FF FF00FF",
    "4A8DA8 57A6C5 61B7DA 67C3E8 6AC9EF 6AC9EE 69C7EC 67C3E8 62BBDE 5BACCD 5099B5 45839B FF00FF "
    "FF00FF FF00FF FF00FF",
    "47869F 529CB9 5BACCD 61B7DA 64BDE1 63BCE0 61B9DC 5EB3D5 59AACA 519AB7 4787A0 FF00FF FF00FF "
    "FF00FF FF00FF FF00FF",
    "417B93 4B8EA9 529CB9 57A6C5 59AACA 59A9C9 57A6C5 549FBD 4E94B0 46859E FF00FF FF00FF FF00FF "
    "FF00FF FF00FF FF00FF",
    "396C80 417B93 47869F 4A8DA8 4D91AD 4C90AB 4A8CA7 4684A0 447597 FF00FF FF00FF FF00FF FF00FF "
    "FF00FF FF00FF FF00FF",
};

// Reads cells from the start of the row until the one for column x. Extraction splits on white
// space, so it doesn't matter that a row is spread over two literals, provided the first ends in a
// space. Both coordinates must lie within 0 to 15.
artwork::Rgb DesignedTickPixel(int x, int y) {
    std::istringstream row(kTickRows[y]);
    std::string cell;
    for (int column = 0; column <= x; ++column)
        row >> cell;
    // The cell is parsed as base 16, so the text 396C80 becomes 0x396C80. Text that doesn't start
    // as a number would throw and fail the test.
    return HexColour(std::uint32_t(std::stoul(cell, nullptr, 16)));
}

const artwork::Rgb& TickPixel(int x, int y) {
    return CommittedTick().At(x, y);
}

// The comparison has no tolerance and includes the key cells, written FF00FF in the table.
// Comparing hex text makes a failure show both colours in the table's own notation.
TEST(Tick, EveryPixelAsDesigned) {
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(ToHex(TickPixel(x, y)), ToHex(DesignedTickPixel(x, y)))
                << "pixel (" << x << ", " << y << ")";
}

// Last solid column of each row; right of it the corner is cut away.
const int kLastSolidColumn[16] = {15, 14, 14, 14, 14, 14, 13, 13, 13, 12, 12, 11, 11, 10, 9, 8};

// The corner is checked in both directions: key to the right of the last solid column, and no key
// up to it. Row 0 has its last solid column at 15 and so holds no key at all.
TEST(Tick, KeyIsTheStaircaseCorner) {
    int keyPixels = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool key = TickPixel(x, y) == kColourKey;
            EXPECT_EQ(key, x > kLastSolidColumn[y]) << "pixel (" << x << ", " << y << ")";
            keyPixels += key;
        }
    // Summed from the staircase: rows 1 to 5 give 5, rows 6 to 8 give 6, rows 9 and 10 give 6,
    // rows 11 and 12 give 8, and the last three give 5, 6 and 7.
    EXPECT_EQ(keyPixels, 43);
}

TEST(Tick, MeasuringEdgeAndTopRowAreSolid) {
    // The tick is square, so one index walks down column 0 and along row 0 together.
    for (int i = 0; i < 16; ++i) {
        EXPECT_NE(TickPixel(0, i), kColourKey) << "column 0, row " << i;
        EXPECT_NE(TickPixel(i, 0), kColourKey) << "row 0, column " << i;
    }
}

// The two jaws face each other: tick column c is tab column 15 - c.
const artwork::Rgb& MirroredTabPixel(int tickX, int tickY) {
    // Only columns are flipped; rows keep their order, shifted by the bar's 48 rows. Tick pixel
    // (0, 0) maps to ruler pixel (15, 48), and (15, 15) maps to (0, 63).
    return CommittedRuler().At(15 - tickX, 48 + tickY);
}

TEST(Tick, LowerRowsMirrorTheRulersTab) {
    // Starts at row 4 because the tick has a shaded top edge four rows deep, while the tab runs on
    // from the bar without one. Tick pixel (0, 0) is 396C80, for instance, but its partner at (15,
    // 48) is about 59AACA. From row 4 down the two must match exactly.
    for (int y = 4; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(ToHex(TickPixel(x, y)), ToHex(MirroredTabPixel(x, y)))
                << "tick pixel (" << x << ", " << y << ") against tab pixel (" << 15 - x << ", "
                << 48 + y << ")";
}

// Only the shape of the key region is compared, so the differently shaded top rows can be
// included. In row 15 the tick is solid up to column 8, which matches the tab's first solid
// column, 15 - 8 = 7.
TEST(Tick, KeyCornerMirrorsTheTabsInEveryRow) {
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(TickPixel(x, y) == kColourKey, MirroredTabPixel(x, y) == kColourKey)
                << "tick pixel (" << x << ", " << y << ")";
}

} // namespace
} // namespace artwork_test
