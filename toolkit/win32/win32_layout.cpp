#include "win32_layout.h"

#include "../Tooltips.h"

#include <algorithm>
#include <cstdint>

namespace tk::win32 {

namespace {

// The system box's lengths at 96 DPI.
constexpr int kMargin = 12;
constexpr int kGap = 12;
constexpr int kButtonWidth = 88;
constexpr int kButtonHeight = 26;
// Room around the button's caption, each side, so that a caption in a
// large font is never cut by the button's edge.
constexpr int kCaptionPadX = 10;
constexpr int kCaptionPadY = 5;

} // namespace

int ScaleToDpi(int length96, int dpi) {
    if (dpi <= 0) dpi = kBaseDpi;
    // 64 bits: a length times a DPI may pass 2^31 for a far-off screen place.
    const std::int64_t scaled = static_cast<std::int64_t>(length96) * dpi;
    const std::int64_t half = kBaseDpi / 2;
    return static_cast<int>(scaled >= 0 ? (scaled + half) / kBaseDpi
                                        : -((-scaled + half) / kBaseDpi));
}

MessageBoxLayout LayOutMessageBox(const MessageBoxParts& parts) {
    const auto scaled = [&](int length96) { return ScaleToDpi(length96, parts.Dpi); };
    const int margin = scaled(kMargin);
    const int gap = scaled(kGap);
    const TSize button{
        std::max(scaled(kButtonWidth), parts.ButtonText.cx + 2 * scaled(kCaptionPadX)),
        std::max(scaled(kButtonHeight), parts.ButtonText.cy + 2 * scaled(kCaptionPadY))};

    const int textLeft = margin + parts.Icon.cx + gap;
    const int bodyHeight = std::max(parts.Icon.cy, parts.Text.cy);
    const int clientWidth = std::max(textLeft + parts.Text.cx + margin, button.cx + 2 * margin);
    const int clientHeight = margin + bodyHeight + gap + button.cy + margin;

    MessageBoxLayout layout;
    layout.Client = {clientWidth, clientHeight};
    layout.Icon = {margin, margin, parts.Icon.cx, parts.Icon.cy};
    // The text sits level with the icon's middle when it is one short line.
    layout.Text = {textLeft, margin + (bodyHeight - parts.Text.cy) / 2, parts.Text.cx,
                   parts.Text.cy};
    layout.Button = {(clientWidth - button.cx) / 2, clientHeight - margin - button.cy, button.cx,
                     button.cy};
    return layout;
}

DpiChangeAnswer RulerAfterDpiChange(TSize size, TRect suggested) {
    return {{suggested.left, suggested.top, size.cx, size.cy}, false};
}

DpiChangeAnswer BoxAfterDpiChange(TSize newOuter, TRect suggested, BoxMove move) {
    return {{suggested.left, suggested.top, newOuter.cx, newOuter.cy}, move == BoxMove::Showing};
}

TPoint TooltipPlace(TPoint asked, int dpi) {
    constexpr int offset = TooltipController::kOffsetBelowPointer;
    return {asked.x, asked.y - offset + ScaleToDpi(offset, dpi)};
}

} // namespace tk::win32
