// The committed pictures are exactly what the drawing code makes, so nobody
// can retouch one by hand unnoticed and a cross build may embed them as they
// are.
#include "committed_files.h"

#include <gtest/gtest.h>

namespace artwork_test {
namespace {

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
        ASSERT_EQ(committed.size(), drawn.size()) << file.path;
        std::size_t firstDifference = 0;
        while (firstDifference < drawn.size() &&
               committed[firstDifference] == drawn[firstDifference])
            ++firstDifference;
        EXPECT_EQ(firstDifference, drawn.size())
            << file.path << " differs from offset " << firstDifference
            << "; run the regenerate-assets target";
    }
}

TEST(Regeneration, RulerFileLayout) {
    const Bytes file = ReadCommittedFile("assets/ruler.bmp");
    ASSERT_EQ(file.size(), 102710u);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(U32At(file, 2), 102710u);
    EXPECT_EQ(U32At(file, 10), 14u + 40u);
    EXPECT_EQ(U32At(file, 14), 40u);
    EXPECT_EQ(U32At(file, 18), 534u);
    EXPECT_EQ(U32At(file, 22), 64u) << "positive height: rows stored bottom-up";
    EXPECT_EQ(U16At(file, 26), 1);
    EXPECT_EQ(U16At(file, 28), 24);
    EXPECT_EQ(U32At(file, 30), 0u) << "no compression";
    EXPECT_EQ(U32At(file, 34), 102656u);
    EXPECT_EQ(U32At(file, 38), 2834u);
    EXPECT_EQ(U32At(file, 42), 2834u);
    EXPECT_EQ(U32At(file, 46), 0u) << "no palette";
    for (int row = 0; row < 64; ++row) {
        const std::size_t padding = 54 + std::size_t(row) * 1604 + 1602;
        EXPECT_EQ(file[padding], 0) << row;
        EXPECT_EQ(file[padding + 1], 0) << row;
    }
}

} // namespace
} // namespace artwork_test
