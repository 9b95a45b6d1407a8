// Readers for the binary data the program carries: pictures as they are
// stored in the window description, and the application icon file.
#pragma once

#include "Types.h"

#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace tk {

class EInvalidGraphic : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// An uncompressed 24-bit bitmap file, rows bottom-up.
TBitmap ReadBitmapFile(std::span<const std::uint8_t> file);

// A picture as the window description stores it: the class name as a
// counted string ("TBitmap"), the file's length as 32-bit little-endian,
// then the bitmap file itself.
TBitmap ReadBitmapStream(std::span<const std::uint8_t> stream);

// Every image of an icon file; only 32-bit images with an alpha channel.
std::vector<TIconImage> ReadIconFile(std::span<const std::uint8_t> file);

} // namespace tk
