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
}

namespace {

// Layout in device pixels, close to the system's own box.
constexpr int kMargin = 12;
constexpr int kIconSize = 32;
constexpr int kGap = 12;
constexpr int kButtonWidth = 88;
constexpr int kButtonHeight = 26;
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;

HFONT CreateMessageFont() {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0))
        return CreateFontIndirectW(&metrics.lfMessageFont);
    return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// Lines end with LF only; DrawText breaks on it as on CR LF.
SIZE MeasureText(HFONT font, const std::wstring& text) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, font);
    RECT bounds{0, 0, 0, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &bounds,
              DT_CALCRECT | DT_NOPREFIX | DT_LEFT);
    SelectObject(dc, previous);
    ReleaseDC(nullptr, dc);
    return {bounds.right - bounds.left, bounds.bottom - bounds.top};
}

void PaintBox(MessageBoxWindow& box) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(box.hwnd, &ps);
    DrawIconEx(dc, kMargin, kMargin, box.icon, kIconSize, kIconSize, 0, nullptr, DI_NORMAL);
    HGDIOBJ previous = SelectObject(dc, box.font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    DrawTextW(dc, box.text.c_str(), static_cast<int>(box.text.size()), &box.textRect,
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

DialogId Win32Platform::NewDialog(const DialogSpec& request) {
    auto box = std::make_unique<MessageBoxWindow>();
    box->text = Widen(request.Text);
    box->font = CreateMessageFont();
    box->icon = LoadIconW(nullptr, request.Kind == mtError ? IDI_ERROR : IDI_INFORMATION);

    const SIZE text = MeasureText(box->font, box->text);
    const int textLeft = kMargin + kIconSize + kGap;
    const int bodyHeight = std::max<int>(kIconSize, text.cy);
    const int clientWidth = std::max<int>(textLeft + text.cx + kMargin, kButtonWidth + 2 * kMargin);
    const int clientHeight = kMargin + bodyHeight + kGap + kButtonHeight + kMargin;
    // The text sits level with the icon's middle when it is one short line.
    const int textTop = kMargin + (bodyHeight - text.cy) / 2;
    box->textRect = {textLeft, textTop, textLeft + text.cx, textTop + text.cy};

    RECT outer{0, 0, clientWidth, clientHeight};
    AdjustWindowRectEx(&outer, kStyle, FALSE, kExStyle);
    // Owned by the application window, like every window of the program.
    CreateWindowExW(kExStyle, kMessageBoxClass, Widen(request.Caption).c_str(), kStyle, 0, 0,
                    outer.right - outer.left, outer.bottom - outer.top, appWindow_, nullptr,
                    instance_, box.get());
    if (box->hwnd == nullptr) return DialogId::None;

    box->button =
        CreateWindowExW(0, L"BUTTON", L"OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                        (clientWidth - kButtonWidth) / 2, clientHeight - kMargin - kButtonHeight,
                        kButtonWidth, kButtonHeight, box->hwnd,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDOK)), instance_, nullptr);
    SendMessageW(box->button, WM_SETFONT, reinterpret_cast<WPARAM>(box->font), FALSE);

    const auto id = static_cast<DialogId>(nextDialogId_++);
    dialogs_.emplace(static_cast<std::uint32_t>(id), std::move(box));
    return id;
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
    if (const MessageBoxWindow* box = FindDialog(dialog))
        SetWindowPos(box->hwnd, nullptr, topLeft.x, topLeft.y, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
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
    SetWindowPos(box.hwnd, HWND_TOP, topLeft.x, topLeft.y, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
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
