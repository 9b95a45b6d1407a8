// The application side of the Win32 backend: start-up lookups, the hidden
// application window that owns the taskbar entry, the message loop, timers
// and the virtual screen.
#include "win32_platform.h"

#include <commctrl.h>

#include <stdexcept>

namespace tk::win32 {

const wchar_t kApplicationClass[] = L"UlmekRulerApplication";
const wchar_t kRulerClass[] = L"UlmekRulerWindow";
const wchar_t kMessageBoxClass[] = L"UlmekRulerMessageBox";

// Sent to the application window by itself: hand the activation it just got
// on to the window the user works with. Posted, because activating another
// window from inside an activation message confuses the system's bookkeeping.
constexpr UINT kForwardActivation = WM_APP + 1;

std::wstring Widen(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                        length);
    return wide;
}

namespace {

LRESULT ApplicationMessage(Win32Platform& platform, HWND hwnd, UINT msg, WPARAM wParam,
                           LPARAM lParam) {
    return platform.ApplicationProc(hwnd, msg, wParam, lParam);
}

// Looked up by name so that the program still runs, opaque, on a system
// without layered windows.
SetLayeredWindowAttributesFn LookUpLayeredService() {
    HMODULE user32 = GetModuleHandleW(L"User32.dll");
    if (user32 == nullptr) return nullptr;
    return reinterpret_cast<SetLayeredWindowAttributesFn>(
        reinterpret_cast<void (*)()>(GetProcAddress(user32, "SetLayeredWindowAttributes")));
}

HICON IconFromImage(const TIconImage& image) {
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof(header);
    header.bV5Width = image.Width;
    header.bV5Height = -image.Height;
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;

    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP color = CreateDIBSection(screen, reinterpret_cast<const BITMAPINFO*>(&header),
                                     DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (color == nullptr) return nullptr;
    // 0xAARRGGBB in memory order is exactly the DIB's B, G, R, A.
    std::copy(image.Argb.begin(), image.Argb.end(), static_cast<std::uint32_t*>(bits));
    HBITMAP mask = CreateBitmap(image.Width, image.Height, 1, 1, nullptr);

    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmColor = color;
    info.hbmMask = mask;
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(color);
    DeleteObject(mask);
    return icon;
}

const TIconImage* ImageOfSize(const std::vector<TIconImage>& images, int size) {
    for (const TIconImage& image : images)
        if (image.Width == size && image.Height == size) return &image;
    return images.empty() ? nullptr : &images.front();
}

} // namespace

Win32Platform::Win32Platform() : instance_(GetModuleHandleW(nullptr)) {
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    setLayered_ = LookUpLayeredService();
    RegisterClasses();
    LoadApplicationIcon();
    CreateApplicationWindow();
}

Win32Platform::~Win32Platform() {
    dialogs_.clear();
    for (auto& [id, window] : windows_)
        DestroyWindow(window->hwnd);
    windows_.clear();
    if (tooltip_ != nullptr) DestroyWindow(tooltip_);
    if (tooltipFont_ != nullptr) DeleteObject(tooltipFont_);
    if (appWindow_ != nullptr) DestroyWindow(appWindow_);
    if (ownsIcons_) {
        DestroyIcon(largeIcon_);
        DestroyIcon(smallIcon_);
    }
}

void Win32Platform::RegisterClasses() {
    WNDCLASSEXW app{};
    app.cbSize = sizeof(app);
    app.lpfnWndProc = WindowProcOf<Win32Platform, ApplicationMessage>;
    app.hInstance = instance_;
    app.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    app.lpszClassName = kApplicationClass;
    if (RegisterClassExW(&app) == 0) throw std::runtime_error("cannot register window class");
    RegisterRulerClass(instance_);
    RegisterMessageBoxClass(instance_);
}

void Win32Platform::LoadApplicationIcon() {
    // The executable's own MAINICON, at the two sizes the shell asks for.
    largeIcon_ = static_cast<HICON>(LoadImageW(instance_, L"MAINICON", IMAGE_ICON,
                                               GetSystemMetrics(SM_CXICON),
                                               GetSystemMetrics(SM_CYICON), LR_SHARED));
    smallIcon_ = static_cast<HICON>(LoadImageW(instance_, L"MAINICON", IMAGE_ICON,
                                               GetSystemMetrics(SM_CXSMICON),
                                               GetSystemMetrics(SM_CYSMICON), LR_SHARED));
}

void Win32Platform::CreateApplicationWindow() {
    // Zero size in the middle of the primary screen, as the classic owner
    // window of a single-form program: it is visible (so the taskbar lists
    // it) yet covers no pixel.
    const int x = GetSystemMetrics(SM_CXSCREEN) / 2;
    const int y = GetSystemMetrics(SM_CYSCREEN) / 2;
    appWindow_ =
        CreateWindowExW(0, kApplicationClass, L"",
                        WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX, x, y,
                        0, 0, nullptr, nullptr, instance_, this);
    if (appWindow_ == nullptr) throw std::runtime_error("cannot create the application window");
    // No size, no restore: the taskbar's menu offers only what applies.
    HMENU menu = GetSystemMenu(appWindow_, FALSE);
    DeleteMenu(menu, SC_MAXIMIZE, MF_BYCOMMAND);
    DeleteMenu(menu, SC_SIZE, MF_BYCOMMAND);
    DeleteMenu(menu, SC_MOVE, MF_BYCOMMAND);
    ApplyIcons(appWindow_);
}

void Win32Platform::ApplyIcons(HWND hwnd) const {
    if (largeIcon_ != nullptr)
        SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(largeIcon_));
    if (smallIcon_ != nullptr)
        SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_));
}

