// The tick, the ruler's moving jaw, and the application icon: both are small
// enough that their pixels are kept as tables; only the 32 by 32 icon is
// assembled from its row colours and scale.
#include "Artwork.h"
#include "ArtworkTables.h"

namespace artwork {
namespace {

constexpr int kSmallIconBarTop = 6;
constexpr int kLargeIconBarTop = 12;
constexpr int kLargeIconBarRows = 8;

Rgba Opaque(std::uint32_t rrggbb) {
    const Rgb c = RgbFromHex(rrggbb);
    return {c.r, c.g, c.b, 255};
}

void DrawLargeIconBar(RgbaImage& icon) {
    for (int row = 0; row < kLargeIconBarRows; ++row) {
        const tables::LargeIconRow& colours = tables::kLargeIconBar[row];
        const int y = kLargeIconBarTop + row;
        for (int x = 1; x < icon.width - 1; ++x)
            icon.At(x, y) = Opaque(colours.body);
        icon.At(0, y) = Opaque(colours.leftEnd);
        icon.At(icon.width - 1, y) = Opaque(colours.rightEnd);
    }
}

// Short marks every second column along the top row; every second one of
// them runs on into the next row as a long mark.
void DrawLargeIconScale(RgbaImage& icon) {
    for (int x = 2; x <= 30; x += 2)
        icon.At(x, kLargeIconBarTop) = Opaque(0x040404);
    for (int x = 2; x <= 30; x += 4)
        icon.At(x, kLargeIconBarTop + 1) = Opaque(0x050505);
}

} // namespace

RgbImage TickImage() {
    RgbImage tick(kTickSize, kTickSize);
    for (int y = 0; y < kTickSize; ++y)
        for (int x = 0; x < kTickSize; ++x)
            tick.At(x, y) = RgbFromHex(tables::kTickPixels[y][x]);
    return tick;
}

RgbaImage SmallIconImage() {
    RgbaImage icon(16, 16);
    for (int row = 0; row < 4; ++row)
        for (int x = 0; x < icon.width; ++x)
            icon.At(x, kSmallIconBarTop + row) = Opaque(tables::kSmallIconBar[row][x]);
    return icon;
}

RgbaImage LargeIconImage() {
    RgbaImage icon(32, 32);
    DrawLargeIconBar(icon);
    DrawLargeIconScale(icon);
    return icon;
}

} // namespace artwork
