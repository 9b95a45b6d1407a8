#pragma once

#include <cstdint>
#include <span>

// The application icon file (16x16 and 32x32 images), linked into the
// program as a resource compiler would put it into an executable.
std::span<const std::uint8_t> MainIconFile();
