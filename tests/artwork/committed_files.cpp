/*
 * Loads picture files into byte vectors and decodes them by fixed header offsets into images whose
 * row 0 is the top. Bitmap and icon decoding both rest on U16At and U32At, whose checked access
 * turns a truncated file into an exception. The ruler and the tick are decoded once and shared,
 * while the colour helpers at the end let tests state and compare expected values.
 */
#include "committed_files.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace artwork_test {

Bytes ReadCommittedFile(const std::string& relativePath) {
    const std::string path = std::string(ULMEK_ARTWORK_SOURCE_DIR) + "/" + relativePath;
    std::ifstream in(path, std::ios::binary);
    // Throwing here tells a missing file apart from an empty one.
    if (!in) throw std::runtime_error("cannot open " + path);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::uint16_t U16At(const Bytes& bytes, std::size_t offset) {
    // Low byte first: 28 00 reads as 40.
    return std::uint16_t(bytes.at(offset) | bytes.at(offset + 1) << 8);
}

std::uint32_t U32At(const Bytes& bytes, std::size_t offset) {
    // The upper half is widened to unsigned before the shift, so a set top bit cannot overflow a
    // signed int.
    return std::uint32_t(U16At(bytes, offset)) | std::uint32_t(U16At(bytes, offset + 2)) << 16;
}

// Expects 24-bit pixels and a positive height; neither is checked here.
artwork::RgbImage DecodeBitmap(const Bytes& file) {
    const std::uint32_t pixelOffset = U32At(file, 10);
    const int width = int(U32At(file, 18));
    const int height = int(U32At(file, 22));
    // Rows are padded to a multiple of four bytes: 5 pixels take 15 bytes and are stored in 16.
    const std::size_t rowBytes = (std::size_t(width) * 3 + 3) / 4 * 4;
    artwork::RgbImage image(width, height);
    for (int y = 0; y < height; ++y) {
        const std::size_t row = pixelOffset + std::size_t(height - 1 - y) * rowBytes;
        for (int x = 0; x < width; ++x) {
            const std::size_t p = row + std::size_t(x) * 3;
            // Stored as blue, green, red.
            image.At(x, y) = {file.at(p + 2), file.at(p + 1), file.at(p)};
        }
    }
    return image;
}

const artwork::RgbImage& CommittedRuler() {
    // Decoded on the first call; the reference stays valid for later callers.
    static const artwork::RgbImage ruler = DecodeBitmap(ReadCommittedFile("assets/ruler.bmp"));
    return ruler;
}

const artwork::RgbImage& CommittedTick() {
    static const artwork::RgbImage tick = DecodeBitmap(ReadCommittedFile("assets/tick.bmp"));
    return tick;
}

// At the offset lie a header, the colour rows and then the one-bit mask rows, both bottom row
// first. The stored height counts both halves, so the picture has half of it.
IconImage DecodeIconImage(const Bytes& icon, std::size_t offset) {
    IconImage image;
    image.headerSize = U32At(icon, offset);
    image.width = int(U32At(icon, offset + 4));
    image.storedHeight = int(U32At(icon, offset + 8));
    image.planes = U16At(icon, offset + 12);
    image.bitsPerPixel = U16At(icon, offset + 14);
    image.compression = U32At(icon, offset + 16);
    const int width = image.width;
    const int height = image.storedHeight / 2;
    image.pixels = artwork::RgbaImage(width, height);
    const std::size_t colours = offset + image.headerSize;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::size_t p = colours + (std::size_t(height - 1 - y) * width + x) * 4;
            image.pixels.At(x, y) = {icon.at(p + 2), icon.at(p + 1), icon.at(p), icon.at(p + 3)};
        }
    // Mask rows are padded to 32 bits: a width of 16 takes 4 bytes, half of them padding, and a
    // width of 32 takes 4 with none.
    const std::size_t maskRowBytes = (std::size_t(width) + 31) / 32 * 4;
    const std::size_t mask = colours + std::size_t(width) * height * 4;
    image.maskBits.resize(std::size_t(width) * height);
    for (int y = 0; y < height; ++y) {
        const std::size_t row = mask + std::size_t(height - 1 - y) * maskRowBytes;
        for (std::size_t bit = 0; bit < maskRowBytes * 8; ++bit) {
            // The highest bit of a byte is its leftmost pixel.
            const bool set = (icon.at(row + bit / 8) >> (7 - bit % 8)) & 1;
            if (bit < std::size_t(width))
                image.maskBits[std::size_t(y) * width + bit] = set;
            else if (set)
                image.maskPaddingClear = false;
        }
    }
    return image;
}

artwork::Rgb HexColour(std::uint32_t rrggbb) {
    return {std::uint8_t(rrggbb >> 16), std::uint8_t(rrggbb >> 8), std::uint8_t(rrggbb)};
}

int ChannelDistance(artwork::Rgb a, artwork::Rgb b) {
    // Signed differences, so the order of the arguments does not matter.
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

std::string ToHex(artwork::Rgb c) {
    // Six digits and the terminator need 7 bytes.
    char text[8];
    std::snprintf(text, sizeof text, "%02X%02X%02X", c.r, c.g, c.b);
    return text;
}

artwork::Rgb GradientColour(int row) {
    static const std::uint32_t gradient[46] = {
        0x014C82, 0x024D82, 0x044F85, 0x065186, 0x085388, 0x09558A, 0x0B588C, 0x0D5A8F,
        0x105D91, 0x126093, 0x146396, 0x176699, 0x19699B, 0x1C6C9E, 0x1E6FA1, 0x2172A4,
        0x2476A7, 0x2779AA, 0x2A7DAD, 0x2C80B0, 0x2F84B3, 0x3287B6, 0x358BB9, 0x388EBD,
        0x3B92C0, 0x3E95C3, 0x4199C6, 0x439CC9, 0x46A0CC, 0x49A3CF, 0x4CA6D2, 0x4FAAD5,
        0x51ADD8, 0x54B0DB, 0x56B3DD, 0x59B6E0, 0x5BB9E3, 0x5DBCE5, 0x60BFE7, 0x62C1EA,
        0x64C3EC, 0x65C6EE, 0x67C8F0, 0x69CAF2, 0x6BCCF3, 0x6CCEF4,
    };
    // The row must not be negative, as it indexes the table directly.
    return HexColour(row < 46 ? gradient[row] : 0x6DCFF6);
}

} // namespace artwork_test
