// The system's lengths at a monitor's DPI. The per-monitor functions came
// with Windows 10 1607; the program runs on Windows 7 too, so they are
// looked up by name, and without them every length is the unscaled call's,
// which is the system DPI's: a box laid out at that DPI is then still drawn
// with the frame it was measured with.
#include "win32_platform.h"

namespace tk::win32 {

namespace {

template <class Function> Function LookUp(HMODULE module, const char* name) {
    if (module == nullptr) return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

int SystemDpi() {
    HDC screen = GetDC(nullptr);
    const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : kBaseDpi;
    if (screen != nullptr) ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : kBaseDpi;
}

} // namespace

DpiFunctions::DpiFunctions() : systemDpi_(SystemDpi()) {
    HMODULE user32 = GetModuleHandleW(L"User32.dll");
    const auto forWindow = LookUp<GetDpiForWindowFn>(user32, "GetDpiForWindow");
    const auto adjust = LookUp<AdjustWindowRectExForDpiFn>(user32, "AdjustWindowRectExForDpi");
    const auto metric = LookUp<GetSystemMetricsForDpiFn>(user32, "GetSystemMetricsForDpi");
    const auto parameters =
        LookUp<SystemParametersInfoForDpiFn>(user32, "SystemParametersInfoForDpi");
    // All or none: a DPI from one and a length from the unscaled other
    // would lay out at one scale and draw at another.
    if (forWindow != nullptr && adjust != nullptr && metric != nullptr && parameters != nullptr) {
        forWindow_ = forWindow;
        adjust_ = adjust;
        metric_ = metric;
        parameters_ = parameters;
    }
}

int DpiFunctions::ForWindow(HWND hwnd) const {
    if (forWindow_ == nullptr || hwnd == nullptr) return systemDpi_;
    const UINT dpi = forWindow_(hwnd);
    return dpi != 0 ? static_cast<int>(dpi) : systemDpi_;
}

TSize DpiFunctions::OuterSize(TSize client, DWORD style, DWORD exStyle, int dpi) const {
    RECT outer{0, 0, client.cx, client.cy};
    if (adjust_ != nullptr)
        adjust_(&outer, style, FALSE, exStyle, static_cast<UINT>(dpi));
    else
        AdjustWindowRectEx(&outer, style, FALSE, exStyle);
    return {outer.right - outer.left, outer.bottom - outer.top};
}

int DpiFunctions::Metric(int index, int dpi) const {
    return metric_ != nullptr ? metric_(index, static_cast<UINT>(dpi)) : GetSystemMetrics(index);
}

std::optional<NONCLIENTMETRICSW> DpiFunctions::NonClientMetrics(int dpi) const {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    const BOOL read = parameters_ != nullptr ? parameters_(SPI_GETNONCLIENTMETRICS, sizeof(metrics),
                                                           &metrics, 0, static_cast<UINT>(dpi))
                                             : SystemParametersInfoW(SPI_GETNONCLIENTMETRICS,
                                                                     sizeof(metrics), &metrics, 0);
    if (read == FALSE) return std::nullopt;
    return metrics;
}

} // namespace tk::win32
