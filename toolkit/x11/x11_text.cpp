#include "x11_platform.h"

#include <cstdint>
#include <cstdlib>
#include <future>
#include <poll.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace tk::x11 {

namespace {

std::string FontKey(const TFont& font) {
    return font.Name + '/' + std::to_string(font.Height) + (font.Bold ? "/bold" : "/regular");
}

XftFont* OpenFont(Display* display, int screen, const TFont& font, double pixelSize) {
    // Xft asks fontconfig for the best match: the face itself, or its
    // configured substitute at the same size and weight.
    return XftFontOpen(display, screen, XFT_FAMILY, XftTypeString, font.Name.c_str(),
                       XFT_PIXEL_SIZE, XftTypeDouble, pixelSize, XFT_WEIGHT, XftTypeInteger,
                       font.Bold ? XFT_WEIGHT_BOLD : XFT_WEIGHT_MEDIUM, XFT_ANTIALIAS, XftTypeBool,
                       True, nullptr);
}

// FreeType's modules are set up beside it: they need no configuration, and
// the first face would wait for them. Done, the thread makes `loaded`
// readable. Without a thread to be had, the first font loads both.
std::future<void> LoadConfigurationAside(int loaded) {
    const auto load = [loaded] {
        FcInit();
        XftInitFtLibrary();
        // Wakes the loop; were the write to fail, its next event would.
        const std::uint64_t done = 1;
        if (loaded >= 0) static_cast<void>(!write(loaded, &done, sizeof done));
    };
    try {
        return std::async(std::launch::async, load);
    } catch (const std::system_error&) {
        return std::async(std::launch::deferred, load);
    }
}

} // namespace

FontCache::FontCache(Display* display, int screen, std::string storePath)
    : display_(display), screen_(screen), stored_(std::move(storePath)) {}

FontCache::~FontCache() {
    // fontconfig's thread must not outlive the program's last use of it.
    if (configuration_.valid()) configuration_.get();
    if (loaded_ >= 0) close(loaded_);
    for (const auto& [key, font] : fonts_)
        XftFontClose(display_, font);
}

void FontCache::StartConfiguration() {
    if (configured_ || configuration_.valid()) return;
    loaded_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    configuration_ = LoadConfigurationAside(loaded_);
}

bool FontCache::Loading() const {
    // A load with nothing to tell its end (no eventfd, or no thread) is
    // waited for by the first font, as before.
    if (loaded_ < 0 || configured_ || !configuration_.valid() ||
        configuration_.wait_for(std::chrono::seconds(0)) == std::future_status::deferred)
        return false;
    // The descriptor, not the future: it is the thread's last act, and the
    // future is ready a moment later, so the loop woken by it would find the
    // fonts still loading and poll the readable descriptor again at once.
    pollfd done{loaded_, POLLIN, 0};
    return poll(&done, 1, 0) == 0;
}

void FontCache::WaitForConfiguration() {
    if (configured_) return;
    StartConfiguration();
    configuration_.get();
    configured_ = true;
}

XftFont* FontCache::Get(const TFont& font) {
    const std::string key = FontKey(font);
    if (auto found = fonts_.find(key); found != fonts_.end()) return found->second;
    XftFont* opened = configured_ ? nullptr : OpenStored(key);
    if (opened != nullptr)
        unchecked_.push_back(font);
    else
        opened = Match(font, key);
    fonts_[key] = opened;
    return opened;
}

XftFont* FontCache::OpenStored(const std::string& key) {
    const std::string* stored = stored_.Find(key);
    if (stored == nullptr) return nullptr;
    // The pattern as fontconfig matched it, its file's path included: opening
    // it needs FreeType, not the configuration.
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(stored->c_str()));
    if (pattern == nullptr || !XftInitFtLibrary()) return nullptr;
    // The face takes the pattern; a face that fails to open (its file gone)
    // leaves it to us, and fontconfig is waited for after all.
    XftFont* opened = XftFontOpenPattern(display_, pattern);
    if (opened == nullptr) FcPatternDestroy(pattern);
    return opened;
}

XftFont* FontCache::Match(const TFont& font, const std::string& key) {
    WaitForConfiguration();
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
    if (FcChar8* matched = FcNameUnparse(opened->pattern)) {
        stored_.Put(key, reinterpret_cast<const char*>(matched));
        std::free(matched);
    }
    return opened;
}

bool FontCache::CheckStoredFaces() {
    // Asked at each turn of the loop: nothing to ask of the thread when no
    // stored face waits for its check.
    if (unchecked_.empty()) return false;
    if (!configured_ && (!configuration_.valid() || Loading())) return false;
    bool changed = false;
    for (const TFont& font : std::exchange(unchecked_, {})) {
        const std::string key = FontKey(font);
        XftFont*& shown = fonts_[key];
        // Xft gives the face it has open for a pattern that renders the
        // same: the same face, or another one.
        XftFont* matched = nullptr;
        try {
            matched = Match(font, key);
        } catch (const std::runtime_error&) {
            // fontconfig finds no font now: the face shown stays.
            continue;
        }
        if (matched == shown) {
            XftFontClose(display_, matched);
            continue;
        }
        XftFontClose(display_, shown);
        shown = matched;
        changed = true;
    }
    stored_.Save();
    return changed;
}

XftFont* FontCache::Get(const std::string& pattern) {
    if (auto found = fonts_.find(pattern); found != fonts_.end()) return found->second;
    WaitForConfiguration();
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

void FontCache::Draw(XftDraw* draw, XftFont* face, TColor color, TPoint topLeft,
                     std::string_view text) const {
    Visual* visual = DefaultVisual(display_, screen_);
    const Colormap colormap = DefaultColormap(display_, screen_);
    XftColor xftColor{};
    const XRenderColor value = ToRenderColor(color);
    XftColorAllocValue(display_, visual, colormap, &value, &xftColor);
    XftDrawStringUtf8(draw, &xftColor, face, topLeft.x, topLeft.y + face->ascent,
                      reinterpret_cast<const FcChar8*>(text.data()), static_cast<int>(text.size()));
    XftColorFree(display_, visual, colormap, &xftColor);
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
    platform_.Fonts().Draw(draw_, face, font.Color, at, text);
    XftDrawSetClip(draw_, nullptr);
}

} // namespace tk::x11
