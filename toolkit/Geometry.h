// Placement and pixel rules that every backend shares, as pure functions.
#pragma once

#include "Platform.h"
#include "Types.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace tk {

// Centre of the virtual screen measured from the primary monitor's top-left
// (the virtual screen's own offset is not added), never negative.
TPoint DesktopCenter(TSize virtualScreen, TSize window);

// A box centred on its owner's rectangle, or on the screen when there is no
// owner. Only a negative left or top is corrected (to 0); a box that reaches
// past the right or bottom edge stays where centring puts it.
TPoint CenterBox(TSize box, std::optional<TRect> owner, TSize screen);

// Which pixels are not exactly the key colour.
KeyMask BuildKeyMask(const TBitmap& picture, TColor key);

// The window's own alpha, pixel by pixel, for a window system that blends a
// window by the alpha of its pixels (a compositor, a Wayland compositor
// through Xwayland): 0 on the key, so the key is see-through, and alpha on
// every other pixel, the window's opacity where the pixels carry it. Row-
// major, top row first, like the mask.
std::vector<std::uint8_t> KeyAlpha(const KeyMask& mask, std::uint8_t alpha);

} // namespace tk
