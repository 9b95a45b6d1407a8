/*
 * Turns UTF-8 text into measured sizes and blended pixels. A font request becomes a string key
 * into a cache of open faces; on a miss, fontconfig names a font file and FreeType opens it at the
 * wanted size. Measuring and drawing decode the text the same way and walk the same glyph
 * advances, so a box sized by one fits what the other paints. Both work on a face obtained from
 * the cache first, and that cache owns each face until the font object dies.
 */
#include "wl_text.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace tk::wl {

// Does not close its FT_Face when destroyed: whoever removes an entry from the cache must call
// FT_Done_Face first. Both measures are whole pixels counted away from the baseline, so their sum
// is the cell height.
class Face {
  public:
    FT_Face face = nullptr;
    int ascent = 0;
    int descent = 0;
};

namespace {

FT_Library Lib(void* library) {
    return static_cast<FT_Library>(library);
}

// UTF-8 to code points; a broken sequence stands for itself byte by byte.
std::vector<char32_t> CodePoints(std::string_view text) {
    std::vector<char32_t> points;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The lead byte's high bits give the length: 0xC3 >> 5 is 6, so two bytes. A stray
        // continuation byte falls through to 1.
        const int length = c < 0x80         ? 1
                           : (c >> 5) == 6  ? 2
                           : (c >> 4) == 14 ? 3
                           : (c >> 3) == 30 ? 4
                                            : 1;
        // The length is checked against the end here, so the loop below cannot read past a
        // sequence cut short.
        if (length == 1 || i + length > text.size()) {
            points.push_back(c);
            ++i;
            continue;
        }
        // The shift leaves just the payload bits of the lead byte. For C3 A9: 0xC3 & 0x1F is 3,
        // then 3 << 6 | 0x29 gives 233, the letter é.
        char32_t point = c & (0x7F >> length);
        for (int k = 1; k < length; ++k)
            point = (point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        points.push_back(point);
        i += static_cast<std::size_t>(length);
    }
    return points;
}

// Mixes each channel by coverage from 0 (keeps under) to 255 (gives over). Adding 127 rounds to
// nearest: white over black at 128 gives 32767 / 255 = 128.
TColor Blend(TColor under, TColor over, int coverage) {
    auto channel = [&](int shift) {
        const int a = static_cast<int>((under >> shift) & 0xFF);
        const int b = static_cast<int>((over >> shift) & 0xFF);
        return static_cast<TColor>((a * (255 - coverage) + b * coverage + 127) / 255) << shift;
    };
    return channel(16) | channel(8) | channel(0);
}

} // namespace

Fonts::Fonts() {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) throw std::runtime_error("FreeType cannot start");
    library_ = library;
}

Fonts::~Fonts() {
    // Faces go before the library, since FT_Done_FreeType would free them itself and leave these
    // handles dangling.
    for (auto& [key, face] : faces_)
        FT_Done_Face(face->face);
    faces_.clear();
    FT_Done_FreeType(Lib(library_));
}

Face& Fonts::Get(const TFont& font) {
    const int height = font.Height == 0 ? 13 : font.Height;
    // The signed height stays in the key because -12 and 12 ask for different sizes. The other
    // overload prints a double, with decimals, so the two kinds of key do not collide.
    const std::string key =
        font.Name + '/' + std::to_string(font.Height) + (font.Bold ? "/bold" : "/regular");
    if (auto found = faces_.find(key); found != faces_.end()) return *found->second;
    FaceRequest request{font.Name, static_cast<double>(height < 0 ? -height : height), font.Bold};
    Face& face = Open(key, request);
    // A positive height is first tried as the em size and then measured. Asked for 16 with a cell
    // of 20, it reopens at 16 * 16 / 20 = 12.8. The smaller face is stored under the same key, so
    // later calls skip the measuring.
    if (height > 0 && face.ascent + face.descent > height) {
        // The cell is the height asked: the em size shrinks to fit it.
        request.pixelSize = double(height) * height / (face.ascent + face.descent);
        FT_Done_Face(face.face);
        faces_.erase(key);
        return Open(key, request);
    }
    return face;
}

Face& Fonts::Get(const FaceRequest& request) {
    const std::string key = request.family + '/' + std::to_string(request.pixelSize) +
                            (request.bold ? "/bold" : "/regular");
    if (auto found = faces_.find(key); found != faces_.end()) return *found->second;
    return Open(key, request);
}

