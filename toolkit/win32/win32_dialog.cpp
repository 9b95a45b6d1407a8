// The message box: a window of our own rather than MessageBox(), because
// the system's box moves itself onto the screen and runs a loop we cannot
// see into. Ours goes exactly where the toolkit puts it and runs a nested
// loop that keeps delivering timer ticks.
#include "win32_platform.h"

#include <algorithm>
#include <stdexcept>

namespace tk::win32 {

MessageBoxWindow::~MessageBoxWindow() {
    if (hwnd != nullptr) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        DestroyWindow(hwnd);
    }
    if (font != nullptr) DeleteObject(font);
    if (icon != nullptr) DestroyIcon(icon);
}

namespace {

constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
// Posted to the box by itself: its DPI changed while it was being shown,
// and the toolkit is to centre it again by its new size, from the loop
// rather than from inside the call that showed it.
constexpr UINT kPlaceAgain = WM_APP + 2;

HFONT CreateMessageFont(const DpiFunctions& dpi, int boxDpi) {
    if (const auto metrics = dpi.NonClientMetrics(boxDpi))
        if (HFONT font = CreateFontIndirectW(&metrics->lfMessageFont)) return font;
    LOGFONTW fallback{};
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(fallback), &fallback);
    return CreateFontIndirectW(&fallback);
}

using LoadIconWithScaleDownFn = HRESULT(WINAPI*)(HINSTANCE, PCWSTR, int, int, HICON*);

// The system's icon drawn for the size of the box's DPI by the common
// controls 6, which the manifest asks for; looked up by name, so that the
// program still starts with an older comctl32, whose standard icon is then
// drawn at that size. Ours either way, destroyed with the box.
HICON LoadBoxIcon(TMsgDlgType kind, TSize size) {
    const wchar_t* name = kind == mtError ? IDI_ERROR : IDI_INFORMATION;
    const auto scaleDown = reinterpret_cast<LoadIconWithScaleDownFn>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleW(L"comctl32.dll"), "LoadIconWithScaleDown")));
    HICON icon = nullptr;
    if (scaleDown != nullptr && SUCCEEDED(scaleDown(nullptr, name, size.cx, size.cy, &icon)))
        return icon;
    return CopyIcon(LoadIconW(nullptr, name));
}

// Lines end with LF only; DrawText breaks on it as on CR LF.
TSize MeasureText(HFONT font, const std::wstring& text) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, font);
    RECT bounds{0, 0, 0, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &bounds,
              DT_CALCRECT | DT_NOPREFIX | DT_LEFT);
    SelectObject(dc, previous);
    ReleaseDC(nullptr, dc);
    return {bounds.right - bounds.left, bounds.bottom - bounds.top};
}

RECT ToRECT(const TRect& r) {
    return {r.left, r.top, r.Right(), r.Bottom()};
}

void PaintBox(MessageBoxWindow& box) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(box.hwnd, &ps);
    const TRect& icon = box.layout.Icon;
    DrawIconEx(dc, icon.left, icon.top, box.icon, icon.width, icon.height, 0, nullptr, DI_NORMAL);
    HGDIOBJ previous = SelectObject(dc, box.font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    RECT text = ToRECT(box.layout.Text);
    DrawTextW(dc, box.text.c_str(), static_cast<int>(box.text.size()), &text,
              DT_NOPREFIX | DT_LEFT);
    SelectObject(dc, previous);
    EndPaint(box.hwnd, &ps);
}

LRESULT BoxProc(MessageBoxWindow& box, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_PAINT:
        PaintBox(box);
        return 0;
    case WM_COMMAND:
        // The one button is default and cancel at once: Enter (IDOK) and
        // Esc (IDCANCEL) both press it.
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) box.result = mrOk;
        return 0;
    case WM_CLOSE:
        box.result = mrCancel;
        return 0; // title bar, system menu, Alt+F4
    case WM_DPICHANGED:
        box.platform->BoxDpiChanged(box, HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
        return 0;
    case kPlaceAgain:
        box.platform->ReportBoxResized(box);
        return 0;
    default:
        return DefWindowProcW(box.hwnd, msg, wParam, lParam);
    }
}

