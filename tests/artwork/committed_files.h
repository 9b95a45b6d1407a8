// Reading the committed picture files back, independently of the code that
// writes them, so the tests see what a build embeds.
#pragma once

#include "Artwork.h"

#include <cstdint>
#include <string>
#include <vector>

namespace artwork_test {

using Bytes = std::vector<std::uint8_t>;

// A file of the repository by its path from the top, e.g. "assets/tick.bmp".
Bytes ReadCommittedFile(const std::string& relativePath);

std::uint16_t U16At(const Bytes& bytes, std::size_t offset);
std::uint32_t U32At(const Bytes& bytes, std::size_t offset);

// Pixels of a 24-bit uncompressed bottom-up bitmap file.
artwork::RgbImage DecodeBitmap(const Bytes& file);

const artwork::RgbImage& CommittedRuler();
const artwork::RgbImage& CommittedTick();

struct IconImage {
    std::uint32_t headerSize = 0;
    int width = 0;
    int storedHeight = 0; // colour and mask halves together
    int planes = 0;
    int bitsPerPixel = 0;
    std::uint32_t compression = 0;
    artwork::RgbaImage pixels;
    std::vector<bool> maskBits; // row-major, top row first; true = clear
    bool maskPaddingClear = true;
};

// The image an icon directory entry points at.
IconImage DecodeIconImage(const Bytes& icon, std::size_t offset);

artwork::Rgb HexColour(std::uint32_t rrggbb);
// Largest difference over the three channels.
int ChannelDistance(artwork::Rgb a, artwork::Rgb b);
std::string ToHex(artwork::Rgb c);

// Rows 0 to 45 of the gradient; rows below are 6DCFF6.
artwork::Rgb GradientColour(int row);

} // namespace artwork_test
