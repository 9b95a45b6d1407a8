// The committed pictures are exactly what the drawing code makes, so nobody
// can retouch one by hand unnoticed and a cross build may embed them as they
// are.
#include "committed_files.h"

#include <gtest/gtest.h>

namespace artwork_test {
namespace {

// The path names the stored file and draw makes its bytes afresh. A bare function pointer is
// enough, since a lambda without captures converts to one.
struct CommittedFile {
    const char* path;
    Bytes (*draw)();
};

const CommittedFile kCommittedFiles[] = {
    {"assets/ruler.bmp", artwork::RulerBitmapFile},
    {"assets/tick.bmp", artwork::TickBitmapFile},
    {"assets/UlmekRuler.ico", artwork::IconFile},
    {"docs/ruler.png", [] { return artwork::PngFile(artwork::RulerImage()); }},
    {"docs/logo-8x.png", [] { return artwork::PngFile(artwork::LogoCloseUp()); }},
};

TEST(Regeneration, CommittedFilesMatchTheDrawingByteForByte) {
    for (const CommittedFile& file : kCommittedFiles) {
        const Bytes committed = ReadCommittedFile(file.path);
        const Bytes drawn = file.draw();
        // The sizes must agree before the loop below, which indexes both buffers up to the drawn
        // size. A mismatch ends the test here, leaving later table entries unchecked.
        ASSERT_EQ(committed.size(), drawn.size()) << file.path;
        std::size_t firstDifference = 0;
        while (firstDifference < drawn.size() &&
               committed[firstDifference] == drawn[firstDifference])
            ++firstDifference;
        // The loop stops at the first unequal byte, so reaching the full size means every byte
        // matched. A changed file gives one message with an offset instead of one per byte.
        EXPECT_EQ(firstDifference, drawn.size())
            << file.path << " differs from offset " << firstDifference
            << "; run the regenerate-assets target";
    }
}

struct BitmapLayout {
    const char* path;
    // Header plus padded rows: 54 + 1604 * 64 = 102710 for the ruler, 54 + 48 * 16 = 822 for the
    // tick.
    std::uint32_t fileSize;
    std::uint32_t width;
    std::uint32_t height;
    // The ruler's 534 * 3 = 1602 bytes round up to 1604; the tick's 16 * 3 = 48 need no padding.
    std::uint32_t rowBytes; // padded to four bytes
};

const BitmapLayout kBitmaps[] = {
    {"assets/ruler.bmp", 102710, 534, 64, 1604},
    {"assets/tick.bmp", 822, 16, 16, 48},
};

TEST(Regeneration, BitmapFileLayouts) {
    for (const BitmapLayout& layout : kBitmaps) {
        SCOPED_TRACE(layout.path);
        const Bytes file = ReadCommittedFile(layout.path);
        // A short file has to stop the test here, because the reads below use fixed offsets.
        ASSERT_EQ(file.size(), layout.fileSize);
        EXPECT_EQ(file[0], 'B');
        EXPECT_EQ(file[1], 'M');
        EXPECT_EQ(U32At(file, 2), layout.fileSize);
        // The pixels start right after the 14-byte file header and the 40-byte info header.
        EXPECT_EQ(U32At(file, 10), 14u + 40u);
        EXPECT_EQ(U32At(file, 14), 40u);
        EXPECT_EQ(U32At(file, 18), layout.width);
        EXPECT_EQ(U32At(file, 22), layout.height) << "positive height: rows stored bottom-up";
        EXPECT_EQ(U16At(file, 26), 1);
        EXPECT_EQ(U16At(file, 28), 24);
        EXPECT_EQ(U32At(file, 30), 0u) << "no compression";
        EXPECT_EQ(U32At(file, 34), layout.rowBytes * layout.height);
        EXPECT_EQ(U32At(file, 38), 2834u);
        EXPECT_EQ(U32At(file, 42), 2834u);
        EXPECT_EQ(U32At(file, 46), 0u) << "no palette";
        // Padding bytes must be zero to keep the file reproducible. For the ruler the inner loop
        // visits bytes 1602 and 1603 of each row; for the tick it never runs.
        for (std::uint32_t row = 0; row < layout.height; ++row)
            for (std::uint32_t pad = layout.width * 3; pad < layout.rowBytes; ++pad)
                EXPECT_EQ(file[54 + row * layout.rowBytes + pad], 0) << "row " << row;
    }
}

} // namespace
} // namespace artwork_test
