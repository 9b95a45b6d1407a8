// Win32 backend: the platform interface on the W (Unicode) API.
//
// Supports: hidden application window with the only taskbar entry; owned,
// borderless ruler windows with colour key and opacity; topmost; keys
// (Alt keys included); three mouse buttons with double clicks, leave
// tracking and capture; the system's move loop; double-buffered painting;
// tracking tooltips; periodic timers; a modeless message box with its own
// nested loop; the box and the tooltip at the DPI of the ruler's monitor.
//
// Private to toolkit/win32: the one header here that includes <windows.h>.
#pragma once

#include "../Platform.h"
#include "../PlatformEvents.h"
#include "win32_layout.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tk::win32 {

std::wstring Widen(std::string_view utf8);

using SetLayeredWindowAttributesFn = BOOL(WINAPI*)(HWND, COLORREF, BYTE, DWORD);
using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using AdjustWindowRectExForDpiFn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
using GetSystemMetricsForDpiFn = int(WINAPI*)(int, UINT);
using SystemParametersInfoForDpiFn = BOOL(WINAPI*)(UINT, UINT, void*, UINT, UINT);

// The system's lengths at a monitor's DPI: the per-monitor calls where the
// system has them, else the unscaled ones at the system's DPI.
class DpiFunctions {
  public:
    DpiFunctions();
    // The DPI of the monitor the window is on.
    int ForWindow(HWND hwnd) const;
    // A window's outer size for this client size at dpi.
    TSize OuterSize(TSize client, DWORD style, DWORD exStyle, int dpi) const;
    int Metric(int index, int dpi) const;
    std::optional<NONCLIENTMETRICSW> NonClientMetrics(int dpi) const;

  private:
    int systemDpi_;
    GetDpiForWindowFn forWindow_ = nullptr;
    AdjustWindowRectExForDpiFn adjust_ = nullptr;
    GetSystemMetricsForDpiFn metric_ = nullptr;
    SystemParametersInfoForDpiFn parameters_ = nullptr;
};

