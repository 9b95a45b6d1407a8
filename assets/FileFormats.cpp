// The byte layouts the pictures ship in: bitmap files for the two images of
// the window description, an icon file for the resource compiler, and PNG
// previews for the documentation.
#include "Artwork.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace artwork {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kPixelsPerMetre = 2834;
constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;

// Bitmap and icon fields are stored low byte first, and so are the block lengths in ZlibStored.
void PutU16(Bytes& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void PutU32(Bytes& out, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// PNG chunk fields and the zlib checksum are stored high byte first.
void PutU32BigEndian(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Rows in bitmaps and icon masks fill whole 4-byte units. The ruler's 534 pixels take 12816 bits,
// which is 400.5 units, so 401 units or 1604 bytes.
std::uint32_t PaddedRowBytes(int bitsPerRow) {
    return std::uint32_t((bitsPerRow + 31) / 32 * 4);
}

// The 40-byte information header shared by bitmap files and icon images.
void PutInfoHeader(Bytes& out, int width, int height, int bitsPerPixel, std::uint32_t imageBytes,
                   std::uint32_t pixelsPerMetre) {
    PutU32(out, kInfoHeaderSize);
    PutU32(out, std::uint32_t(width));
    // A positive height tells readers that the bottom row comes first, which is how both row
    // writers below store them.
    PutU32(out, std::uint32_t(height));
    PutU16(out, 1); // planes
    PutU16(out, std::uint16_t(bitsPerPixel));
    PutU32(out, 0); // no compression
    PutU32(out, imageBytes);
    PutU32(out, pixelsPerMetre);
    PutU32(out, pixelsPerMetre);
    PutU32(out, 0); // no palette
    PutU32(out, 0);
}

void PutBgrRowsBottomUp(Bytes& out, const RgbImage& image) {
    // For the ruler this is 1604 - 1602 = 2 zero bytes after each row.
    const std::uint32_t padding = PaddedRowBytes(image.width * 24) - std::uint32_t(image.width) * 3;
    for (int y = image.height - 1; y >= 0; --y) {
        for (int x = 0; x < image.width; ++x) {
            const Rgb& p = image.At(x, y);
            out.insert(out.end(), {p.b, p.g, p.r});
        }
        out.insert(out.end(), padding, 0);
    }
}

// Colour rows, then the AND mask whose bit is set where the icon is clear.
Bytes IconImageBytes(const RgbaImage& icon) {
    const std::uint32_t colourBytes = std::uint32_t(icon.width * icon.height * 4);
    const std::uint32_t maskRowBytes = PaddedRowBytes(icon.width);
    Bytes out;
    // The height covers colour rows and mask rows together, so a 16-pixel icon states 32, though
    // its width stays 16.
    PutInfoHeader(out, icon.width, icon.height * 2, 32,
                  colourBytes + maskRowBytes * std::uint32_t(icon.height), 0);
    for (int y = icon.height - 1; y >= 0; --y)
        for (int x = 0; x < icon.width; ++x) {
            const Rgba& p = icon.At(x, y);
            out.insert(out.end(), {p.b, p.g, p.r, p.a});
        }
    for (int y = icon.height - 1; y >= 0; --y) {
        // The leftmost pixel is the highest bit: pixel 10 sets 0x80 >> 2 = 0x20 in byte 1. Only an
        // alpha of exactly 0 sets a bit; partly transparent pixels count as drawn. Bits past the
        // icon's width stay 0.
        Bytes row(maskRowBytes, 0);
        for (int x = 0; x < icon.width; ++x)
            if (icon.At(x, y).a == 0) row[std::size_t(x / 8)] |= std::uint8_t(0x80 >> (x % 8));
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

// Computes the checksum PNG requires, a byte at a time through a table that is built once, on the
// first call.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    // The register starts with all bits set and is inverted at the end, as the standard requires;
    // empty input gives 0.
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i)
        c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Here a is one plus the sum of the bytes, and b is the sum of all values a has taken. Reducing
// both at every byte keeps them below 65521, so each fits its 16-bit half. A single zero byte
// gives 0x00010001.
std::uint32_t Adler32(const Bytes& data) {
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (std::uint8_t byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

// The length counts the payload alone, while the checksum covers the type and the payload but not
// the length.
void PutPngChunk(Bytes& out, std::string_view type, const Bytes& payload) {
    PutU32BigEndian(out, std::uint32_t(payload.size()));
    // An index is kept instead of an iterator because the inserts may move the buffer.
    const std::size_t typeStart = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), payload.begin(), payload.end());
    PutU32BigEndian(out, Crc32(out.data() + typeStart, out.size() - typeStart));
}

// A zlib stream of stored blocks: no compression, which keeps the encoder a
// few lines long; the previews are small.
Bytes ZlibStored(const Bytes& data) {
    // The length field of a stored block has 16 bits, so 70000 bytes become blocks of 65535 and
    // 4465.
    constexpr std::size_t kMaxBlock = 65535;
    Bytes out = {0x78, 0x01};
    std::size_t offset = 0;
    // The body runs at least once, so empty data still gets the final block that a valid stream
    // needs.
    do {
        const std::size_t size = std::min(kMaxBlock, data.size() - offset);
        const bool last = offset + size == data.size();
        // The lowest bit marks the last block and the zero bits above it mean stored. The rest of
        // the byte is padding, so the length starts on a whole byte.
        out.push_back(last ? 1 : 0);
        PutU16(out, std::uint16_t(size));
        // The format repeats the length with all bits inverted, as a check for the decoder.
        PutU16(out, std::uint16_t(~size));
        out.insert(out.end(), data.begin() + std::ptrdiff_t(offset),
                   data.begin() + std::ptrdiff_t(offset + size));
        offset += size;
    } while (offset < data.size());
    // The checksum is taken over the plain data, not over the block headers.
    PutU32BigEndian(out, Adler32(data));
    return out;
}

// Each row: filter type 0 (none), then every pixel's channels.
template <class Image, class PutChannels>
Bytes PngScanlines(const Image& image, std::size_t channels, PutChannels put) {
    // Rows go top first, unlike in the bitmaps. put must append exactly as many bytes as channels
    // says, or the rows will not fit the colour type that Png writes in the header.
    Bytes raw;
    raw.reserve(std::size_t(image.height) * (1 + std::size_t(image.width) * channels));
    for (int y = 0; y < image.height; ++y) {
        raw.push_back(0);
        for (int x = 0; x < image.width; ++x)
            put(raw, image.At(x, y));
    }
    return raw;
}

// Joins signature, header, pixel data and end mark in the order PNG demands. width, height and
// colourType must describe the scanlines passed in, as nothing here compares them.
Bytes Png(int width, int height, std::uint8_t colourType, const Bytes& scanlines) {
    Bytes header;
    PutU32BigEndian(header, std::uint32_t(width));
    PutU32BigEndian(header, std::uint32_t(height));
    header.insert(header.end(), {8, colourType, 0, 0, 0}); // 8 bits a channel, no interlace
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    PutPngChunk(out, "IHDR", header);
    PutPngChunk(out, "IDAT", ZlibStored(scanlines));
    PutPngChunk(out, "IEND", {});
    return out;
}

} // namespace

Bytes BitmapFile(const RgbImage& image) {
    // For the ruler this is 1604 * 64 = 102656 bytes, and with 54 bytes of headers the file has
    // 102710.
    const std::uint32_t pixelBytes = PaddedRowBytes(image.width * 24) * std::uint32_t(image.height);
    const std::uint32_t headers = kFileHeaderSize + kInfoHeaderSize;
    Bytes out;
    out.reserve(headers + pixelBytes);
    out.push_back('B');
    out.push_back('M');
    PutU32(out, headers + pixelBytes);
    PutU32(out, 0); // reserved
    // Where the pixel rows start: directly after the headers, as there is no palette.
    PutU32(out, headers);
    PutInfoHeader(out, image.width, image.height, 24, pixelBytes, kPixelsPerMetre);
    PutBgrRowsBottomUp(out, image);
    return out;
}

Bytes RulerBitmapFile() {
    return BitmapFile(RulerImage());
}

Bytes TickBitmapFile() {
    return BitmapFile(TickImage());
}

Bytes IconFile() {
    const Bytes images[] = {IconImageBytes(SmallIconImage()), IconImageBytes(LargeIconImage())};
    // Must stay in the order of images, since entry i describes images[i]; the sizes are not taken
    // from the pictures.
    const int sizes[] = {16, 32};
    constexpr std::uint32_t kDirectoryBytes = 6 + 2 * 16;
    Bytes out;
    PutU16(out, 0); // reserved
    PutU16(out, 1); // icon, not cursor
    PutU16(out, 2);
    // Offsets count from the start of the file. The first picture is at 38, just after the
    // directory, and the second at 38 + 1128 = 1166.
    std::uint32_t offset = kDirectoryBytes;
    for (int i = 0; i < 2; ++i) {
        out.insert(out.end(), {std::uint8_t(sizes[i]), std::uint8_t(sizes[i]), 0, 0});
        PutU16(out, 1);  // planes
        PutU16(out, 32); // bits per pixel
        PutU32(out, std::uint32_t(images[i].size()));
        PutU32(out, offset);
        offset += std::uint32_t(images[i].size());
    }
    // The pictures must follow without gaps and in entry order, or the offsets written above would
    // be wrong.
    for (const Bytes& image : images)
        out.insert(out.end(), image.begin(), image.end());
    return out;
}

Bytes PngFile(const RgbImage& image) {
    constexpr std::uint8_t kTruecolour = 2;
    return Png(image.width, image.height, kTruecolour,
               PngScanlines(image, 3, [](Bytes& raw, const Rgb& p) {
                   raw.insert(raw.end(), {p.r, p.g, p.b});
               }));
}

Bytes PngFile(const RgbaImage& image) {
    constexpr std::uint8_t kTruecolourWithAlpha = 6;
    return Png(image.width, image.height, kTruecolourWithAlpha,
               PngScanlines(image, 4, [](Bytes& raw, const Rgba& p) {
                   raw.insert(raw.end(), {p.r, p.g, p.b, p.a});
               }));
}

// The area must lie inside the image, because At does not check its coordinates.
RgbImage Crop(const RgbImage& image, int left, int top, int width, int height) {
    RgbImage out(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out.At(x, y) = image.At(left + x, top + y);
    return out;
}

// Integer division repeats each source pixel in a factor by factor square: with 8, columns 0 to 7
// all come from column 0. No colours are mixed, so edges stay sharp.
RgbImage ScaleNearest(const RgbImage& image, int factor) {
    RgbImage out(image.width * factor, image.height * factor);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            out.At(x, y) = image.At(x / factor, y / factor);
    return out;
}

RgbImage LogoCloseUp() {
    const Area a = kLogoCloseUpArea;
    // Cropping comes first, so only the logo's area is enlarged: 138 by 35 pixels become 1104 by
    // 280.
    return ScaleNearest(Crop(RulerImage(), a.left, a.top, a.width, a.height), kLogoCloseUpScale);
}

} // namespace artwork
