// The common-controls tooltip in tracking mode. The toolkit owns the timing
// (when to show, when to hide); the control only draws the tip where told,
// in the system's tooltip colours.
#include "win32_platform.h"

#include <commctrl.h>

namespace tk::win32 {

namespace {

constexpr UINT_PTR kToolId = 1;

TOOLINFOW ToolInfo(HWND owner, wchar_t* text) {
    TOOLINFOW tool{};
    // The version-2 size is understood by every comctl32, 5.8 and 6 alike.
#ifdef TTTOOLINFOW_V2_SIZE
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
#else
    tool.cbSize = sizeof(tool);
#endif
    tool.uFlags = TTF_TRACK | TTF_ABSOLUTE;
    tool.hwnd = owner;
    tool.uId = kToolId;
    tool.lpszText = text;
    return tool;
}

} // namespace

void Win32Platform::EnsureTooltip() {
    if (tooltip_ != nullptr) return;
    tooltip_ =
        CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                        WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, appWindow_, nullptr, instance_, nullptr);
    if (tooltip_ == nullptr) return;
    TOOLINFOW tool = ToolInfo(appWindow_, const_cast<wchar_t*>(L""));
    SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

// The font the system's tips use (the status font) at the DPI of the
// ruler's monitor, made again when that DPI changes.
void Win32Platform::SetTooltipFont(int dpi) {
    if (tooltip_ == nullptr || dpi == tooltipDpi_) return;
    const auto metrics = dpi_.NonClientMetrics(dpi);
    HFONT font = metrics ? CreateFontIndirectW(&metrics->lfStatusFont) : nullptr;
    if (font == nullptr) return;
    SendMessageW(tooltip_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    if (tooltipFont_ != nullptr) DeleteObject(tooltipFont_);
    tooltipFont_ = font;
    tooltipDpi_ = dpi;
}

void Win32Platform::ShowTooltip(std::string_view text, TPoint screenPos) {
    EnsureTooltip();
    if (tooltip_ == nullptr) return;
    const int dpi = dpi_.ForWindow(MainWindow());
    SetTooltipFont(dpi);
    tooltipText_ = Widen(text);
    TOOLINFOW tool = ToolInfo(appWindow_, tooltipText_.data());
    SendMessageW(tooltip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    const TPoint at = TooltipPlace(screenPos, dpi);
    SendMessageW(tooltip_, TTM_TRACKPOSITION, 0, MAKELPARAM(at.x, at.y));
    SendMessageW(tooltip_, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
}

void Win32Platform::HideTooltip() {
    if (tooltip_ == nullptr) return;
    TOOLINFOW tool = ToolInfo(appWindow_, nullptr);
    SendMessageW(tooltip_, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tool));
}

} // namespace tk::win32