// A rectangle as the system gives it (edges), as the toolkit keeps it.
inline TRect FromRect(const RECT& r) {
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

// 0xRRGGBB as the toolkit writes colours, to GDI's 0x00BBGGRR.
constexpr COLORREF ToColorRef(TColor color) {
    return RGB((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF);
}

// Fonts are created once per distinct description and kept for the run:
// the program uses three.
class FontCache {
  public:
    FontCache() = default;
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;
    ~FontCache();
    HFONT Get(const TFont& font);

  private:
    std::map<std::wstring, HFONT> fonts_;
};

class Win32Platform;

struct RulerWindow {
    Win32Platform* platform = nullptr;
    HWND hwnd = nullptr;
    WindowId id = WindowId::None;
    HCURSOR cursor = nullptr;
    bool trackingLeave = false;
    // Inside our own SetWindowPos: the place it leaves the window at is the
    // answer, reported once the call returns.
    bool placing = false;
    // The layered look, set in one call whenever either part changes.
    bool layered = false;
    std::optional<COLORREF> colorKey;
    BYTE opacity = 255;
};

struct MessageBoxWindow {
    Win32Platform* platform = nullptr;
    DialogId id = DialogId::None;
    HWND hwnd = nullptr;
    HWND button = nullptr;
    TMsgDlgType kind = mtInformation;
    // Both made for the box's DPI, again whenever it changes.
    HICON icon = nullptr;
    HFONT font = nullptr;
    std::wstring text;
    int dpi = kBaseDpi;
    MessageBoxLayout layout;
    // Inside our own SetWindowPos: who moved it, should its DPI change.
    std::optional<BoxMove> moving;
    TModalResult result = mrNone;

    MessageBoxWindow() = default;
    MessageBoxWindow(const MessageBoxWindow&) = delete;
    MessageBoxWindow& operator=(const MessageBoxWindow&) = delete;
    ~MessageBoxWindow();
};

class Win32Platform final : public Platform {
  public:
    Win32Platform();
    ~Win32Platform() override;

    void Attach(PlatformEvents& events) override;
    void SetApplicationTitle(std::string_view title) override;
    void SetApplicationIcon(const std::vector<TIconImage>& images) override;
    void ShowApplicationWindow() override;
    void WaitEvents() override;

    WindowId NewWindow(const WindowSpec& request) override;
    void DisposeWindow(WindowId window) override;
    bool HasLayeredService() const override { return setLayered_ != nullptr; }
    void SetColorKey(WindowId window, TColor key, const KeyMask& mask) override;
    void SetOpacity(WindowId window, std::uint8_t opacity) override;
    void SetTopmost(WindowId window, bool topmost) override;
    TSize VirtualScreenSize() const override;
    void MoveWindowTo(WindowId window, TPoint topLeft) override;
    void ShowAndActivate(WindowId window) override;
    void HideWindow(WindowId window) override;
    void ActivateWindow(WindowId window) override;
    void EnableInput(WindowId window, bool enabled) override;
    void Invalidate(WindowId window, TRect rect) override;
    void SetWindowCursor(WindowId window, TCursor cursor) override;
    void SetMouseCapture(WindowId window) override;
    void ReleaseMouseCapture() override;
    void BeginSystemMove(WindowId window) override;

    TSize TextExtent(const TFont& font, std::string_view text) override;

    void ShowTooltip(std::string_view text, TPoint screenPos) override;
    void HideTooltip() override;

    TimerId StartTimer(unsigned intervalMs) override;
    void StopTimer(TimerId timer) override;

    DialogId NewDialog(const DialogSpec& request) override;
    TSize DialogSize(DialogId dialog) const override;
    ModalOutcome RunDialog(DialogId dialog, TPoint topLeft) override;
    void MoveDialog(DialogId dialog, TPoint topLeft) override;
    void EndDialog(DialogId dialog, TModalResult result) override;
    void DisposeDialog(DialogId dialog) override;

    // --- used by the window procedures ----------------------------------
    PlatformEvents& Events() { return *events_; }
    HINSTANCE Instance() const { return instance_; }
    HWND ApplicationWindow() const { return appWindow_; }
    FontCache& Fonts() { return fonts_; }
    LRESULT ApplicationProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT RulerProc(RulerWindow& window, UINT msg, WPARAM wParam, LPARAM lParam);
    // The box's monitor changed its DPI: lay it out again for that DPI.
    void BoxDpiChanged(MessageBoxWindow& box, int dpi, const RECT& suggested);
    void ReportBoxResized(MessageBoxWindow& box);

  private:
    void RegisterClasses();
    void CreateApplicationWindow();
    void LoadApplicationIcon();
    void DispatchOne(const MSG& msg);
    RulerWindow* Find(WindowId window) const;
    HWND HandleOf(WindowId window) const;
    RulerWindow* MainRulerWindow() const;
    HWND MainWindow() const;
    WindowId MainWindowId() const;
    void ApplyIcons(HWND hwnd) const;
    void ForwardActivation();

    void ReportKey(RulerWindow& window, WPARAM key);
    void ReportKeyUp(RulerWindow& window, WPARAM key);
    void ReportMouseDown(RulerWindow& window, TMouseButton button, bool isDouble, WPARAM wParam,
                         LPARAM lParam);
    void ReportMouseUp(RulerWindow& window, TMouseButton button, WPARAM wParam, LPARAM lParam);
    void ReportMouseMove(RulerWindow& window, WPARAM wParam, LPARAM lParam);
    void ReportPlace(RulerWindow& window);
    void ApplyLayered(RulerWindow& window);
    MessageBoxWindow* FindDialog(DialogId dialog) const;
    void LayOutBox(MessageBoxWindow& box, int dpi);
    void ApplyBoxLayout(MessageBoxWindow& box);
    TSize BoxOuterSize(const MessageBoxWindow& box) const;
    void PlaceBox(MessageBoxWindow& box, TPoint topLeft, BoxMove move, UINT flags);
    void RulerDpiChanged(RulerWindow& window, const RECT& suggested);
    void PaintWindow(RulerWindow& window);

    void EnsureTooltip();
    void SetTooltipFont(int dpi);

    PlatformEvents* events_ = nullptr;
    HINSTANCE instance_ = nullptr;
    HWND appWindow_ = nullptr;
    HICON largeIcon_ = nullptr;
    HICON smallIcon_ = nullptr;
    bool ownsIcons_ = false;
    SetLayeredWindowAttributesFn setLayered_ = nullptr;
    FontCache fonts_;
    DpiFunctions dpi_;

    std::map<std::uint32_t, std::unique_ptr<RulerWindow>> windows_;
    std::uint32_t nextWindowId_ = 1;

    HWND tooltip_ = nullptr;
    std::wstring tooltipText_;
    // The status font at the DPI it was made for, the tooltip's font.
    HFONT tooltipFont_ = nullptr;
    int tooltipDpi_ = 0;

    std::uint32_t nextTimerId_ = 1;

    std::map<std::uint32_t, std::unique_ptr<MessageBoxWindow>> dialogs_;
    std::uint32_t nextDialogId_ = 1;
    HWND runningDialog_ = nullptr;
};

// The one way a window procedure finds its object: the pointer given to
// CreateWindowExW is kept in GWLP_USERDATA at WM_NCCREATE. Messages before
// it, and after the object has let go (GWLP_USERDATA set to 0), go to
// DefWindowProcW.
template <class Object, LRESULT (*Handle)(Object&, HWND, UINT, WPARAM, LPARAM)>
LRESULT CALLBACK WindowProcOf(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE)
        SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(
                              reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams));
    auto* object = reinterpret_cast<Object*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (object == nullptr) return DefWindowProcW(hwnd, msg, wParam, lParam);
    return Handle(*object, hwnd, msg, wParam, lParam);
}

// Helpers shared by the files of this backend.
void RegisterRulerClass(HINSTANCE instance);
void RegisterMessageBoxClass(HINSTANCE instance);
TShiftState KeyboardShiftState();
TShiftState MouseShiftState(WPARAM wParam);
TPoint ClientPoint(LPARAM lParam);

extern const wchar_t kApplicationClass[];
extern const wchar_t kRulerClass[];
extern const wchar_t kMessageBoxClass[];

} // namespace tk::win32