void Win32Platform::Attach(PlatformEvents& events) {
    events_ = &events;
}

void Win32Platform::SetApplicationTitle(std::string_view title) {
    SetWindowTextW(appWindow_, Widen(title).c_str());
}

void Win32Platform::SetApplicationIcon(const std::vector<TIconImage>& images) {
    // The resource wins: it is what the shell shows for the file too, so
    // the running program and the file look the same.
    if (largeIcon_ != nullptr || images.empty()) return;
    const TIconImage* large = ImageOfSize(images, GetSystemMetrics(SM_CXICON));
    const TIconImage* small = ImageOfSize(images, GetSystemMetrics(SM_CXSMICON));
    largeIcon_ = IconFromImage(*large);
    smallIcon_ = IconFromImage(*small);
    ownsIcons_ = true;
    ApplyIcons(appWindow_);
    for (auto& [id, window] : windows_)
        ApplyIcons(window->hwnd);
}

void Win32Platform::ShowApplicationWindow() {
    ShowWindow(appWindow_, SW_SHOWNOACTIVATE);
}

// The first window made is the main one, as the toolkit makes it first.
RulerWindow* Win32Platform::MainRulerWindow() const {
    return windows_.empty() ? nullptr : windows_.begin()->second.get();
}

HWND Win32Platform::MainWindow() const {
    const RulerWindow* main = MainRulerWindow();
    return main == nullptr ? nullptr : main->hwnd;
}

WindowId Win32Platform::MainWindowId() const {
    const RulerWindow* main = MainRulerWindow();
    return main == nullptr ? WindowId::None : main->id;
}

LRESULT Win32Platform::ApplicationProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CLOSE:
        // Close on the taskbar entry closes the main window, which decides.
        if (events_ != nullptr && MainWindowId() != WindowId::None)
            events_->CloseRequest(MainWindowId());
        return 0;
    case WM_ENDSESSION:
        if (wParam != 0 && events_ != nullptr && MainWindowId() != WindowId::None)
            events_->CloseRequest(MainWindowId());
        return 0;
    case WM_TIMER:
        if (events_ != nullptr) events_->Timer(static_cast<TimerId>(wParam));
        return 0;
    case WM_ACTIVATEAPP:
        if (events_ != nullptr) events_->ActiveChanged(wParam != 0);
        return 0;
    case WM_SETFOCUS:
        PostMessageW(hwnd, kForwardActivation, 0, 0);
        return 0;
    // Keys that come while the focus is still here, before the forward
    // above has run, are the main window's: the application window is
    // nobody's target. Under Wine this is the first moments after start,
    // when the window manager focuses the application window first.
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (RulerWindow* main = MainRulerWindow();
            main != nullptr && IsWindowVisible(main->hwnd) && IsWindowEnabled(main->hwnd))
            ReportKey(*main, wParam);
        break;
    case kForwardActivation:
        ForwardActivation();
        return 0;
    default:
        break;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// The taskbar activates the application window, which takes no keys: pass
// the focus to the open message box or else to the main window.
void Win32Platform::ForwardActivation() {
    if (GetActiveWindow() != appWindow_) return;
    HWND target = runningDialog_ != nullptr ? runningDialog_ : MainWindow();
    if (target != nullptr && IsWindowVisible(target) && IsWindowEnabled(target))
        SetActiveWindow(target);
}

void Win32Platform::DispatchOne(const MSG& msg) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
}

void Win32Platform::WaitEvents() {
    MSG msg;
    if (GetMessageW(&msg, nullptr, 0, 0) <= 0) {
        // Nobody here posts WM_QUIT; if someone else does, end as a close.
        if (events_ != nullptr && MainWindowId() != WindowId::None)
            events_->CloseRequest(MainWindowId());
        return;
    }
    DispatchOne(msg);
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        DispatchOne(msg);
    }
}

TSize Win32Platform::VirtualScreenSize() const {
    return {GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

// Timers hang on the application window rather than on the thread, so
// that every loop that dispatches messages, the system's move loop and the
// message box's loop included, delivers their ticks.
TimerId Win32Platform::StartTimer(unsigned intervalMs) {
    const UINT_PTR id = nextTimerId_;
    if (SetTimer(appWindow_, id, intervalMs, nullptr) == 0) return TimerId::None;
    ++nextTimerId_;
    return static_cast<TimerId>(id);
}

void Win32Platform::StopTimer(TimerId timer) {
    if (timer != TimerId::None) KillTimer(appWindow_, static_cast<UINT_PTR>(timer));
}

} // namespace tk::win32

namespace tk {

std::unique_ptr<Platform> CreateNativePlatform() {
    return std::make_unique<win32::Win32Platform>();
}

} // namespace tk