Face& Fonts::Open(const std::string& key, const FaceRequest& request) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY,
                       reinterpret_cast<const FcChar8*>(request.family.c_str()));
    FcPatternAddDouble(pattern, FC_PIXEL_SIZE, request.pixelSize);
    FcPatternAddInteger(pattern, FC_WEIGHT, request.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_MEDIUM);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    FcChar8* file = nullptr;
    int index = 0;
    double pixelSize = request.pixelSize;
    if (match == nullptr || FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch) {
        if (match != nullptr) FcPatternDestroy(match);
        throw std::runtime_error("no font found for \"" + request.family +
                                 "\" nor any substitute (is fontconfig installed?)");
    }
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    // A configured substitute may come with a pixel size of its own.
    FcPatternGetDouble(match, FC_PIXEL_SIZE, 0, &pixelSize);
    auto face = std::make_unique<Face>();
    // The file name belongs to the match pattern, which is therefore destroyed only after FreeType
    // has used it.
    const FT_Error error =
        FT_New_Face(Lib(library_), reinterpret_cast<const char*>(file), index, &face->face);
    FcPatternDestroy(match);
    if (error != 0) throw std::runtime_error("cannot open the font for \"" + request.family + "\"");
    // At 72 dpi one point is one pixel, so the size in 1/64 units is the pixel size times 64.
    FT_Set_Char_Size(face->face, 0, static_cast<FT_F26Dot6>(std::lround(pixelSize * 64)), 72, 72);
    // Rounded outward as Xft rounds its cell.
    face->ascent = static_cast<int>((face->face->size->metrics.ascender + 63) >> 6);
    // FreeType's descender is negative below the baseline, hence the sign change. A value of -200
    // gives 263 >> 6 = 4 pixels.
    face->descent = static_cast<int>((-face->face->size->metrics.descender + 63) >> 6);
    Face& opened = *face;
    // The face lives on the heap, so references handed out survive the map's growth.
    faces_[key] = std::move(face);
    return opened;
}

TSize Fonts::Extent(Face& face, std::string_view text) {
    long advance = 0;
    for (char32_t point : CodePoints(text)) {
        if (FT_Load_Char(face.face, point, FT_LOAD_DEFAULT) != 0) continue;
        advance += face.face->glyph->advance.x;
    }
    return {static_cast<int>((advance + 32) >> 6), face.ascent + face.descent};
}

void Fonts::Draw(Face& face, TBitmap& target, TRect clip, TColor color, TPoint topLeft,
                 std::string_view text) {
    // This is the only bounds check: every pixel index below relies on clip lying inside the
    // picture.
    clip = clip.Intersect({0, 0, target.Width, target.Height});
    // The pen stays in 1/64 pixels and is rounded per glyph, so rounding errors do not add up
    // along the line.
    long penX = static_cast<long>(topLeft.x) << 6;
    const int baseline = topLeft.y + face.ascent;
    for (char32_t point : CodePoints(text)) {
        if (FT_Load_Char(face.face, point, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) continue;
        const FT_GlyphSlot glyph = face.face->glyph;
        const FT_Bitmap& bitmap = glyph->bitmap;
        const int left = static_cast<int>((penX + 32) >> 6) + glyph->bitmap_left;
        // bitmap_top counts upward from the baseline while rows count down: baseline 15 and
        // bitmap_top 9 put the first row at 6.
        const int top = baseline - glyph->bitmap_top;
        for (int row = 0; row < static_cast<int>(bitmap.rows); ++row)
            for (int col = 0; col < static_cast<int>(bitmap.width); ++col) {
                const TPoint at{left + col, top + row};
                if (!clip.Contains(at)) continue;
                // Monochrome glyphs pack eight pixels to a byte, highest bit first: column 10 is
                // bit 5 of byte 1. The bit is widened to 0 or 255 for the blend.
                const int coverage =
                    bitmap.pixel_mode == FT_PIXEL_MODE_MONO
                        ? ((bitmap.buffer[row * bitmap.pitch + col / 8] >> (7 - col % 8)) & 1) * 255
                        : bitmap.buffer[row * bitmap.pitch + col];
                if (coverage == 0) continue;
                TColor& pixel = target.Pixels[static_cast<std::size_t>(at.y) * target.Width + at.x];
                pixel = Blend(pixel, color, coverage);
            }
        penX += glyph->advance.x;
    }
}

} // namespace tk::wl
