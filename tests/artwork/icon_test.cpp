// The application icon: its directory, the two images' pixels, and alpha and
// mask telling the same story.
#include "committed_files.h"

#include <gtest/gtest.h>

#include <sstream>

namespace artwork_test {
namespace {

using artwork::Rgba;

// Read on first use inside a test, so a missing file fails that test and not the start of the
// program.
const Bytes& IconBytes() {
    static const Bytes icon = ReadCommittedFile("assets/UlmekRuler.ico");
    return icon;
}

// The values expected of one directory entry; size stands for width and height alike.
struct DirectoryEntry {
    int size;
    std::uint32_t imageBytes;
    std::uint32_t offset;
};

// Image data follows a 6-byte header and two 16-byte entries, so the offsets are 38 and 38 + 1128
// = 1166. Each image is a 40-byte header, 4 bytes a pixel and 4 mask bytes a row: 40 + 1024 + 64 =
// 1128, and 40 + 4096 + 128 = 4264.
const DirectoryEntry kEntries[] = {{16, 1128, 6 + 2 * 16}, {32, 4264, 6 + 2 * 16 + 1128}};

TEST(Icon, DirectoryListsSmallThenLarge) {
    const Bytes& icon = IconBytes();
    // Fatal on a mismatch, because the unchecked indexing below relies on this size.
    ASSERT_EQ(icon.size(), 6u + 2 * 16 + 1128 + 4264);
    EXPECT_EQ(U16At(icon, 0), 0);
    EXPECT_EQ(U16At(icon, 2), 1); // icon, not cursor
    EXPECT_EQ(U16At(icon, 4), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE("entry " + std::to_string(i));
        // Entries start at bytes 6 and 22.
        const std::size_t entry = 6 + std::size_t(i) * 16;
        EXPECT_EQ(icon[entry], kEntries[i].size);
        EXPECT_EQ(icon[entry + 1], kEntries[i].size);
        EXPECT_EQ(icon[entry + 2], 0) << "colour count";
        EXPECT_EQ(icon[entry + 3], 0);
        EXPECT_EQ(U16At(icon, entry + 4), 1) << "planes";
        EXPECT_EQ(U16At(icon, entry + 6), 32) << "bits a pixel";
        EXPECT_EQ(U32At(icon, entry + 8), kEntries[i].imageBytes);
        EXPECT_EQ(U32At(icon, entry + 12), kEntries[i].offset);
    }
}

// Uses the expected offset, not the one in the file; DirectoryListsSmallThenLarge checks that the
// two agree.
IconImage DecodedIcon(int entry) {
    return DecodeIconImage(IconBytes(), kEntries[entry].offset);
}

TEST(Icon, ImageHeadersCountColourAndMaskHalves) {
    for (int i = 0; i < 2; ++i) {
        const IconImage image = DecodedIcon(i);
        EXPECT_EQ(image.headerSize, 40u);
        EXPECT_EQ(image.width, kEntries[i].size);
        EXPECT_EQ(image.storedHeight, 2 * kEntries[i].size);
        EXPECT_EQ(image.planes, 1);
        EXPECT_EQ(image.bitsPerPixel, 32);
        EXPECT_EQ(image.compression, 0u);
    }
}

TEST(Icon, AlphaAndMaskAgree) {
    for (int i = 0; i < 2; ++i) {
        const IconImage image = DecodedIcon(i);
        SCOPED_TRACE("entry " + std::to_string(i));
        // Only the small image has padding to check: 16 unused bits in each mask row.
        EXPECT_TRUE(image.maskPaddingClear);
        for (int y = 0; y < image.pixels.height; ++y)
            for (int x = 0; x < image.pixels.width; ++x) {
                const Rgba p = image.pixels.At(x, y);
                // A one-bit mask can express only fully clear or fully opaque, so a value in
                // between could not agree with it.
                ASSERT_TRUE(p.a == 0 || p.a == 255) << x << ", " << y;
                EXPECT_EQ(image.maskBits[std::size_t(y) * image.pixels.width + x], p.a == 0)
                    << x << ", " << y;
                // A clear pixel must carry no leftover colour either.
                if (p.a == 0) {
                    EXPECT_EQ(p, (Rgba{0, 0, 0, 0})) << x << ", " << y;
                }
            }
    }
}

// The opaque rows of one image, top and bottom both included.
struct OpaqueRows {
    int entry;
    int top;
    int bottom;
};

// The bar spans the full width. Its rows 6 to 9 in the small image become 12 to 19 in the large
// one, twice the scale.
TEST(Icon, OnlyTheBarIsOpaque) {
    for (const OpaqueRows rows : {OpaqueRows{0, 6, 9}, OpaqueRows{1, 12, 19}}) {
        const IconImage image = DecodedIcon(rows.entry);
        for (int y = 0; y < image.pixels.height; ++y)
            for (int x = 0; x < image.pixels.width; ++x)
                EXPECT_EQ(image.pixels.At(x, y).a, (y >= rows.top && y <= rows.bottom) ? 255 : 0)
                    << "entry " << rows.entry << ", pixel (" << x << ", " << y << ")";
    }
}

// Rows 6 to 9 of the 16 by 16 image, RRGGBB.
const char* const kSmallBarRows[4] = {
    "63C2E9 000000 63C2EA 000000 64C3EA 000000 64C2EA 000000 64C2E9 000000 63C2E9 000000 64C2EA "
    "000000 64C2EA 529EBF",
    "489AC4 489AC3 479AC3 479AC3 489BC4 479AC3 479AC4 479AC3 489AC3 479AC3 479AC3 479AC3 479AC3 "
    "479AC3 489AC3 3A7E9F",
    "256B96 256B96 266B96 256B96 266B96 256B95 266B96 256B96 266B96 256B96 256B96 266B96 256A96 "
    "256B96 266B96 1F577A",
    "07375B 07375B 08375B 07375B 07375B 07375B 07375B 07375B 07375B 07375B 07375B 07365B 07375B "
    "07365B 07375B 062D4C",
};

// Reads x + 1 cells and keeps the last: x = 2 in row 0 gives 63C2EA. Needs x from 0 to 15 and row
// from 0 to 3. The blank that ends the first literal of each row keeps its last cell apart from
// the next literal's first.
artwork::Rgb SmallBarPixel(int x, int row) {
    std::istringstream cells(kSmallBarRows[row]);
    std::string cell;
    for (int column = 0; column <= x; ++column)
        cells >> cell;
    return HexColour(std::uint32_t(std::stoul(cell, nullptr, 16)));
}

// Drops alpha, which the tests above check separately.
artwork::Rgb Colour(Rgba p) {
    return {p.r, p.g, p.b};
}

// Compared as hex text, so a failure prints readable colours. Table row 0 is image row 6.
TEST(Icon, SmallImageExactly) {
    const IconImage image = DecodedIcon(0);
    for (int row = 0; row < 4; ++row)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(ToHex(Colour(image.pixels.At(x, 6 + row))), ToHex(SmallBarPixel(x, row)))
                << "pixel (" << x << ", " << 6 + row << ")";
}

// Expected colours of one row without its marks: leftEnd is column 0, rightEnd column 31, and body
// everything between.
struct LargeRow {
    int y;
    std::uint32_t body, leftEnd, rightEnd;
};

const LargeRow kLargeRows[] = {
    {12, 0x59A9C9, 0x4A8CA6, 0x4A8CA6}, {13, 0x64C2EA, 0x529EBE, 0x529EBF},
    {14, 0x57B0D8, 0x4790B0, 0x4790B0}, {15, 0x479AC3, 0x3A7E9F, 0x3A7E9F},
    {16, 0x3782AD, 0x2D6A8C, 0x2D6A8D}, {17, 0x256B96, 0x1F577A, 0x1F577A},
    {18, 0x165581, 0x134569, 0x124568}, {19, 0x07375B, 0x072D4B, 0x062D4C},
};

// Row 12 has a mark at each even column from 2 to 30, fifteen in all; row 13 keeps every second
// one, at 2, 6, 10 and so on to 30, which makes eight.
bool IsLargeMark(int x, int y) {
    if (y == 12) return x >= 2 && x <= 30 && x % 2 == 0;
    if (y == 13) return x >= 2 && x <= 30 && x % 4 == 2;
    return false;
}

// Each channel may be off by one from the table, so 63C2EA would pass for 64C2EA.
TEST(Icon, LargeImageRowsWithinOne) {
    const IconImage image = DecodedIcon(1);
    for (const LargeRow& row : kLargeRows)
        for (int x = 0; x < 32; ++x) {
            // Marks have colours of their own, tested in LargeImageMarksExactly.
            if (IsLargeMark(x, row.y)) continue;
            const std::uint32_t expected = x == 0 ? row.leftEnd : x == 31 ? row.rightEnd : row.body;
            EXPECT_LE(ChannelDistance(Colour(image.pixels.At(x, row.y)), HexColour(expected)), 1)
                << "pixel (" << x << ", " << row.y << ")";
        }
    // Between the marks, row 12 must match without tolerance; this covers the odd columns 1 to 29.
    for (int x = 1; x <= 30; ++x) {
        if (!IsLargeMark(x, 12)) {
            EXPECT_EQ(ToHex(Colour(image.pixels.At(x, 12))), "59A9C9") << x;
        }
    }
}

TEST(Icon, LargeImageMarksExactly) {
    const IconImage image = DecodedIcon(1);
    for (int y = 12; y <= 13; ++y)
        for (int x = 0; x < 32; ++x) {
            if (IsLargeMark(x, y)) {
                EXPECT_EQ(ToHex(Colour(image.pixels.At(x, y))), y == 12 ? "040404" : "050505")
                    << "mark at (" << x << ", " << y << ")";
            }
        }
}

// Small rows 6, 7, 8 and 9 are paired with large rows 13, 15, 17 and 19, and compared once in the
// body and once at the right end.
TEST(Icon, LargeImageOddRowsRepeatTheSmallBar) {
    const IconImage small = DecodedIcon(0);
    const IconImage large = DecodedIcon(1);
    for (int row = 0; row < 4; ++row) {
        const int smallY = 6 + row, largeY = 13 + 2 * row;
        // Column 2 of the small image is no mark; column 3 of the large image is none either.
        EXPECT_LE(
            ChannelDistance(Colour(small.pixels.At(2, smallY)), Colour(large.pixels.At(3, largeY))),
            1)
            << "body of row " << largeY;
        // Both are the last column: 15 of 16 and 31 of 32.
        EXPECT_LE(ChannelDistance(Colour(small.pixels.At(15, smallY)),
                                  Colour(large.pixels.At(31, largeY))),
                  1)
            << "end of row " << largeY;
    }
}

} // namespace
} // namespace artwork_test
