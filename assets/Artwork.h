// The ruler's pictures, drawn from their rules and tables: the ruler image,
// the tick and the application icon, plus the file layouts they ship in.
// The committed files under assets/ are what a build embeds; this code exists
// so that they can be regenerated and checked byte for byte.
#pragma once

#include <cstdint>
#include <vector>

namespace artwork {

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

constexpr Rgb RgbFromHex(std::uint32_t rrggbb) {
    return {static_cast<std::uint8_t>(rrggbb >> 16), static_cast<std::uint8_t>(rrggbb >> 8),
            static_cast<std::uint8_t>(rrggbb)};
}

constexpr Rgb kColourKey = RgbFromHex(0xFF00FF);
constexpr Rgb kMarkColour = RgbFromHex(0x000000);
constexpr Rgb kLogoInk = RgbFromHex(0x004A80);
constexpr Rgb kGlowColour = RgbFromHex(0xFFFFBE);

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels; // row-major, top row first

    RgbImage() = default;
    RgbImage(int w, int h, Rgb fill = {}) : width(w), height(h), pixels(std::size_t(w) * h, fill) {}
    Rgb& At(int x, int y) { return pixels[std::size_t(y) * width + x]; }
    const Rgb& At(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
    friend bool operator==(const RgbImage&, const RgbImage&) = default;
};

struct Rgba {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;
    friend bool operator==(const Rgba&, const Rgba&) = default;
};

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<Rgba> pixels; // row-major, top row first

    RgbaImage() = default;
    RgbaImage(int w, int h) : width(w), height(h), pixels(std::size_t(w) * h) {}
    Rgba& At(int x, int y) { return pixels[std::size_t(y) * width + x]; }
    const Rgba& At(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
};

// A value from 0 to 1 per pixel of the ruler image: how much of the pixel a
// logo stroke covers, or how strong the glow is there.
struct CoverageMap {
    int width = 0;
    int height = 0;
    std::vector<double> values; // row-major, top row first

    CoverageMap() = default;
    CoverageMap(int w, int h) : width(w), height(h), values(std::size_t(w) * h, 0.0) {}
    double& At(int x, int y) { return values[std::size_t(y) * width + x]; }
    double At(int x, int y) const { return values[std::size_t(y) * width + x]; }
};

constexpr int kRulerWidth = 534;
constexpr int kRulerHeight = 64;
constexpr int kTickSize = 16;

// The ruler image, all six layers.
RgbImage RulerImage();
// Only the body and key (key, base colour, edge shade): what the logo and the
// scale are laid over.
RgbImage RulerBody();
RgbImage TickImage();
RgbaImage SmallIconImage(); // 16 by 16
RgbaImage LargeIconImage(); // 32 by 32

CoverageMap LogoInkCoverage();
CoverageMap LogoGlowStrength(); // GlowAround(LogoInkCoverage())
// The halo of some ink: a blur of its coverage, capped, and kept inside the
// logo's glow area (columns 7 to 136, rows 3 to 34).
CoverageMap GlowAround(const CoverageMap& ink);
// Ink coverage of one letter of "UlmekRuler" alone, by its index 0 to 9.
CoverageMap LogoLetterCoverage(int letter);

// 24-bit bottom-up bitmap file at 2834 pixels per metre.
std::vector<std::uint8_t> BitmapFile(const RgbImage& image);
std::vector<std::uint8_t> RulerBitmapFile(); // 102710 bytes
std::vector<std::uint8_t> TickBitmapFile();  // 822 bytes
// Two entries, 16 by 16 first, 32 bits a pixel with a 1-bit mask.
std::vector<std::uint8_t> IconFile();

// Truecolour PNG, with or without alpha, in stored (uncompressed) deflate
// blocks.
std::vector<std::uint8_t> PngFile(const RgbImage& image);
std::vector<std::uint8_t> PngFile(const RgbaImage& image);
RgbImage Crop(const RgbImage& image, int left, int top, int width, int height);
RgbImage ScaleNearest(const RgbImage& image, int factor);
// The logo's part of the ruler image, glow included, eight times enlarged.
struct Area {
    int left;
    int top;
    int width;
    int height;
};
// The glow's reach around the lettering, stopping short of the numerals.
constexpr Area kLogoCloseUpArea{3, 0, 138, 35};
constexpr int kLogoCloseUpScale = 8;
RgbImage LogoCloseUp();

} // namespace artwork
