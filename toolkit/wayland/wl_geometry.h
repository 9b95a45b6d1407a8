// Where a window's device pixels go on a Wayland output, and which of them
// take input. A layer surface is placed by margins in logical pixels, while
// the ruler's geometry is device pixels; these rules bridge the two. Pure,
// so they are tested without a compositor.
#pragma once

#include "../Platform.h"
#include "../Types.h"

#include <vector>

namespace tk::wl {

// An output's scale in 120ths, as fractional scaling states it: 120 is 1,
// 150 is 1.25, 240 is 2.
using Scale120 = int;
constexpr Scale120 kScaleOne = 120;

// The device pixel at which logical pixel `logical` begins; the compositor
// rounds a half up.
int DeviceOfLogical(int logical, Scale120 scale);

struct SurfacePlacement {
    // The layer surface's margins from the output's top-left corner.
    TPoint margin;
    // Where the picture starts inside the surface, in device pixels: the
    // part of the asked place that the whole logical margins cannot give.
    TPoint offset;
    // The surface in logical pixels, and its buffer in device pixels.
    TSize logicalSize;
    TSize bufferSize;
};

// A picture of `picture` device pixels whose top-left corner is asked at
// device pixel `place`. Above scale 1 the surface is one logical pixel
// larger than the picture needs, so that every offset fits and its size
// stays the same whatever the place: a move of one device pixel changes
// the margins or the offset, never the surface.
SurfacePlacement PlaceInDevicePixels(TPoint place, TSize picture, Scale120 scale);

// The input region of a placed picture in surface-local logical pixels: a
// logical pixel takes input when any of its device pixels is solid, so a
// click on the picture is never lost and the key's wide areas stay
// click-through. Rows with the same runs come as one band.
std::vector<TRect> InputRectangles(const KeyMask& mask, const SurfacePlacement& placement,
                                   Scale120 scale);

// The surface-local logical pointer position in the picture's own device
// pixels.
TPoint PictureOfSurfacePoint(double x, double y, const SurfacePlacement& placement, Scale120 scale);

} // namespace tk::wl
