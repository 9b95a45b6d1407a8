/*
 * Splits a message into lines and places the icon, text and button of its box. Nothing here
 * measures text, so the caller supplies the widest line, line height and line count.
 */
#include "MessageBoxLayout.h"

#include <algorithm>

namespace tk {

namespace {
constexpr int kMargin = 12;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 26;
constexpr int kMinWidth = 180;
} // namespace

std::vector<std::string> SplitMessageLines(const std::string& text) {
    // Starting with one line means empty text still gives one, and a final line feed adds an empty
    // line.
    std::vector<std::string> lines(1);
    for (char c : text) {
        if (c == '\n')
            lines.emplace_back();
        else if (c != '\r')
            lines.back() += c;
    }
    return lines;
}

MessageBoxLayout LayOutMessageBox(int textWidth, int lineHeight, int lineCount) {
    using box_look::kIconSize;
    MessageBoxLayout layout;
    const int textHeight = lineHeight * lineCount;
    const int contentHeight = std::max(kIconSize, textHeight);
    // Text 200 wide gives 12 + 32 + 12 + 200 + 12 = 268; up to 112 the minimum of 180 decides.
    layout.client.cx = std::max({kMargin + kIconSize + kMargin + textWidth + kMargin,
                                 kButtonWidth + 2 * kMargin, kMinWidth});
    const int buttonTop = kMargin + contentHeight + kMargin;
    layout.client.cy = buttonTop + kButtonHeight + kMargin;
    layout.icon = {kMargin, kMargin};
    // Short texts sit level with the icon's middle.
    layout.text = {kMargin + kIconSize + kMargin,
                   kMargin + std::max(0, (kIconSize - textHeight) / 2)};
    layout.lineHeight = lineHeight;
    layout.button = {(layout.client.cx - kButtonWidth) / 2, buttonTop, kButtonWidth, kButtonHeight};
    return layout;
}

} // namespace tk
