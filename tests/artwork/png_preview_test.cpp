// The PNG previews in docs/ are read back with a decoder of their own (stored
// deflate blocks only, which is all the encoder writes), so a fault in the
// encoder's chunks, checksums or scanlines shows here, not in a browser.
#include "committed_files.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace artwork_test {
namespace {

// PNG stores numbers high byte first, the reverse of U32At: 00 00 00 0D reads as 13.
std::uint32_t BigEndianAt(const Bytes& bytes, std::size_t offset) {
    return std::uint32_t(bytes.at(offset)) << 24 | std::uint32_t(bytes.at(offset + 1)) << 16 |
           std::uint32_t(bytes.at(offset + 2)) << 8 | bytes.at(offset + 3);
}

// CRC-32 computed bit by bit, without a table: it starts from all ones and is inverted at the end,
// as PNG requires.
std::uint32_t ChunkCrc(const Bytes& bytes, std::size_t from, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = from; i < from + size; ++i) {
        crc ^= bytes[i];
        // Subtracting the low bit from 0 gives all ones or zero, which applies the polynomial only
        // when that bit was set.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// The image may already be sized, or even filled, when a later step fails, so problem must be
// checked before it is used.
struct DecodedPng {
    std::string problem; // empty when the file decoded cleanly
    artwork::RgbImage image;
};

// Walks the chunks, checking each CRC; returns IHDR's size and the joined IDAT.
bool ReadChunks(const Bytes& png, DecodedPng& out, Bytes& idat) {
    const std::array<std::uint8_t, 8> signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The size is tested first because the comparison reads eight bytes.
    if (png.size() < 8 || !std::equal(signature.begin(), signature.end(), png.begin())) {
        out.problem = "no PNG signature";
        return false;
    }
    std::size_t at = 8;
    bool ended = false;
    // 12 bytes is the smallest chunk: length, type and CRC with no data.
    while (!ended && at + 12 <= png.size()) {
        const std::uint32_t length = BigEndianAt(png, at);
        const std::string type(png.begin() + std::ptrdiff_t(at + 4),
                               png.begin() + std::ptrdiff_t(at + 8));
        // The CRC covers type and data but not the length field, hence the start at at + 4.
        if (ChunkCrc(png, at + 4, 4 + length) != BigEndianAt(png, at + 8 + length)) {
            out.problem = "bad CRC in " + type;
            return false;
        }
        const std::size_t data = at + 8;
        if (type == "IHDR") {
            out.image =
                artwork::RgbImage(int(BigEndianAt(png, data)), int(BigEndianAt(png, data + 4)));
            // Bytes 8, 9 and 12 of IHDR are bit depth, colour type and interlace method.
            if (png[data + 8] != 8 || png[data + 9] != 2 || png[data + 12] != 0) {
                out.problem = "not 8-bit truecolour without interlace";
                return false;
            }
        } else if (type == "IDAT") {
            // One zlib stream may be spread over several IDAT chunks, so it is inflated only after
            // joining.
            idat.insert(idat.end(), png.begin() + std::ptrdiff_t(data),
                        png.begin() + std::ptrdiff_t(data + length));
        }
        ended = type == "IEND";
        // Skips data and CRC: from 8, a 13-byte IHDR leads to 16 + 13 + 4 = 33.
        at = data + length + 4;
    }
    // Catches both a file cut short before IEND and bytes left over after it.
    if (!ended || at != png.size()) out.problem = "chunks do not end with IEND at the file's end";
    return out.problem.empty();
}

// Checks the zlib header, copies stored blocks until the one flagged last, then compares the
// checksum of the result.
bool InflateStored(const Bytes& zlib, Bytes& raw, std::string& problem) {
    // The first two bytes, read as one number, must divide by 31, and the low four bits must name
    // deflate: 78 01 is 30721 = 31 * 991.
    if (zlib.size() < 6 || (zlib[0] << 8 | zlib[1]) % 31 != 0 || (zlib[0] & 0x0F) != 8) {
        problem = "bad zlib header";
        return false;
    }
    std::size_t at = 2;
    bool last = false;
    while (!last) {
        // Bits 1 and 2 hold the block type, 0 for stored. A stored block ends on a byte boundary,
        // so the next header starts at a fresh byte.
        if (at + 5 > zlib.size() || (zlib[at] & 0x06) != 0) {
            problem = "not a stored block";
            return false;
        }
        last = zlib[at] & 1;
        const std::size_t length = std::size_t(zlib[at + 1] | zlib[at + 2] << 8);
        const std::size_t check = std::size_t(zlib[at + 3] | zlib[at + 4] << 8);
        // The length is followed by its complement: 0005 goes with FFFA.
        if ((length ^ 0xFFFF) != check || at + 5 + length > zlib.size()) {
            problem = "bad stored block length";
            return false;
        }
        raw.insert(raw.end(), zlib.begin() + std::ptrdiff_t(at + 5),
                   zlib.begin() + std::ptrdiff_t(at + 5 + length));
        at += 5 + length;
    }
    // Adler-32 runs over the unpacked bytes. A single byte 0x61 makes both sums 98.
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    // The checksum must be the last four bytes; testing that first keeps the read after it in
    // range.
    if (at + 4 != zlib.size() || BigEndianAt(zlib, at) != (b << 16 | a)) {
        problem = "bad Adler-32";
        return false;
    }
    return true;
}

// Stops at the first step that fails and hands back its message.
DecodedPng DecodePng(const Bytes& png) {
    DecodedPng out;
    Bytes idat, raw;
    if (!ReadChunks(png, out, idat) || !InflateStored(idat, raw, out.problem)) return out;
    // Each scanline has a filter byte before its pixels: a width of 2 takes 7 bytes.
    const std::size_t stride = 1 + std::size_t(out.image.width) * 3;
    // The exact match is what keeps the unchecked indexing below within raw.
    if (raw.size() != stride * std::size_t(out.image.height)) {
        out.problem = "wrong amount of pixel data";
        return out;
    }
    for (int y = 0; y < out.image.height; ++y) {
        const std::size_t row = std::size_t(y) * stride;
        // Filter 0 means plain samples; no other filter is undone here.
        if (raw[row] != 0) out.problem = "filtered scanline";
        for (int x = 0; x < out.image.width; ++x) {
            const std::size_t p = row + 1 + std::size_t(x) * 3;
            out.image.At(x, y) = {raw[p], raw[p + 1], raw[p + 2]};
        }
    }
    return out;
}

TEST(PngPreview, RulerPreviewShowsTheCommittedRuler) {
    const DecodedPng png = DecodePng(ReadCommittedFile("docs/ruler.png"));
    ASSERT_EQ(png.problem, "");
    EXPECT_TRUE(png.image == CommittedRuler());
}

// The glow may reach columns 7 to 136 and rows 3 to 34; the close-up takes
// all of that and stops above the numerals at row 35.
constexpr artwork::Area kCloseUp = artwork::kLogoCloseUpArea;
static_assert(kCloseUp.left <= 7 && kCloseUp.left + kCloseUp.width - 1 >= 136);
static_assert(kCloseUp.top <= 3 && kCloseUp.top + kCloseUp.height - 1 >= 34);
// Together with the assertion before it, this fixes the last row of the close-up at 34.
static_assert(kCloseUp.top + kCloseUp.height <= 35);

TEST(PngPreview, LogoCloseUpHoldsTheWholeGlow) {
    // Where the drawing code puts ink or glow, not where it means to.
    const artwork::CoverageMap ink = artwork::LogoInkCoverage();
    const artwork::CoverageMap glow = artwork::LogoGlowStrength();
    // Ink is read at the glow's coordinates, so the sizes must match.
    ASSERT_TRUE(ink.width == glow.width && ink.height == glow.height);
    int drawn = 0, outside = 0;
    for (int y = 0; y < glow.height; ++y)
        for (int x = 0; x < glow.width; ++x) {
            // Compared with exactly 0, so even the faintest trace counts as drawn.
            if (ink.At(x, y) == 0.0 && glow.At(x, y) == 0.0) continue;
            ++drawn;
            if (x < kCloseUp.left || x >= kCloseUp.left + kCloseUp.width || y < kCloseUp.top ||
                y >= kCloseUp.top + kCloseUp.height)
                ++outside;
        }
    // Without this, a logo that draws nothing would pass the next check.
    EXPECT_GT(drawn, 0) << "the logo draws nothing";
    EXPECT_EQ(outside, 0) << "pixels of the logo outside the close-up";
}

TEST(PngPreview, LogoCloseUpIsTheRulerEnlarged) {
    const DecodedPng png = DecodePng(ReadCommittedFile("docs/logo-8x.png"));
    ASSERT_EQ(png.problem, "");
    const artwork::Area area = artwork::kLogoCloseUpArea;
    const int scale = artwork::kLogoCloseUpScale;
    ASSERT_EQ(png.image.width, area.width * scale);
    ASSERT_EQ(png.image.height, area.height * scale);
    // Integer division makes each ruler pixel a square block: at a scale of 8, columns 0 to 7 read
    // area.left and column 8 the one after it.
    for (int y = 0; y < png.image.height; ++y)
        for (int x = 0; x < png.image.width; ++x)
            ASSERT_EQ(png.image.At(x, y),
                      CommittedRuler().At(area.left + x / scale, area.top + y / scale))
                << "close-up pixel (" << x << ", " << y << ")";
}

} // namespace
} // namespace artwork_test
