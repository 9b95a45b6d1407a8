// Data the build links into the program, as a resource compiler would.
#pragma once

#include <cstdint>
#include <span>

namespace tk {

// The application icon file (16x16 and 32x32 images).
std::span<const std::uint8_t> MainIconResource();

} // namespace tk
