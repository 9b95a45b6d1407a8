// Writes each image of the application icon as a PNG with its alpha
// channel, for the hicolor icon theme: <outdir>/<N>x<N>/apps/ulmekruler.png.
#include "toolkit/Streams.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint32_t Crc32(const Bytes& data, std::size_t from) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = from; i < data.size(); ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

void PutU32(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void PutChunk(Bytes& out, const char* type, const Bytes& payload) {
    PutU32(out, static_cast<std::uint32_t>(payload.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), payload.begin(), payload.end());
    PutU32(out, Crc32(out, start));
}

// zlib with stored blocks: icons are small, and no compressor is needed.
Bytes ZlibStored(const Bytes& raw) {
    Bytes out{0x78, 0x01};
    std::size_t at = 0;
    do {
        const std::size_t length = std::min<std::size_t>(raw.size() - at, 65535);
        const bool last = at + length == raw.size();
        out.push_back(last ? 1 : 0);
        out.push_back(static_cast<std::uint8_t>(length));
        out.push_back(static_cast<std::uint8_t>(length >> 8));
        out.push_back(static_cast<std::uint8_t>(~length));
        out.push_back(static_cast<std::uint8_t>(~length >> 8));
        out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                   raw.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
    } while (at < raw.size());
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t byte : raw) a = (a + byte) % 65521, b = (b + a) % 65521;
    PutU32(out, b << 16 | a);
    return out;
}

Bytes RgbaPng(const tk::TIconImage& image) {
    Bytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    PutU32(header, static_cast<std::uint32_t>(image.Width));
    PutU32(header, static_cast<std::uint32_t>(image.Height));
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8 bits, RGBA
    PutChunk(out, "IHDR", header);
    Bytes scanlines;
    for (int y = 0; y < image.Height; ++y) {
        scanlines.push_back(0); // no filter
        for (int x = 0; x < image.Width; ++x) {
            const std::uint32_t argb = image.Argb[static_cast<std::size_t>(y) * image.Width + x];
            scanlines.insert(scanlines.end(), {static_cast<std::uint8_t>(argb >> 16), static_cast<std::uint8_t>(argb >> 8),
                                               static_cast<std::uint8_t>(argb), static_cast<std::uint8_t>(argb >> 24)});
        }
    }
    PutChunk(out, "IDAT", ZlibStored(scanlines));
    PutChunk(out, "IEND", {});
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: ulmek-icon-png ICON.ico OUTDIR\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const Bytes ico((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
        for (const tk::TIconImage& image : tk::ReadIconFile(ico)) {
            const std::string size = std::to_string(image.Width) + "x" + std::to_string(image.Height);
            const std::filesystem::path dir = std::filesystem::path(argv[2]) / size / "apps";
            std::filesystem::create_directories(dir);
            const Bytes png = RgbaPng(image);
            std::ofstream(dir / "ulmekruler.png", std::ios::binary)
                .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "ulmek-icon-png: %s\n", error.what());
        return 1;
    }
    return 0;
}
