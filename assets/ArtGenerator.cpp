// ulmek-artgen: rewrites the committed pictures from the drawing code.
// Usage: ulmek-artgen <assets directory> <docs directory>
#include "Artwork.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace {

bool WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Closing flushes the buffer, so a full disk may show only here. The test must come after it,
    // and it also catches a file that could not be opened, for instance because the directory does
    // not exist.
    out.close();
    if (!out) {
        std::cerr << "ulmek-artgen: cannot write " << path.string() << "\n";
        return false;
    }
    std::cout << path.string() << " (" << bytes.size() << " bytes)\n";
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: ulmek-artgen <assets directory> <docs directory>\n";
        return 2;
    }
    const std::filesystem::path assets = argv[1];
    const std::filesystem::path docs = argv[2];
    // Drawn once and used for both the bitmap and the PNG, so the two show the same pixels.
    const artwork::RgbImage ruler = artwork::RulerImage();
    // The chain stops at the first failure: later files are left as they were, while those already
    // written stay replaced.
    const bool written = WriteFile(assets / "ruler.bmp", artwork::BitmapFile(ruler)) &&
                         WriteFile(assets / "tick.bmp", artwork::TickBitmapFile()) &&
                         WriteFile(assets / "UlmekRuler.ico", artwork::IconFile()) &&
                         WriteFile(docs / "ruler.png", artwork::PngFile(ruler)) &&
                         WriteFile(docs / "logo-8x.png", artwork::PngFile(artwork::LogoCloseUp()));
    return written ? 0 : 1;
}
