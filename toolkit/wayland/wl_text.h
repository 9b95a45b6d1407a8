// Text without a window system: fontconfig picks the face as Xft would
// (the named face or its substitute at the same pixel size and weight),
// FreeType renders its glyphs with grey antialiasing into our own pixels.
#pragma once

#include "../Types.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace tk::wl {

class Face;

// What a font is asked by: a family, an em size in pixels, and a weight.
struct FaceRequest {
    std::string family;
    double pixelSize = 12;
    bool bold = false;
};

class Fonts {
  public:
    Fonts();
    ~Fonts();
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;

    // The toolkit's description: a negative height is the em size, a
    // positive one the whole cell, which the em size is scaled down to.
    Face& Get(const TFont& font);
    Face& Get(const FaceRequest& request);
    // The advance, not the ink, and the cell's height.
    TSize Extent(Face& face, std::string_view text);
    // One line in one colour, its cell's top-left at topLeft, over the
    // pixels already in the picture, only inside clip.
    void Draw(Face& face, TBitmap& target, TRect clip, TColor color, TPoint topLeft,
              std::string_view text);

  private:
    Face& Open(const std::string& key, const FaceRequest& request);

    void* library_ = nullptr; // FT_Library, kept out of this header
    std::map<std::string, std::unique_ptr<Face>> faces_;
};

} // namespace tk::wl
