// Writes each image of the application icon as a PNG with its alpha
// channel, for the hicolor icon theme: <outdir>/<N>x<N>/apps/ulmekruler.png.
#include "Artwork.h"
#include "toolkit/Streams.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Splits each packed pixel into red, green, blue and alpha, with alpha taken from the top byte:
// 0x80FF4000 becomes {0xFF, 0x40, 0x00, 0x80}.
artwork::RgbaImage ToRgba(const tk::TIconImage& icon) {
    artwork::RgbaImage image(icon.Width, icon.Height);
    for (int y = 0; y < icon.Height; ++y)
        for (int x = 0; x < icon.Width; ++x) {
            const std::uint32_t argb = icon.Argb[static_cast<std::size_t>(y) * icon.Width + x];
            image.At(x, y) = {static_cast<std::uint8_t>(argb >> 16),
                              static_cast<std::uint8_t>(argb >> 8), static_cast<std::uint8_t>(argb),
                              static_cast<std::uint8_t>(argb >> 24)};
        }
    return image;
}

} // namespace

int main(int argc, char** argv) {
    // Exit status 2 means wrong usage, 1 a failure while converting, 0 success.
    if (argc != 3) {
        std::fprintf(stderr, "usage: ulmek-icon-png ICON.ico OUTDIR\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::vector<std::uint8_t> ico((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
    // Images are written one at a time, so those finished before an exception stay on disk.
    try {
        for (const tk::TIconImage& image : tk::ReadIconFile(ico)) {
            const std::string size =
                std::to_string(image.Width) + "x" + std::to_string(image.Height);
            // A 32 by 32 image goes to OUTDIR/32x32/apps. Two images of equal size share one path,
            // and the later replaces the earlier.
            const std::filesystem::path dir = std::filesystem::path(argv[2]) / size / "apps";
            // Directories that already exist are no error, so the tool can run again over the same
            // tree.
            std::filesystem::create_directories(dir);
            const std::vector<std::uint8_t> png = artwork::PngFile(ToRgba(image));
            // The temporary stream closes at the end of the statement, before the next image
            // begins.
            std::ofstream(dir / "ulmekruler.png", std::ios::binary)
                .write(reinterpret_cast<const char*>(png.data()),
                       static_cast<std::streamsize>(png.size()));
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "ulmek-icon-png: %s\n", error.what());
        return 1;
    }
    return 0;
}
