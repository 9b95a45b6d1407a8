/*
 * Draws the two icons in software, as shapes that answer whether a point lies inside them.
 * Sampling a shape gives a pixel's coverage, which becomes the weight for blending its colour over
 * what is already there. Each icon is drawn on its first request and kept.
 */
#include "x11_icons.h"

#include <cmath>
#include <functional>

namespace tk::x11 {

namespace {

constexpr int kSize = 32;
constexpr int kSamples = 4;               // per axis, for smooth edges
constexpr TColor kBackground = clBtnFace; // the box's face colour
constexpr TColor kInfoBlue = 0x1C62B9;
constexpr TColor kErrorRed = 0xD3342B;
constexpr TColor kWhite = 0xFFFFFF;

using Shape = std::function<bool(double x, double y)>;

// Coverage must stay within 0 to 1, or a channel could spill into its neighbour. Half of white
// over a channel of 28 is 141.5, rounded to 142.
TColor Blend(TColor under, TColor over, double coverage) {
    auto channel = [&](int shift) {
        const double a = (under >> shift) & 0xFF, b = (over >> shift) & 0xFF;
        return static_cast<TColor>(std::lround(a + (b - a) * coverage)) << shift;
    };
    return channel(16) | channel(8) | channel(0);
}

// With 8 of a pixel's 16 sample points inside, the result is 0.5.
double Coverage(const Shape& shape, int px, int py) {
    int inside = 0;
    for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx)
            inside += shape(px + (sx + 0.5) / kSamples, py + (sy + 0.5) / kSamples) ? 1 : 0;
    return double(inside) / (kSamples * kSamples);
}

// A disc in the kind's colour with a white sign on it.
TBitmap Draw(TColor discColor, const Shape& sign) {
    const Shape disc = [](double x, double y) { return std::hypot(x - 16.0, y - 16.0) <= 15.0; };
    TBitmap bitmap{kSize, kSize, std::vector<TColor>(std::size_t{kSize} * kSize, kBackground)};
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            TColor& pixel = bitmap.Pixels[static_cast<std::size_t>(y) * kSize + x];
            pixel = Blend(pixel, discColor, Coverage(disc, x, y));
            // The sign goes over the disc's result and is not clipped to it, so its shape must
            // stay inside the disc.
            pixel = Blend(pixel, kWhite, Coverage(sign, x, y));
        }
    return bitmap;
}

} // namespace

const TBitmap& InformationIcon() {
    static const TBitmap icon = Draw(kInfoBlue, [](double x, double y) {
        const bool dot = std::hypot(x - 16.0, y - 9.0) <= 2.6;
        const bool stem = x >= 14.0 && x <= 18.0 && y >= 13.0 && y <= 25.0;
        return dot || stem;
    });
    return icon;
}

const TBitmap& ErrorIcon() {
    static const TBitmap icon = Draw(kErrorRed, [](double x, double y) {
        const double dx = x - 16.0, dy = y - 16.0;
        const bool withinCross = std::abs(dx) <= 7.0 && std::abs(dy) <= 7.0;
        // Each diagonal band is 5.6 wide along an axis, about 4 across the stroke.
        return withinCross && (std::abs(dx - dy) <= 2.8 || std::abs(dx + dy) <= 2.8);
    });
    return icon;
}

} // namespace tk::x11