LRESULT BoxMessage(MessageBoxWindow& box, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    box.hwnd = hwnd;
    return BoxProc(box, msg, wParam, lParam);
}

} // namespace

void RegisterMessageBoxClass(HINSTANCE instance) {
    WNDCLASSEXW box{};
    box.cbSize = sizeof(box);
    box.lpfnWndProc = WindowProcOf<MessageBoxWindow, BoxMessage>;
    box.hInstance = instance;
    box.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    box.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    box.lpszClassName = kMessageBoxClass;
    if (RegisterClassExW(&box) == 0) throw std::runtime_error("cannot register window class");
}

// Measured and laid out for the DPI of the monitor the ruler is on, where
// the toolkit centres the box; made there too, so that the system gives
// the box that DPI from the start.
DialogId Win32Platform::NewDialog(const DialogSpec& request) {
    auto box = std::make_unique<MessageBoxWindow>();
    box->platform = this;
    box->id = static_cast<DialogId>(nextDialogId_);
    box->kind = request.Kind;
    box->text = Widen(request.Text);
    LayOutBox(*box, dpi_.ForWindow(MainWindow()));

    POINT at{0, 0};
    if (RECT ruler; MainWindow() != nullptr && GetWindowRect(MainWindow(), &ruler))
        at = {ruler.left, ruler.top};
    const TSize outer = BoxOuterSize(*box);
    // Owned by the application window, like every window of the program.
    CreateWindowExW(kExStyle, kMessageBoxClass, Widen(request.Caption).c_str(), kStyle, at.x, at.y,
                    outer.cx, outer.cy, appWindow_, nullptr, instance_, box.get());
    if (box->hwnd == nullptr) return DialogId::None;
    // Larger than the ruler, made at its corner, the box may lie mostly on
    // a neighbouring monitor of another DPI: the one it has counts.
    if (const int born = dpi_.ForWindow(box->hwnd); born != box->dpi) {
        LayOutBox(*box, born);
        const TSize resized = BoxOuterSize(*box);
        SetWindowPos(box->hwnd, nullptr, 0, 0, resized.cx, resized.cy,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    box->button = CreateWindowExW(
        0, L"BUTTON", L"OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 0, 0, 0,
        box->hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDOK)), instance_, nullptr);
    SendMessageW(box->button, WM_SETFONT, reinterpret_cast<WPARAM>(box->font), FALSE);
    ApplyBoxLayout(*box);

    ++nextDialogId_;
    const DialogId id = box->id;
    dialogs_.emplace(static_cast<std::uint32_t>(id), std::move(box));
    return id;
}

