// The colour key as an X shape: the solid pixels of a key mask as
// rectangles in YX-banded order, which the SHAPE extension takes in one
// request. Pure, so it is tested without a display.
#pragma once

#include "../Platform.h"
#include "../Types.h"

#include <vector>

namespace tk::x11 {

// Runs of solid pixels per row; rows with the same runs are merged into one
// band, so the ruler's 64 rows come out as a handful of rectangles.
std::vector<TRect> SolidRectangles(const KeyMask& mask);

} // namespace tk::x11
