// The ruler image, built in six layers, each over the ones before: key, base
// colour, edge shade, glow, logo ink, scale.
#include "Artwork.h"
#include "ArtworkTables.h"

#include <cmath>
#include <cstdlib>

namespace artwork {
namespace {

constexpr int kBarRows = 48;
constexpr int kBandFirstColumn = 16;

// First solid column of the tab in rows 48 to 63; left of it is the rounded
// corner cut.
constexpr int kTabFirstSolidColumn[16] = {0, 1, 1, 1, 1, 1, 2, 2, 2, 3, 3, 4, 4, 5, 6, 7};

bool IsKey(int x, int y) {
    if (y < kBarRows) return false;
    return x >= kBandFirstColumn || x < kTabFirstSolidColumn[y - kBarRows];
}

bool IsBody(int x, int y) {
    return x >= 0 && y >= 0 && x < kRulerWidth && y < kRulerHeight && !IsKey(x, y);
}

// The gradient stops at its light end on row 46; the tab has that colour too.
Rgb BaseColourOfRow(int y) {
    constexpr int kGradientRows = sizeof(tables::kGradient) / sizeof(tables::kGradient[0]);
    return RgbFromHex(y < kGradientRows ? tables::kGradient[y] : 0x6DCFF6);
}

std::uint8_t RoundToChannel(double value) {
    return static_cast<std::uint8_t>(std::lround(std::fmin(255.0, std::fmax(0.0, value))));
}

void DrawKey(RgbImage& image) {
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (IsKey(x, y)) image.At(x, y) = kColourKey;
}

void DrawBaseColour(RgbImage& image) {
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (!IsKey(x, y)) image.At(x, y) = BaseColourOfRow(y);
}

// Sum of the tent weights (5 - |dx|) * (5 - |dy|) over the body pixels around
// (x, y); 625 when the whole neighbourhood is body.
int BodyWeightAround(int x, int y) {
    int weight = 0;
    for (int dy = -4; dy <= 4; ++dy)
        for (int dx = -4; dx <= 4; ++dx)
            if (IsBody(x + dx, y + dy)) weight += (5 - std::abs(dx)) * (5 - std::abs(dy));
    return weight;
}

// Factor 0.25 + 0.75 * weight / 625, kept in integers so that rounding is exact.
std::uint8_t ShadeChannel(std::uint8_t channel, int weight) {
    const int numerator = channel * (625 + 3 * weight);
    return static_cast<std::uint8_t>((numerator + 1250) / 2500);
}

// The fixed jaw's lower rows are the tick's rows 4 to 15 mirrored, so that
// the two jaws face each other pixel for pixel; the tick's table is the
// master. The shade rule agrees with it to within a unit everywhere but at
// the foot of the corner cut, pixels (7, 63) and (8, 63).
void ShadeTabLikeTheTick(RgbImage& image) {
    constexpr int kFirstMirroredRow = 4;
    for (int y = kFirstMirroredRow; y < kTickSize; ++y)
        for (int x = 0; x < kTickSize; ++x) {
            const Rgb tick = RgbFromHex(tables::kTickPixels[y][x]);
            if (tick != kColourKey) image.At(kTickSize - 1 - x, kBarRows + y) = tick;
        }
}

void DrawEdgeShade(RgbImage& image) {
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (IsKey(x, y)) continue;
            const int weight = BodyWeightAround(x, y);
            Rgb& pixel = image.At(x, y);
            pixel = {ShadeChannel(pixel.r, weight), ShadeChannel(pixel.g, weight),
                     ShadeChannel(pixel.b, weight)};
        }
    }
    ShadeTabLikeTheTick(image);
}

std::uint8_t ScreenChannel(std::uint8_t base, std::uint8_t glow, double strength) {
    return RoundToChannel(255.0 - (255.0 - base) * (255.0 - strength * glow) / 255.0);
}

void DrawGlow(RgbImage& image, const CoverageMap& strength) {
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const double s = strength.At(x, y);
            if (s <= 0.0) continue;
            Rgb& pixel = image.At(x, y);
            pixel = {ScreenChannel(pixel.r, kGlowColour.r, s),
                     ScreenChannel(pixel.g, kGlowColour.g, s),
                     ScreenChannel(pixel.b, kGlowColour.b, s)};
        }
    }
}

std::uint8_t MixChannel(std::uint8_t under, std::uint8_t ink, double coverage) {
    return RoundToChannel(under + (ink - under) * coverage);
}

void DrawLogoInk(RgbImage& image, const CoverageMap& coverage) {
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const double c = coverage.At(x, y);
            if (c <= 0.0) continue;
            Rgb& pixel = image.At(x, y);
            pixel = {MixChannel(pixel.r, kLogoInk.r, c), MixChannel(pixel.g, kLogoInk.g, c),
                     MixChannel(pixel.b, kLogoInk.b, c)};
        }
    }
}

constexpr int kLongMarks = 51;
constexpr int kShortMarks = 50;
constexpr int kNumeralTopRow = 35;
// Over the marks from 400 pixels on the glyphs sit a quarter pixel further
// right, so they carry their own coverage set.
constexpr int kFirstShiftedNumeral = 40;

int LongMarkColumn(int i) {
    return kBandFirstColumn + 10 * i;
}
int ShortMarkColumn(int i) {
    return kBandFirstColumn + 5 + 10 * i;
}

std::uint8_t DarkenChannel(std::uint8_t channel, int coverage) {
    return static_cast<std::uint8_t>((channel * (16 - coverage) + 8) / 16);
}

void DrawNumeral(RgbImage& image, int markIndex) {
    const int set = markIndex < kFirstShiftedNumeral ? 0 : 1;
    const auto& glyph = tables::kNumeralCoverage[set][markIndex % 10];
    const int left = LongMarkColumn(markIndex) - 1;
    for (int row = 0; row < 6; ++row) {
        for (int column = 0; column < 5; ++column) {
            const int k = glyph[row][column];
            Rgb& pixel = image.At(left + column, kNumeralTopRow + row);
            pixel = {DarkenChannel(pixel.r, k), DarkenChannel(pixel.g, k),
                     DarkenChannel(pixel.b, k)};
        }
    }
}

void DrawMark(RgbImage& image, int column, int height) {
    for (int y = kBarRows - height; y < kBarRows; ++y)
        image.At(column, y) = kMarkColour;
}

void DrawScale(RgbImage& image) {
    for (int i = 0; i < kLongMarks; ++i)
        DrawNumeral(image, i);
    for (int i = 0; i < kLongMarks; ++i)
        DrawMark(image, LongMarkColumn(i), 5);
    for (int i = 0; i < kShortMarks; ++i)
        DrawMark(image, ShortMarkColumn(i), 3);
}

} // namespace

RgbImage RulerBody() {
    RgbImage image(kRulerWidth, kRulerHeight);
    DrawKey(image);
    DrawBaseColour(image);
    DrawEdgeShade(image);
    return image;
}

RgbImage RulerImage() {
    RgbImage image = RulerBody();
    DrawGlow(image, LogoGlowStrength());
    DrawLogoInk(image, LogoInkCoverage());
    DrawScale(image);
    return image;
}

} // namespace artwork
