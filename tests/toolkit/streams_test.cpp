// The picture and icon readers, on the committed files and on damaged ones.
#include "toolkit/Streams.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace tk;

namespace {

// A file that cannot be opened gives an empty vector rather than an error here, so a missing asset
// first shows in the test that uses it.
std::vector<std::uint8_t> ReadAsset(const std::string& name) {
    std::ifstream in(std::string(ULMEK_SOURCE_DIR) + "/assets/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Wraps a bitmap file as a picture property stores it: a name length, the class name and a
// four-byte size, low byte first. That puts 1 + 7 + 4 = 12 bytes before the file, which is why the
// damage cases below add 12 to each offset in the file. A size of 822 is written as 36 03 00 00 in
// hex.
std::vector<std::uint8_t> AsStream(const std::vector<std::uint8_t>& file) {
    std::vector<std::uint8_t> stream = {7, 'T', 'B', 'i', 't', 'm', 'a', 'p'};
    for (int shift = 0; shift < 32; shift += 8)
        stream.push_back(static_cast<std::uint8_t>(file.size() >> shift));
    stream.insert(stream.end(), file.begin(), file.end());
    return stream;
}

// Overwrites four bytes in place, low byte first, and never grows the vector, so at + 3 must
// already be inside it.
void Put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

TEST(BitmapStreamTest, ReadsTheCommittedPicturesTopRowFirst) {
    const TBitmap ruler = ReadBitmapStream(AsStream(ReadAsset("ruler.bmp")));
    EXPECT_EQ(ruler.Width, 534);
    EXPECT_EQ(ruler.Height, 64);
    EXPECT_EQ(ruler.At(16, 50), clFuchsia); // the band, near the bottom
    EXPECT_EQ(ruler.At(16, 45), clBlack);   // the zero mark above it
    const TBitmap tick = ReadBitmapStream(AsStream(ReadAsset("tick.bmp")));
    EXPECT_EQ(tick.Width, 16);
    EXPECT_EQ(tick.At(0, 0), 0x396C80u);
    EXPECT_EQ(tick.At(15, 15), clFuchsia);
}

TEST(BitmapStreamTest, RefusesDamagedStreams) {
    const std::vector<std::uint8_t> good = AsStream(ReadAsset("tick.bmp"));
    using Damage = std::function<void(std::vector<std::uint8_t>&)>;
    // Sizes rest on a 16 by 16 picture of 3 bytes a pixel: 54 header bytes and 16 rows of 48 make
    // 822, so 823 claims one byte too many and 812 cuts ten off. The truncated case rewrites the
    // size to match, so the missing pixels are the only thing wrong.
    const std::pair<const char*, Damage> cases[] = {
        {"empty", [](auto& b) { b.clear(); }},
        {"other class", [](auto& b) { b[1] = 'X'; }},
        {"length too long", [](auto& b) { Put32(b, 8, 823); }},
        {"truncated pixels", [](auto& b) { b.resize(12 + 812), Put32(b, 8, 812); }},
        {"not BM", [](auto& b) { b[12] = 'X'; }},
        {"8 bits", [](auto& b) { b[12 + 28] = 8; }},
        {"compressed", [](auto& b) { b[12 + 30] = 1; }},
        {"negative width", [](auto& b) { Put32(b, 12 + 18, 0xFFFFFFF0u); }},
        {"huge", [](auto& b) { Put32(b, 12 + 18, 100000), Put32(b, 12 + 22, 100000); }},
        {"pixel offset past end", [](auto& b) { Put32(b, 12 + 10, 5000); }},
    };
    for (const auto& [what, damage] : cases) {
        // A fresh copy for each case keeps one damage from hiding the next.
        std::vector<std::uint8_t> bytes = good;
        damage(bytes);
        EXPECT_THROW(ReadBitmapStream(bytes), EInvalidGraphic) << what;
    }
}

TEST(IconFileTest, ReadsBothImagesWithTheirAlpha) {
    const std::vector<TIconImage> images = ReadIconFile(ReadAsset("UlmekRuler.ico"));
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].Width, 16);
    EXPECT_EQ(images[1].Width, 32);
    EXPECT_EQ(images[0].Argb[0], 0u);                   // transparent corner
    // Pixels are stored row by row, so this is column 1 of row 6.
    EXPECT_EQ(images[0].Argb[6 * 16 + 1], 0xFF000000u); // a black scale mark
}

TEST(IconFileTest, RefusesDamagedFiles) {
    const std::vector<std::uint8_t> good = ReadAsset("UlmekRuler.ico");
    using Damage = std::function<void(std::vector<std::uint8_t>&)>;
    // The first directory entry starts at byte 6, with its image's offset at 12 bytes into it.
    // Reading only the low byte of that offset is enough while the image starts below 256.
    const std::pair<const char*, Damage> cases[] = {
        {"empty", [](auto& b) { b.clear(); }},
        {"cursor type", [](auto& b) { b[2] = 2; }},
        {"no images", [](auto& b) { b[4] = 0; }},
        {"entry past end", [](auto& b) { Put32(b, 6 + 12, 0xFFFFFF00u); }},
        {"size past end", [](auto& b) { Put32(b, 6 + 8, 0x7FFFFFFFu); }},
        {"24-bit image", [](auto& b) { b[b[6 + 12] + 14] = 24; }},
        {"odd height", [](auto& b) { b[b[6 + 12] + 8] = 33; }},
        {"truncated", [](auto& b) { b.resize(b.size() / 2); }},
    };
    for (const auto& [what, damage] : cases) {
        std::vector<std::uint8_t> bytes = good;
        damage(bytes);
        EXPECT_THROW(ReadIconFile(bytes), EInvalidGraphic) << what;
    }
}

} // namespace