// The font, the icon and every length for dpi; the button caption is
// measured in the same font as the text, as the button draws it.
void Win32Platform::LayOutBox(MessageBoxWindow& box, int dpi) {
    HFONT font = CreateMessageFont(dpi_, dpi);
    const TSize icon{dpi_.Metric(SM_CXICON, dpi), dpi_.Metric(SM_CYICON, dpi)};
    // The button lets go of the old font before it is deleted.
    if (box.button != nullptr)
        SendMessageW(box.button, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (box.font != nullptr) DeleteObject(box.font);
    if (box.icon != nullptr) DestroyIcon(box.icon);
    box.dpi = dpi;
    box.font = font;
    box.icon = LoadBoxIcon(box.kind, icon);
    box.layout =
        LayOutMessageBox({dpi, MeasureText(font, box.text), icon, MeasureText(font, L"OK")});
}

// The button where the layout puts it, and everything drawn again.
void Win32Platform::ApplyBoxLayout(MessageBoxWindow& box) {
    if (box.button != nullptr) {
        const TRect& button = box.layout.Button;
        SetWindowPos(box.button, nullptr, button.left, button.top, button.width, button.height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (box.hwnd != nullptr) InvalidateRect(box.hwnd, nullptr, TRUE);
}

// The frame at the box's own DPI: the system draws it so, and the toolkit
// centres the box by it.
TSize Win32Platform::BoxOuterSize(const MessageBoxWindow& box) const {
    return dpi_.OuterSize(box.layout.Client, kStyle, kExStyle, box.dpi);
}

void Win32Platform::BoxDpiChanged(MessageBoxWindow& box, int dpi, const RECT& suggested) {
    LayOutBox(box, dpi);
    ApplyBoxLayout(box);
    const DpiChangeAnswer answer = BoxAfterDpiChange(BoxOuterSize(box), FromRect(suggested),
                                                     box.moving.value_or(BoxMove::User));
    SetWindowPos(box.hwnd, nullptr, answer.Bounds.left, answer.Bounds.top, answer.Bounds.width,
                 answer.Bounds.height, SWP_NOZORDER | SWP_NOACTIVATE);
    if (answer.PlaceAgain) PostMessageW(box.hwnd, kPlaceAgain, 0, 0);
}

void Win32Platform::ReportBoxResized(MessageBoxWindow& box) {
    if (events_ != nullptr && IsWindowVisible(box.hwnd)) events_->DialogResized(box.id);
}

void Win32Platform::PlaceBox(MessageBoxWindow& box, TPoint topLeft, BoxMove move, UINT flags) {
    box.moving = move;
    SetWindowPos(box.hwnd, HWND_TOP, topLeft.x, topLeft.y, 0, 0, SWP_NOSIZE | flags);
    box.moving.reset();
}

MessageBoxWindow* Win32Platform::FindDialog(DialogId dialog) const {
    const auto found = dialogs_.find(static_cast<std::uint32_t>(dialog));
    return found == dialogs_.end() ? nullptr : found->second.get();
}

TSize Win32Platform::DialogSize(DialogId dialog) const {
    const MessageBoxWindow* box = FindDialog(dialog);
    RECT bounds;
    if (box == nullptr || !GetWindowRect(box->hwnd, &bounds)) return {};
    return {bounds.right - bounds.left, bounds.bottom - bounds.top};
}

void Win32Platform::MoveDialog(DialogId dialog, TPoint topLeft) {
    if (MessageBoxWindow* box = FindDialog(dialog))
        PlaceBox(*box, topLeft, BoxMove::Replacing, SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32Platform::EndDialog(DialogId dialog, TModalResult result) {
    MessageBoxWindow* box = FindDialog(dialog);
    if (box != nullptr && box->result == mrNone) box->result = result;
}

ModalOutcome Win32Platform::RunDialog(DialogId dialog, TPoint topLeft) {
    MessageBoxWindow* found = FindDialog(dialog);
    if (found == nullptr) return {};
    MessageBoxWindow& box = *found;
    box.result = mrNone;

    // Exactly where asked, even past a screen edge.
    PlaceBox(box, topLeft, BoxMove::Showing, SWP_SHOWWINDOW);
    SetForegroundWindow(box.hwnd);
    SetActiveWindow(box.hwnd);
    SetFocus(box.button);

    HWND outerDialog = runningDialog_;
    runningDialog_ = box.hwnd;
    bool quit = false;
    MSG msg;
    while (box.result == mrNone) {
        if (GetMessageW(&msg, nullptr, 0, 0) <= 0) {
            quit = true;
            break;
        }
        // Enter, Esc and Tab the way a dialog takes them.
        if (!IsDialogMessageW(box.hwnd, &msg)) DispatchOne(msg);
    }
    runningDialog_ = outerDialog;

    ModalOutcome outcome;
    outcome.Result = quit ? mrCancel : box.result;
    outcome.WasActive = GetActiveWindow() == box.hwnd;
    // Hand the activation to our own application window before hiding, or
    // the system would give it to another program while the ruler is still
    // disabled, and the toolkit could not take it back.
    if (outcome.WasActive) SetActiveWindow(appWindow_);
    ShowWindow(box.hwnd, SW_HIDE);
    if (quit) PostQuitMessage(static_cast<int>(msg.wParam));
    return outcome;
}

void Win32Platform::DisposeDialog(DialogId dialog) {
    dialogs_.erase(static_cast<std::uint32_t>(dialog));
}

} // namespace tk::win32
