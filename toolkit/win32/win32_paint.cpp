// Painting through a memory DC, pictures and transparent text, and the
// fonts that both painting and text measurement use.
#include "win32_platform.h"

namespace tk::win32 {

namespace {

// Draws into the back buffer, whose origin has been shifted so that client
// coordinates can be used as they are.
class GdiCanvas final : public Canvas {
  public:
    GdiCanvas(HDC dc, FontCache& fonts) : dc_(dc), fonts_(fonts) {}

    void DrawBitmap(const TBitmap& bitmap, TPoint at) override {
        if (bitmap.Width <= 0 || bitmap.Height <= 0) return;
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = bitmap.Width;
        info.bmiHeader.biHeight = -bitmap.Height; // top row first, as stored
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        // 0x00RRGGBB in memory order is a 32-bit DIB's B, G, R, unused.
        StretchDIBits(dc_, at.x, at.y, bitmap.Width, bitmap.Height, 0, 0, bitmap.Width,
                      bitmap.Height, bitmap.Pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY);
    }

    void DrawLabelText(const TFont& font, TPoint at, std::string_view text) override {
        const std::wstring wide = Widen(text);
        HGDIOBJ previous = SelectObject(dc_, fonts_.Get(font));
        SetBkMode(dc_, TRANSPARENT);
        SetTextColor(dc_, ToColorRef(font.Color));
        SetTextAlign(dc_, TA_LEFT | TA_TOP | TA_NOUPDATECP);
        TextOutW(dc_, at.x, at.y, wide.c_str(), static_cast<int>(wide.size()));
        SelectObject(dc_, previous);
    }

  private:
    HDC dc_;
    FontCache& fonts_;
};

std::wstring FontKey(const TFont& font) {
    return Widen(font.Name) + L'|' + std::to_wstring(font.Height) + L'|' +
           (font.Bold ? L'b' : L'r') + L'|' + std::to_wstring(static_cast<int>(font.Charset));
}

} // namespace

FontCache::~FontCache() {
    for (auto& [key, font] : fonts_)
        DeleteObject(font);
}

HFONT FontCache::Get(const TFont& font) {
    const std::wstring key = FontKey(font);
    if (const auto found = fonts_.find(key); found != fonts_.end()) return found->second;
    // The negative height asks for the character height, without the
    // internal leading, which is how the heights are given.
    // TFontCharset's values are GDI's own (ANSI 0, DEFAULT 1).
    HFONT created =
        CreateFontW(font.Height, 0, 0, 0, font.Bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                    static_cast<DWORD>(font.Charset), OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                    DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, Widen(font.Name).c_str());
    fonts_.emplace(key, created);
    return created;
}

void Win32Platform::PaintWindow(RulerWindow& window) {
    PAINTSTRUCT ps;
    HDC screen = BeginPaint(window.hwnd, &ps);
    const RECT& area = ps.rcPaint;
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    if (width > 0 && height > 0) {
        HDC buffer = CreateCompatibleDC(screen);
        HBITMAP pixels = CreateCompatibleBitmap(screen, width, height);
        HGDIOBJ previous = SelectObject(buffer, pixels);
        SetViewportOrgEx(buffer, -area.left, -area.top, nullptr);

        GdiCanvas canvas(buffer, fonts_);
        events_->Paint(window.id, {area.left, area.top, width, height}, canvas);

        SetViewportOrgEx(buffer, 0, 0, nullptr);
        BitBlt(screen, area.left, area.top, width, height, buffer, 0, 0, SRCCOPY);
        SelectObject(buffer, previous);
        DeleteObject(pixels);
        DeleteDC(buffer);
    }
    EndPaint(window.hwnd, &ps);
}

TSize Win32Platform::TextExtent(const TFont& font, std::string_view text) {
    const std::wstring wide = Widen(text);
    HDC dc = GetDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, fonts_.Get(font));
    SIZE size{0, 0};
    GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
    if (wide.empty()) {
        // The height of a line still counts for an empty caption.
        TEXTMETRICW metrics;
        GetTextMetricsW(dc, &metrics);
        size.cy = metrics.tmHeight;
    }
    SelectObject(dc, previous);
    ReleaseDC(nullptr, dc);
    return {size.cx, size.cy};
}

} // namespace tk::win32
