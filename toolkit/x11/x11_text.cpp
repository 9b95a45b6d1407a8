#include "x11_platform.h"

#include "x11_fontmatch.h"

#include <cstdlib>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace tk::x11 {

namespace {

std::string FontKey(const TFont& font) {
    return font.Name + '/' + std::to_string(font.Height) + (font.Bold ? "/bold" : "/regular");
}

bool SameAsAtBuild(const std::string& path, const struct stat* now) {
    for (const FontDirStamp& stamp : FontDirsAtBuild()) {
        if (stamp.Path != path) continue;
        if (now == nullptr) return stamp.Seconds == -1;
        return stamp.Seconds == now->st_mtim.tv_sec && stamp.Nanoseconds == now->st_mtim.tv_nsec;
    }
    // Not seen by the build: only a directory that does not exist is harmless.
    return now == nullptr;
}

bool DirUnchanged(const std::string& path) {
    struct stat info {};
    return SameAsAtBuild(path, stat(path.c_str(), &info) == 0 ? &info : nullptr);
}

// The running user's own font and configuration places, which the build
// (another user, another machine) may not have seen; found from HOME, as
// fontconfig itself finds them.
bool UserDirsUnchanged() {
    const char* homeVariable = std::getenv("HOME");
    if (homeVariable == nullptr) return true;
    const std::string home = homeVariable;
    for (const char* below : {"/.local/share/fonts", "/.fonts", "/.config/fontconfig"})
        if (!DirUnchanged(home + below)) return false;
    return true;
}

// The face the build matched for this font, opened without loading
// fontconfig's configuration; null when the build did not ask for it or its
// file is gone.
XftFont* OpenPrematched(Display* display, int screen, const TFont& font, double pixelSize) {
    static const bool usable = FontSetupUnchangedSinceBuild();
    if (!usable) return nullptr;
    const auto unparsed = PrematchedFace(font.Name, pixelSize, font.Bold);
    if (!unparsed) return nullptr;
    const std::string text(*unparsed);
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(text.c_str()));
    if (pattern == nullptr) return nullptr;
    FcChar8* file = nullptr;
    if (FcPatternGetString(pattern, FC_FILE, 0, &file) != FcResultMatch ||
        access(reinterpret_cast<const char*>(file), R_OK) != 0) {
        FcPatternDestroy(pattern);
        return nullptr;
    }
    // The display's part of the match (resolution, subpixel order, X
    // resources), as XftFontMatch adds it.
    XftDefaultSubstitute(display, screen, pattern);
    XftFont* opened = XftFontOpenPattern(display, pattern); // owns the pattern from here
    if (opened == nullptr) FcPatternDestroy(pattern);
    return opened;
}

} // namespace

bool FontSetupUnchangedSinceBuild() {
    for (const FontDirStamp& stamp : FontDirsAtBuild())
        if (!DirUnchanged(std::string(stamp.Path))) return false;
    return UserDirsUnchanged();
}

namespace {

XftFont* OpenFont(Display* display, int screen, const TFont& font, double pixelSize) {
    if (XftFont* prematched = OpenPrematched(display, screen, font, pixelSize)) return prematched;
    // Xft asks fontconfig for the best match: the face itself, or its
    // configured substitute at the same size and weight.
    return XftFontOpen(display, screen, XFT_FAMILY, XftTypeString, font.Name.c_str(),
                       XFT_PIXEL_SIZE, XftTypeDouble, pixelSize, XFT_WEIGHT, XftTypeInteger,
                       font.Bold ? XFT_WEIGHT_BOLD : XFT_WEIGHT_MEDIUM, XFT_ANTIALIAS, XftTypeBool,
                       True, nullptr);
}

} // namespace

FontCache::~FontCache() {
    for (const auto& [key, font] : fonts_)
        XftFontClose(display_, font);
}

XftFont* FontCache::Get(const TFont& font) {
    const std::string key = FontKey(font);
    if (auto found = fonts_.find(key); found != fonts_.end()) return found->second;
    // A negative height is the character height, which is the em size; a
    // positive one is the whole cell, which the em size is scaled down to.
    const int height = font.Height == 0 ? 13 : font.Height;
    XftFont* opened = OpenFont(display_, screen_, font, height < 0 ? -height : height);
    if (opened != nullptr && height > 0 && opened->ascent + opened->descent > height) {
        const double em = double(height) * height / (opened->ascent + opened->descent);
        XftFontClose(display_, opened);
        opened = OpenFont(display_, screen_, font, em);
    }
    if (opened == nullptr)
        throw std::runtime_error("no font found for \"" + font.Name +
                                 "\" nor any substitute (is fontconfig installed?)");
    fonts_[key] = opened;
    return opened;
}

XftFont* FontCache::Get(const std::string& pattern) {
    if (auto found = fonts_.find(pattern); found != fonts_.end()) return found->second;
    XftFont* opened = XftFontOpenName(display_, screen_, pattern.c_str());
    if (opened == nullptr) throw std::runtime_error("no font found for \"" + pattern + "\"");
    fonts_[pattern] = opened;
    return opened;
}

TSize FontCache::Extent(XftFont* font, std::string_view text) const {
    XGlyphInfo info{};
    XftTextExtentsUtf8(display_, font, reinterpret_cast<const FcChar8*>(text.data()),
                       static_cast<int>(text.size()), &info);
    // The advance, not the ink: what the text takes up on its line, as the
    // Windows text extent measures it.
    return {info.xOff, font->ascent + font->descent};
}

TSize X11Platform::TextExtent(const TFont& font, std::string_view text) {
    XftFont* face = fonts_->Get(font);
    return fonts_->Extent(face, text);
}

PixmapCanvas::PixmapCanvas(X11Platform& platform, Drawable target, XftDraw* draw, TRect clip)
    : platform_(platform), target_(target), draw_(draw), clip_(clip) {}

void PixmapCanvas::DrawBitmap(const TBitmap& bitmap, TPoint at) {
    const TRect area = clip_.Intersect({at.x, at.y, bitmap.Width, bitmap.Height});
    if (area.Empty()) return;
    XCopyArea(platform_.Dpy(), platform_.BitmapPixmap(bitmap), target_, platform_.Gc(),
              area.left - at.x, area.top - at.y, static_cast<unsigned>(area.width),
              static_cast<unsigned>(area.height), area.left, area.top);
}

void PixmapCanvas::DrawLabelText(const TFont& font, TPoint at, std::string_view text) {
    if (text.empty()) return;
    XftFont* face = platform_.Fonts().Get(font);
    XRectangle clip{static_cast<short>(clip_.left), static_cast<short>(clip_.top),
                    static_cast<unsigned short>(clip_.width),
                    static_cast<unsigned short>(clip_.height)};
    XftDrawSetClipRectangles(draw_, 0, 0, &clip, 1);
    XftColor color{};
    const XRenderColor value = ToRenderColor(font.Color);
    XftColorAllocValue(platform_.Dpy(), platform_.DefaultVis(), platform_.DefaultCmap(), &value,
                       &color);
    XftDrawStringUtf8(draw_, &color, face, at.x, at.y + face->ascent,
                      reinterpret_cast<const FcChar8*>(text.data()), static_cast<int>(text.size()));
    XftColorFree(platform_.Dpy(), platform_.DefaultVis(), platform_.DefaultCmap(), &color);
    XftDrawSetClip(draw_, nullptr);
}

} // namespace tk::x11
