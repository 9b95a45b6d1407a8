// Plain value types shared by the toolkit, its backends and the program.
// No native header may be included here: backends translate at their edge.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tk {

using Word = std::uint16_t;

// Modifier and button state that comes with every key and mouse event.
using TShiftState = std::uint8_t;
enum : TShiftState {
    ssShift = 1,
    ssAlt = 2,
    ssCtrl = 4,
    ssLeft = 8,
    ssRight = 16,
    ssMiddle = 32,
    ssDouble = 64,
};

enum TMouseButton : std::uint8_t { mbLeft = 0, mbRight = 1, mbMiddle = 2 };

enum TCursor : std::uint8_t { crDefault, crArrow, crSizeAll, crHandPoint };

// 0xRRGGBB, red first.
using TColor = std::uint32_t;
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clWindowText = 0x000000;
constexpr TColor clBtnFace = 0xF0F0F0;

struct TPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TSize {
    int cx = 0;
    int cy = 0;
    friend bool operator==(const TSize&, const TSize&) = default;
};

struct TRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    int Right() const { return left + width; }
    int Bottom() const { return top + height; }
    bool Empty() const { return width <= 0 || height <= 0; }
    bool Contains(TPoint p) const {
        return p.x >= left && p.x < Right() && p.y >= top && p.y < Bottom();
    }
    TRect Intersect(const TRect& o) const;
    TRect Union(const TRect& o) const;
    friend bool operator==(const TRect&, const TRect&) = default;
};

// The character sets a description may name (ANSI_CHARSET, DEFAULT_CHARSET),
// in GDI's values. Scoped, because <windows.h> defines those names as macros.
enum class TFontCharset : std::uint8_t { Ansi = 0, Default = 1 };

// Height is the character height in pixels, stored negative as the class
// library does (em height without internal leading).
struct TFont {
    std::string Name = "MS Sans Serif";
    int Height = -11;
    bool Bold = false;
    TColor Color = clWindowText;
    TFontCharset Charset = TFontCharset::Default;
    friend bool operator==(const TFont&, const TFont&) = default;
};

// An opaque 24-bit picture, top row first, one 0xRRGGBB per pixel.
struct TBitmap {
    int Width = 0;
    int Height = 0;
    std::vector<TColor> Pixels;

    TColor At(int x, int y) const { return Pixels[static_cast<std::size_t>(y) * Width + x]; }
};

// One image of the application icon: straight (not premultiplied) ARGB,
// 0xAARRGGBB, top row first.
struct TIconImage {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint32_t> Argb;
};

enum TModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2 };

enum TMsgDlgType : std::uint8_t { mtInformation, mtError };

} // namespace tk
