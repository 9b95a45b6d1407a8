/*
 * Shows tooltip text in a single window that is created at the first show, then moved, resized and
 * mapped again for later ones. Hiding only unmaps it; destroying it resets the handle to 0, which
 * the other methods take as no window. The text is kept so that painting can run without its
 * caller passing it again.
 */
#include "x11_platform.h"

#include <X11/Xatom.h>

#include <algorithm>

namespace tk::x11 {

namespace {

// The classic tooltip look: pale yellow, black text, a thin black frame.
constexpr TColor kTooltipBackground = 0xFFFFE1;
constexpr TColor kTooltipText = 0x000000;
constexpr int kPaddingX = 4;
constexpr int kPaddingY = 2;

} // namespace

void X11Platform::ShowTooltip(std::string_view text, TPoint screenPos) {
    tooltipText_ = text;
    XftFont* font = fonts_->Get(std::string(kBoxFont));
    const TSize extent = fonts_->Extent(font, text);
    const int width = extent.cx + 2 * kPaddingX, height = extent.cy + 2 * kPaddingY;
    // The 2 is the one-pixel border on both sides, which X leaves out of the width: on a 1920
    // pixel screen a tip 100 wide starts at 1818 at most. One wider than the screen starts at 0.
    TPoint at = ToRoot(screenPos);
    // Kept on the screen, as tips are everywhere.
    at.x = std::max(0, std::min(at.x, DisplayWidth(display_, screen_) - width - 2));
    if (tooltip_ == 0) {
        XSetWindowAttributes attributes{};
        // The window manager neither frames nor places the tip.
        attributes.override_redirect = True;
        attributes.save_under = True;
        attributes.background_pixel = Pixel(kTooltipBackground);
        attributes.border_pixel = Pixel(kTooltipText);
        attributes.event_mask = ExposureMask;
        tooltip_ = XCreateWindow(
            display_, root_, at.x, at.y, static_cast<unsigned>(width),
            static_cast<unsigned>(height), 1, CopyFromParent, InputOutput, CopyFromParent,
            CWOverrideRedirect | CWSaveUnder | CWBackPixel | CWBorderPixel | CWEventMask,
            &attributes);
        hints_.WindowType(tooltip_, atoms_._NET_WM_WINDOW_TYPE_TOOLTIP);
        tooltipDraw_ = XftDrawCreate(display_, tooltip_, DefaultVis(), DefaultCmap());
    } else {
        XMoveResizeWindow(display_, tooltip_, at.x, at.y, static_cast<unsigned>(width),
                          static_cast<unsigned>(height));
    }
    XMapRaised(display_, tooltip_);
    // A tip already on screen still holds the old text, and painting draws only glyphs, so the
    // background is restored first.
    XClearWindow(display_, tooltip_);
    PaintTooltip();
}

void X11Platform::PaintTooltip() {
    XftFont* font = fonts_->Get(std::string(kBoxFont));
    fonts_->Draw(tooltipDraw_, font, kTooltipText, {kPaddingX, kPaddingY}, tooltipText_);
    XFlush(display_);
}

void X11Platform::HideTooltip() {
    if (tooltip_ == 0) return;
    XUnmapWindow(display_, tooltip_);
    XFlush(display_);
}

void X11Platform::DestroyTooltip() {
    if (tooltip_ == 0) return;
    XftDrawDestroy(tooltipDraw_);
    XDestroyWindow(display_, tooltip_);
    tooltip_ = 0;
    tooltipDraw_ = nullptr;
}

} // namespace tk::x11
