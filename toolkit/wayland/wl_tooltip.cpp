/*
 * Shows the tooltip as a layer surface of its own and answers the toolkit's text measuring from
 * the same font cache. Showing stores the text and place, creates the surface if there is none,
 * then paints; a further call while it is up repaints on the same surface. Painting measures the
 * text, places the box at the output's scale, draws it in memory and copies it into a shared
 * buffer for the compositor. Hiding destroys the surface.
 */
#include "wl_platform.h"

#include <algorithm>

namespace tk::wl {

namespace {

// The same tip as on X11: pale yellow, black text, a thin black frame.
constexpr TColor kTooltipBackground = 0xFFFFE1;
constexpr TColor kTooltipText = 0x000000;
constexpr int kPaddingX = 4;
constexpr int kPaddingY = 2;
constexpr int kBorder = 1;
const FaceRequest kTooltipFont{"sans-serif", 12, false};

} // namespace

void WaylandPlatform::ShowTooltip(std::string_view text, TPoint screenPos) {
    tooltipText_ = text;
    tooltipPlace_ = screenPos;
    if (tooltip_.layer == nullptr) {
        CreateLayer(tooltip_, "ulmekruler-tip", ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
    }
    tooltipShown_ = true;
    PresentTooltip();
}

void WaylandPlatform::PresentTooltip() {
    Face& face = fonts_.Get(kTooltipFont);
    const TSize extent = fonts_.Extent(face, tooltipText_);
    // Padding and border count on both sides: a text of 50 by 15 makes a box of 60 by 21.
    const TSize size{extent.cx + 2 * (kPaddingX + kBorder), extent.cy + 2 * (kPaddingY + kBorder)};
    TPoint at = tooltipPlace_;
    // Kept on the screen, as tips are everywhere.
    at.x = std::max(0, std::min(at.x, VirtualScreenSize().cx - size.cx));
    const Scale120 scale = OutputScale();
    const SurfacePlacement placement = PlaceInDevicePixels(at, size, scale);
    zwlr_layer_surface_v1_set_margin(tooltip_.layer, placement.margin.y, 0, 0, placement.margin.x);
    zwlr_layer_surface_v1_set_size(tooltip_.layer,
                                   static_cast<std::uint32_t>(placement.logicalSize.cx),
                                   static_cast<std::uint32_t>(placement.logicalSize.cy));
    // The layer shell forbids attaching a buffer before the first configure, so a new surface
    // waits here, with its size already set.
    if (!tooltip_.configured) {
        // Takes no input at all: the pointer goes through to the ruler.
        wl_region* none = wl_compositor_create_region(compositor_);
        wl_surface_set_input_region(tooltip_.surface, none);
        wl_region_destroy(none);
        AwaitConfigure(tooltip_);
    }
    // Filled with the frame's black first; the loop then paints the inside, leaving a border one
    // pixel wide.
    TBitmap picture{size.cx, size.cy,
                    std::vector<TColor>(static_cast<std::size_t>(size.cx) * size.cy, kTooltipText)};
    for (int y = kBorder; y < size.cy - kBorder; ++y)
        std::fill_n(picture.Pixels.begin() + static_cast<std::ptrdiff_t>(y) * size.cx + kBorder,
                    size.cx - 2 * kBorder, kTooltipBackground);
    fonts_.Draw(face, picture, {0, 0, size.cx, size.cy}, kTooltipText,
                {kBorder + kPaddingX, kBorder + kPaddingY}, tooltipText_);
    ShmBuffer& buffer = tooltip_.FreeBuffer(shm_, placement.bufferSize);
    // The buffer can be larger than the picture, so what the copy below does not cover must be
    // transparent, not left over from an earlier tip.
    buffer.Clear();
    // Colours carry no alpha of their own, so full opacity is added to each copied pixel.
    for (int y = 0; y < size.cy && y + placement.offset.y < buffer.size.cy; ++y)
        for (int x = 0; x < size.cx && x + placement.offset.x < buffer.size.cx; ++x)
            buffer.pixels[static_cast<std::size_t>(y + placement.offset.y) * buffer.size.cx + x +
                          placement.offset.x] = 0xFF000000u | picture.At(x, y);
    SetBufferScale(tooltip_, placement.logicalSize);
    wl_surface_attach(tooltip_.surface, buffer.buffer, 0, 0);
    wl_surface_damage_buffer(tooltip_.surface, 0, 0, buffer.size.cx, buffer.size.cy);
    // Marks the buffer as held by the compositor, so the next repaint does not draw into it while
    // it may still be read.
    buffer.busy = true;
    wl_surface_commit(tooltip_.surface);
    Flush();
}

void WaylandPlatform::HideTooltip() {
    if (!tooltipShown_) return;
    tooltipShown_ = false;
    // Gone with its surface; the next tip makes a new one.
    DestroyLayer(tooltip_);
}

TSize WaylandPlatform::TextExtent(const TFont& font, std::string_view text) {
    return fonts_.Extent(fonts_.Get(font), text);
}

} // namespace tk::wl
