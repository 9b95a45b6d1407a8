// The message box's look and layout, for the backends that draw the box
// themselves (X11, Wayland): after the common desktop message box, the
// icon left of the text and one button centred below them, on the face
// colour. Windows draws its own box.
#pragma once

#include "Types.h"

#include <string>
#include <vector>

namespace tk {

namespace box_look {
constexpr TColor kText = 0x000000;
constexpr TColor kButtonFace = 0xE1E1E1;
constexpr TColor kButtonPressed = 0xCCE4F7;
constexpr TColor kButtonBorder = 0xADADAD;
// The default button's accent border.
constexpr TColor kDefaultBorder = 0x0078D7;
constexpr int kIconSize = 32;
} // namespace box_look

struct MessageBoxLayout {
    TSize client;
    TPoint icon;
    // Where the first line of text starts; each next one a line lower.
    TPoint text;
    int lineHeight = 0;
    TRect button;
};

// The text's lines, split at line feeds; carriage returns are dropped.
std::vector<std::string> SplitMessageLines(const std::string& text);

// The box for text of this widest line and line height, in pixels.
MessageBoxLayout LayOutMessageBox(int textWidth, int lineHeight, int lineCount);

} // namespace tk
