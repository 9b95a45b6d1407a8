// Ruler windows: creation, the layered look, stacking, placement, input and
// the window procedure that turns messages into PlatformEvents reports.
#include "win32_platform.h"

#include <windowsx.h>

#include <algorithm>
#include <stdexcept>

namespace tk::win32 {

namespace {

LRESULT RulerMessage(RulerWindow& window, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    window.hwnd = hwnd;
    return window.platform->RulerProc(window, msg, wParam, lParam);
}

// The move command with 9 in its low bits, sent to the window itself: the
// system's move loop follows the pointer from where it is.
constexpr WPARAM kMoveByPointer = SC_MOVE | 9;

bool IsDown(int virtualKey) {
    return (GetKeyState(virtualKey) & 0x8000) != 0;
}

HCURSOR SystemCursor(TCursor cursor) {
    switch (cursor) {
    case crSizeAll:
        return LoadCursorW(nullptr, IDC_SIZEALL);
    case crHandPoint:
        return LoadCursorW(nullptr, IDC_HAND);
    case crArrow:
    case crDefault:
        break;
    }
    return LoadCursorW(nullptr, IDC_ARROW);
}

bool PointerIsOver(HWND hwnd) {
    POINT pointer;
    return GetCursorPos(&pointer) && WindowFromPoint(pointer) == hwnd;
}

} // namespace

void RegisterRulerClass(HINSTANCE instance) {
    WNDCLASSEXW ruler{};
    ruler.cbSize = sizeof(ruler);
    // Without CS_DBLCLKS the second press of a double click would still
    // come as a press, but the toolkit could not tell it was one.
    ruler.style = CS_DBLCLKS;
    ruler.lpfnWndProc = WindowProcOf<RulerWindow, RulerMessage>;
    ruler.hInstance = instance;
    ruler.hCursor = nullptr; // WM_SETCURSOR decides, per control
    ruler.hbrBackground = nullptr;
    ruler.lpszClassName = kRulerClass;
    if (RegisterClassExW(&ruler) == 0) throw std::runtime_error("cannot register window class");
}

TShiftState KeyboardShiftState() {
    TShiftState shift = 0;
    if (IsDown(VK_SHIFT)) shift |= ssShift;
    if (IsDown(VK_CONTROL)) shift |= ssCtrl;
    if (IsDown(VK_MENU)) shift |= ssAlt;
    return shift;
}

TShiftState MouseShiftState(WPARAM wParam) {
    TShiftState shift = 0;
    if (wParam & MK_SHIFT) shift |= ssShift;
    if (wParam & MK_CONTROL) shift |= ssCtrl;
    if (IsDown(VK_MENU)) shift |= ssAlt;
    if (wParam & MK_LBUTTON) shift |= ssLeft;
    if (wParam & MK_RBUTTON) shift |= ssRight;
    if (wParam & MK_MBUTTON) shift |= ssMiddle;
    return shift;
}

TPoint ClientPoint(LPARAM lParam) {
    return {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
}

RulerWindow* Win32Platform::Find(WindowId window) const {
    const auto found = windows_.find(static_cast<std::uint32_t>(window));
    return found == windows_.end() ? nullptr : found->second.get();
}

HWND Win32Platform::HandleOf(WindowId window) const {
    const RulerWindow* found = Find(window);
    return found == nullptr ? nullptr : found->hwnd;
}

WindowId Win32Platform::NewWindow(const WindowSpec& request) {
    auto window = std::make_unique<RulerWindow>();
    window->platform = this;
    window->id = static_cast<WindowId>(nextWindowId_);
    window->cursor = LoadCursorW(nullptr, IDC_ARROW);
    // Not layered yet: the layered style is added together with the first
    // key and opacity, so the window never shows with a default opacity.
    // Owned by the application window, so it gets no taskbar entry.
    HWND hwnd = CreateWindowExW(0, kRulerClass, Widen(request.Title).c_str(), WS_POPUP,
                                request.Position.x, request.Position.y, request.Size.cx,
                                request.Size.cy, appWindow_, nullptr, instance_, window.get());
    if (hwnd == nullptr) return WindowId::None;
    ApplyIcons(hwnd);
    ++nextWindowId_;
    const WindowId id = window->id;
    windows_.emplace(static_cast<std::uint32_t>(id), std::move(window));
    return id;
}

void Win32Platform::DisposeWindow(WindowId window) {
    const auto found = windows_.find(static_cast<std::uint32_t>(window));
    if (found == windows_.end()) return;
    // Detach first: the messages that destruction sends are not reported.
    SetWindowLongPtrW(found->second->hwnd, GWLP_USERDATA, 0);
    DestroyWindow(found->second->hwnd);
    windows_.erase(found);
}

void Win32Platform::SetColorKey(WindowId window, TColor key, const KeyMask&) {
    // The layered colour key cuts the window's shape and lets the mouse
    // through by itself; the mask has nothing left to do here.
    RulerWindow* found = Find(window);
    if (found == nullptr || found->colorKey == ToColorRef(key)) return;
    found->colorKey = ToColorRef(key);
    // Applied with the opacity, in one call, once the window is layered.
    if (found->layered) ApplyLayered(*found);
}

void Win32Platform::SetOpacity(WindowId window, std::uint8_t opacity) {
    RulerWindow* found = Find(window);
    if (found == nullptr) return;
    found->opacity = opacity;
    ApplyLayered(*found);
}

void Win32Platform::ApplyLayered(RulerWindow& window) {
    if (setLayered_ == nullptr) return;
    // The layered style comes with the first key and opacity, so the
    // window never shows with a default opacity.
    const LONG_PTR exStyle = GetWindowLongPtrW(window.hwnd, GWL_EXSTYLE);
    if ((exStyle & WS_EX_LAYERED) == 0)
        SetWindowLongPtrW(window.hwnd, GWL_EXSTYLE, exStyle | WS_EX_LAYERED);
    window.layered = true;
    const DWORD flags = LWA_ALPHA | (window.colorKey ? LWA_COLORKEY : 0);
    setLayered_(window.hwnd, window.colorKey.value_or(0), window.opacity, flags);
}

void Win32Platform::SetTopmost(WindowId window, bool topmost) {
    HWND hwnd = HandleOf(window);
    if (hwnd == nullptr) return;
    SetWindowPos(hwnd, topmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void Win32Platform::MoveWindowTo(WindowId window, TPoint topLeft) {
    RulerWindow* found = Find(window);
    if (found == nullptr) return;
    // Windows answers inside the call: where the window is when it returns.
    found->placing = true;
    SetWindowPos(found->hwnd, nullptr, topLeft.x, topLeft.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
    found->placing = false;
    ReportPlace(*found);
}

void Win32Platform::ShowAndActivate(WindowId window) {
    HWND hwnd = HandleOf(window);
    if (hwnd == nullptr) return;
    ShowWindow(hwnd, SW_SHOW);
    SetForegroundWindow(hwnd);
    SetActiveWindow(hwnd);
}

void Win32Platform::HideWindow(WindowId window) {
    if (HWND hwnd = HandleOf(window)) ShowWindow(hwnd, SW_HIDE);
}

void Win32Platform::ActivateWindow(WindowId window) {
    HWND hwnd = HandleOf(window);
    if (hwnd == nullptr) return;
    SetForegroundWindow(hwnd);
    SetActiveWindow(hwnd);
}

void Win32Platform::EnableInput(WindowId window, bool enabled) {
    if (HWND hwnd = HandleOf(window)) EnableWindow(hwnd, enabled ? TRUE : FALSE);
}

void Win32Platform::Invalidate(WindowId window, TRect rect) {
    HWND hwnd = HandleOf(window);
    if (hwnd == nullptr || rect.Empty()) return;
    const RECT area{rect.left, rect.top, rect.Right(), rect.Bottom()};
    InvalidateRect(hwnd, &area, FALSE);
}

void Win32Platform::SetWindowCursor(WindowId window, TCursor cursor) {
    RulerWindow* found = Find(window);
    if (found == nullptr) return;
    found->cursor = SystemCursor(cursor);
    // WM_SETCURSOR came before the move that made the toolkit choose this
    // one; set it now rather than on the next move.
    if (GetCapture() == found->hwnd || PointerIsOver(found->hwnd)) SetCursor(found->cursor);
}

void Win32Platform::SetMouseCapture(WindowId window) {
    if (HWND hwnd = HandleOf(window)) SetCapture(hwnd);
}

void Win32Platform::ReleaseMouseCapture() {
    ReleaseCapture();
}

void Win32Platform::BeginSystemMove(WindowId window) {
    // Through the window's own procedure, which leaves it to DefWindowProc:
    // the system's modal move loop runs and returns after the release.
    if (HWND hwnd = HandleOf(window)) SendMessageW(hwnd, WM_SYSCOMMAND, kMoveByPointer, 0);
}

void Win32Platform::ReportKey(RulerWindow& window, WPARAM key) {
    events_->KeyDown(window.id, static_cast<Word>(key), KeyboardShiftState());
}

void Win32Platform::ReportKeyUp(RulerWindow& window, WPARAM key) {
    events_->KeyUp(window.id, static_cast<Word>(key), KeyboardShiftState());
}

void Win32Platform::ReportMouseDown(RulerWindow& window, TMouseButton button, bool isDouble,
                                    WPARAM wParam, LPARAM lParam) {
    TShiftState shift = MouseShiftState(wParam);
    if (isDouble) shift |= ssDouble;
    events_->MouseDown(window.id, button, shift, ClientPoint(lParam));
}

void Win32Platform::ReportMouseUp(RulerWindow& window, TMouseButton button, WPARAM wParam,
                                  LPARAM lParam) {
    events_->MouseUp(window.id, button, MouseShiftState(wParam), ClientPoint(lParam));
}

void Win32Platform::ReportMouseMove(RulerWindow& window, WPARAM wParam, LPARAM lParam) {
    if (!window.trackingLeave) {
        TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, window.hwnd, 0};
        window.trackingLeave = TrackMouseEvent(&track) != FALSE;
    }
    events_->MouseMove(window.id, MouseShiftState(wParam), ClientPoint(lParam));
}

// Moved onto a monitor of another scale (by the system's move loop, by
// keys, by the system): the window keeps its device pixels at the place
// the system suggests. The place is reported as any other the system
// gives, inside our own move as that move's answer. A tip that is up is
// drawn in the new DPI's font.
void Win32Platform::RulerDpiChanged(RulerWindow& window, const RECT& suggested) {
    RECT bounds;
    if (!GetWindowRect(window.hwnd, &bounds)) return;
    const TRect now = FromRect(bounds);
    const DpiChangeAnswer answer =
        RulerAfterDpiChange({now.width, now.height}, FromRect(suggested));
    SetWindowPos(window.hwnd, nullptr, answer.Bounds.left, answer.Bounds.top, answer.Bounds.width,
                 answer.Bounds.height, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
    if (window.hwnd == MainWindow()) SetTooltipFont(dpi_.ForWindow(window.hwnd));
}

void Win32Platform::ReportPlace(RulerWindow& window) {
    RECT bounds;
    if (GetWindowRect(window.hwnd, &bounds))
        events_->WindowPlaced(window.id, {bounds.left, bounds.top});
}

LRESULT Win32Platform::RulerProc(RulerWindow& window, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND hwnd = window.hwnd;
    if (events_ == nullptr) return DefWindowProcW(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_PAINT:
        PaintWindow(window);
        return 0;
    case WM_ERASEBKGND:
        return 1; // the paint covers every pixel
    // Reported, then left to the system: Alt+F4 and the other system keys
    // keep working.
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        ReportKey(window, wParam);
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        ReportKeyUp(window, wParam);
        break;
    case WM_LBUTTONDOWN:
        ReportMouseDown(window, mbLeft, false, wParam, lParam);
        return 0;
    case WM_RBUTTONDOWN:
        ReportMouseDown(window, mbRight, false, wParam, lParam);
        return 0;
    case WM_MBUTTONDOWN:
        ReportMouseDown(window, mbMiddle, false, wParam, lParam);
        return 0;
    case WM_LBUTTONDBLCLK:
        ReportMouseDown(window, mbLeft, true, wParam, lParam);
        return 0;
    case WM_RBUTTONDBLCLK:
        ReportMouseDown(window, mbRight, true, wParam, lParam);
        return 0;
    case WM_MBUTTONDBLCLK:
        ReportMouseDown(window, mbMiddle, true, wParam, lParam);
        return 0;
    case WM_LBUTTONUP:
        ReportMouseUp(window, mbLeft, wParam, lParam);
        return 0;
    case WM_RBUTTONUP:
        ReportMouseUp(window, mbRight, wParam, lParam);
        return 0;
    case WM_MBUTTONUP:
        ReportMouseUp(window, mbMiddle, wParam, lParam);
        return 0;
    case WM_MOUSEMOVE:
        ReportMouseMove(window, wParam, lParam);
        return 0;
    case WM_MOUSELEAVE:
        window.trackingLeave = false;
        events_->MouseLeave(window.id);
        return 0;
    case WM_SETCURSOR:
        if (LOWORD(lParam) == HTCLIENT) {
            SetCursor(window.cursor);
            return TRUE;
        }
        break;
    // Every place the system puts the window at by itself: each step of
    // the move loop, and where the loop left it.
    case WM_WINDOWPOSCHANGED:
        if (!window.placing &&
            (reinterpret_cast<const WINDOWPOS*>(lParam)->flags & SWP_NOMOVE) == 0)
            ReportPlace(window);
        break;
    case WM_EXITSIZEMOVE:
        ReportPlace(window);
        break;
    case WM_DPICHANGED:
        RulerDpiChanged(window, *reinterpret_cast<const RECT*>(lParam));
        return 0;
    case WM_CLOSE:
        events_->CloseRequest(window.id);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

} // namespace tk::win32
