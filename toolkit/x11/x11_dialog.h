// The message box window: private to toolkit/x11.
#pragma once

#include "../MessageBoxLayout.h"
#include "x11_platform.h"

#include <optional>
#include <string>
#include <vector>

namespace tk::x11 {

struct FrameExtents {
    int left = 0, right = 0, top = 0, bottom = 0;
    friend bool operator==(const FrameExtents&, const FrameExtents&) = default;
};

struct X11Dialog {
    X11Dialog(X11Platform& platform, const DialogSpec& request);
    ~X11Dialog();
    X11Dialog(const X11Dialog&) = delete;
    X11Dialog& operator=(const X11Dialog&) = delete;

    void Layout();
    void Create(Window owner);
    // Asks the window manager for the frame it will put round the box; the
    // answer comes as a property, read by ReadFrameExtents.
    void RequestFrameExtents();
    // True when the frame became known or changed.
    bool ReadFrameExtents();
    // Puts the box's frame's corner at outer (root coordinates), by the
    // frame as known now.
    void Place(TPoint outer);
    // Acts on what the box's placement decided: only asking again; the
    // toolkit places the box by the ruler and keeps no place of its own.
    void Apply(const PlacementDecision& decision);
    void Paint();
    void PaintButton();
    void Present();
    TSize OuterSize() const {
        return {layout.client.cx + frame.left + frame.right,
                layout.client.cy + frame.top + frame.bottom};
    }

    X11Platform& platform;
    DialogId id{};
    DialogSpec request;
    std::vector<std::string> lines;
    XftFont* font = nullptr;
    MessageBoxLayout layout;
    FrameExtents frame;
    // Where the client's own corner is, in root coordinates.
    Placement placement{"box", {}, true};
    Window xid = 0;
    Pixmap back = 0;
    XftDraw* draw = nullptr;
    bool pressed = false;
    bool pointerInButton = false;
    std::optional<TModalResult> result;
};

} // namespace tk::x11
