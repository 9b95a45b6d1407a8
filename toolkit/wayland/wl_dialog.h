// The message box as a layer surface of its own: private to toolkit/wayland.
#pragma once

#include "../MessageBoxLayout.h"
#include "wl_platform.h"

#include <optional>
#include <string>
#include <vector>

namespace tk::wl {

struct WlDialog {
    WlDialog(Fonts& fonts, const DialogSpec& request);

    void Layout(Fonts& fonts);
    void Paint(Fonts& fonts);
    void PaintButton(Fonts& fonts);

    DialogId id{};
    DialogSpec request;
    std::vector<std::string> lines;
    Face* font = nullptr;
    MessageBoxLayout layout;
    // The box's picture, opaque; and where it is asked to be.
    TBitmap picture;
    TPoint place;
    SurfacePlacement placement;
    LayerSurface surface;
    bool pressed = false;
    bool pointerInButton = false;
    std::optional<TModalResult> result;
};

} // namespace tk::wl
