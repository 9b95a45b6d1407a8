/*
 * Turns a place and size in device pixels into whole logical margins, a logical size and a
 * leftover device offset, and brings pointer positions back into the picture. Margins, offsets,
 * buffer sizes and the input region all go through DeviceOfLogical, so they agree on where a
 * logical pixel starts. A placement must be used with the scale it was computed for.
 */
#include "wl_geometry.h"

#include <cmath>
#include <cstddef>
#include <utility>

namespace tk::wl {

namespace {

// Rounds down below zero too, where C++ division rounds towards zero: -1 by 120 gives -1, not 0.
// Places left of or above the output need this.
int FloorDiv(long long a, long long b) {
    long long q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return static_cast<int>(q);
}

// The last logical pixel that starts at or before the device pixel.
int LogicalAtOrBefore(int device, Scale120 scale) {
    // A first guess, since logical pixels begin at rounded device pixels. At scale 150, device
    // pixel 1 gives 120 / 150 = 0, but logical pixel 1 begins at 1.25, rounded to 1, so the second
    // loop moves on to 1.
    int logical = FloorDiv(static_cast<long long>(device) * kScaleOne, scale);
    while (DeviceOfLogical(logical, scale) > device)
        --logical;
    while (DeviceOfLogical(logical + 1, scale) <= device)
        ++logical;
    return logical;
}

int LogicalLength(int devices, Scale120 scale) {
    // Rounds up: 10 device pixels at scale 150 need 8 logical pixels, 9 with the spare one.
    const int whole = FloorDiv(static_cast<long long>(devices) * kScaleOne + scale - 1, scale);
    return scale == kScaleOne ? whole : whole + 1;
}

using Runs = std::vector<std::pair<int, int>>; // first column, width

Runs RowRuns(const std::vector<bool>& row) {
    Runs runs;
    const int width = static_cast<int>(row.size());
    int x = 0;
    while (x < width) {
        while (x < width && !row[x])
            ++x;
        const int start = x;
        while (x < width && row[x])
            ++x;
        if (x > start) runs.emplace_back(start, x - start);
    }
    return runs;
}

bool Solid(const KeyMask& mask, int x, int y) {
    // Logical pixels at the edges reach past the picture; what lies there counts as empty.
    if (x < 0 || y < 0 || x >= mask.Width || y >= mask.Height) return false;
    return mask.Solid[static_cast<std::size_t>(y) * mask.Width + x];
}

// Whether any device pixel of the logical pixel (lx, ly) is a solid pixel
// of the picture.
bool AnySolid(const KeyMask& mask, const SurfacePlacement& p, Scale120 scale, int lx, int ly) {
    const int x0 = DeviceOfLogical(lx, scale) - p.offset.x,
              x1 = DeviceOfLogical(lx + 1, scale) - p.offset.x;
    const int y0 = DeviceOfLogical(ly, scale) - p.offset.y,
              y1 = DeviceOfLogical(ly + 1, scale) - p.offset.y;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (Solid(mask, x, y)) return true;
    return false;
}

} // namespace

int DeviceOfLogical(int logical, Scale120 scale) {
    // Both sides are doubled to add the half in whole numbers: logical 2 at scale 150 is (600 +
    // 120) / 240 = 3, from 2.5.
    return FloorDiv(static_cast<long long>(logical) * scale * 2 + kScaleOne, 2LL * kScaleOne);
}

SurfacePlacement PlaceInDevicePixels(TPoint place, TSize picture, Scale120 scale) {
    SurfacePlacement p;
    p.margin = {LogicalAtOrBefore(place.x, scale), LogicalAtOrBefore(place.y, scale)};
    p.offset = {place.x - DeviceOfLogical(p.margin.x, scale),
                place.y - DeviceOfLogical(p.margin.y, scale)};
    p.logicalSize = {LogicalLength(picture.cx, scale), LogicalLength(picture.cy, scale)};
    p.bufferSize = {DeviceOfLogical(p.logicalSize.cx, scale),
                    DeviceOfLogical(p.logicalSize.cy, scale)};
    return p;
}

std::vector<TRect> InputRectangles(const KeyMask& mask, const SurfacePlacement& placement,
                                   Scale120 scale) {
    const TSize size = placement.logicalSize;
    auto row = [&](int y) {
        std::vector<bool> solid(static_cast<std::size_t>(size.cx));
        for (int x = 0; x < size.cx; ++x)
            solid[static_cast<std::size_t>(x)] = AnySolid(mask, placement, scale, x, y);
        return RowRuns(solid);
    };
    std::vector<TRect> rects;
    int y = 0;
    Runs runs = size.cy > 0 ? row(0) : Runs{};
    // The row that breaks a band becomes the next band's runs, so no row is scanned twice.
    while (y < size.cy) {
        int bandEnd = y + 1;
        Runs next;
        while (bandEnd < size.cy && (next = row(bandEnd)) == runs)
            ++bandEnd;
        for (const auto& [x, width] : runs)
            rects.push_back({x, y, width, bandEnd - y});
        y = bandEnd;
        runs = std::move(next);
    }
    return rects;
}

TPoint PictureOfSurfacePoint(double x, double y, const SurfacePlacement& placement,
                             Scale120 scale) {
    const double factor = static_cast<double>(scale) / kScaleOne;
    return {static_cast<int>(std::floor(x * factor)) - placement.offset.x,
            static_cast<int>(std::floor(y * factor)) - placement.offset.y};
}

} // namespace tk::wl
